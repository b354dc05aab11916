/* edit_photo IN OUT.jpg [BRIGHTNESS]: brightens a picture of any format that the library reads, and saves it as JPEG.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fotoquel/fotoquel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* explain(ZOLERROR error) {
  switch (error) {
    case ZOLERR_FILE_OPEN: return strerror(errno);
    case ZOLERR_NO_MEMORY: return "out of memory";
    case ZOLERR_NOT_ALLOWED: return "it is the picture being read";
    case ZOLERR_BAD_ARGUMENT: return "the picture is too large";
    case ZOLERR_BAD_SIZE:
    case ZOLERR_UNSUPPORTED_FORMAT: return "not a supported kind of picture";
    case ZOLERR_FILE_READ: return "the file cannot be read";
    case ZOLERR_FILE_WRITE:
    case ZOLERR_FILE_FLUSH: return "writing failed; is the disk full?";
    default: return "the picture is damaged";
  }
}

/* Returns the failing exit status so that main can report and set its status in one expression.
   The action is a verb that completes "cannot ...". */
static int fail(const char* action, const char* path, ZOLERROR error) {
  fprintf(stderr, "edit_photo: cannot %s %s: %s (code %d)\n", action, path, explain(error), (int)error);
  return EXIT_FAILURE;
}

/* The brightness is set between a begin and an end call. On failure the session may already exist,
   so the caller destroys it in either case. */
static ZOLERROR openAndBrighten(const char* path, float brightness, ORBA_SESSION** session) {
  ORBA_IMAGEFORMAT format;
  ZOLERROR result = orba_getImageTypeFromHdrFile(path, &format);
  if (result == ZOLERR_OK) result = orba_newSessionWithFile(path, format, session);
  if (result == ZOLERR_OK) result = orba_beginBrightness(*session);
  if (result == ZOLERR_OK) result = orba_setBrightness(*session, brightness);
  if (result == ZOLERR_OK) result = orba_endBrightness(*session);
  return result;
}

static ZOLERROR stepToEnd(ZOLITERATOR* iterator) {
  const int showsProgress = isatty(STDERR_FILENO);
  uint32_t percent = 0, shown = 0;
  ZOLERROR result;
  /* The loop ends at the first code other than ZOLERR_OK, at a normal end too, so callers test the
     result with ZOL_FAILED and not against ZOLERR_OK. */
  while ((result = qxiterator_next(iterator, &percent)) == ZOLERR_OK) {
    if (showsProgress && percent != shown) fprintf(stderr, "\r%3u%%", (unsigned)(shown = percent));
  }
  /* Blanks the four columns that "%3u%%" fills, and only if a figure was printed. */
  if (shown != 0) fputs("\r    \r", stderr);
  return result;
}

static ZOLERROR save(ORBA_SESSION* session, const char* path) {
  UTIL_SIZE size;
  ZOLITERATOR* iterator = NULL;
  ZOLERROR result = orba_getCurrentImageSize(session, &size);
  if (result == ZOLERR_OK) {
    result =
        orba_renderToFile(session, path, size.width, size.height, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG, &iterator);
  }
  /* Noted before stepping overwrites result. A render refused at the start, as when the output is
     the picture being read, must not lead to the removal of that file. */
  const int touchedFile = result == ZOLERR_OK || result == ZOLERR_NO_MEMORY;
  if (result == ZOLERR_OK) result = stepToEnd(iterator);
  orba_destroyIterator(iterator); /* Closes the file. */

  struct stat status;
  /* Only a regular file is removed, so an output such as /dev/null survives a failure. */
  if (ZOL_FAILED(result) && touchedFile && stat(path, &status) == 0 && S_ISREG(status.st_mode)) remove(path);
  return result;
}

int main(int argc, char** argv) {
  char* end = NULL;
  const float brightness = argc == 4 ? strtof(argv[3], &end) : 0.2f;
  /* The range test is negated so that "nan", which strtof accepts, is refused: its comparisons are
     all false. "0.5x" fails because end stops at the x; without the argument end stays null. */
  if (argc < 3 || argc > 4 || (end != NULL && (end == argv[3] || *end != '\0')) ||
      !(brightness >= -1 && brightness <= 1)) {
    fputs("usage: edit_photo IN OUT.jpg [BRIGHTNESS, from -1 to 1; 0.2 by default]\n", stderr);
    return EXIT_FAILURE;
  }

  int status = EXIT_SUCCESS;
  ORBA_SESSION* session = NULL;
  ZOLERROR result = openAndBrighten(argv[1], brightness, &session);
  if (ZOL_FAILED(result)) {
    status = fail("read", argv[1], result);
  } else if (ZOL_FAILED(result = save(session, argv[2]))) {
    /* A failed save can come from reading the source, as its pixels are still being read while
       rendering. Equal codes put the blame on the input file. */
    const int sourceIsToBlame = orba_getSourceRenderResult(session) == result;
    status = sourceIsToBlame ? fail("read", argv[1], result) : fail("write", argv[2], result);
  } else if (ZOL_FAILED(orba_getSourceRenderResult(session))) {
    /* The output was saved, so this is a warning and the exit status stays a success. */
    fprintf(stderr, "edit_photo: %s is incomplete; saved what could be read\n", argv[1]);
  }
  /* Comes last because the source's result is asked of the session above. */
  orba_destroySession(session);
  return status;
}
