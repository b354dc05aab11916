/*
 * Formats a message into a fixed buffer, strips its trailing line breaks and writes it to standard
 * error behind the priority's letter and the tag. The filter reads the environment anew for each
 * message.
 */
#include <android/log.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool wants(int priority) {
  const char* level = std::getenv("FOTOQUEL_LOG");
  return priority >= ANDROID_LOG_ERROR || (level != nullptr && std::strcmp(level, "debug") == 0);
}

char letterOf(int priority) {
  // Indexed by priority: 2 gives V and 7 gives F, while 0, 1 and numbers outside the table give a
  // question mark.
  constexpr char kLetters[] = "??VDIWEF";
  return priority >= 0 && priority < static_cast<int>(sizeof kLetters) - 1 ? kLetters[priority] : '?';
}

}  // namespace

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...) {
  if (!wants(priority) || format == nullptr) return 0;
  char message[1024];
  va_list arguments;
  va_start(arguments, format);
  // Text beyond 1023 bytes is cut off.
  const int formatted = std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  if (formatted < 0) return 0;
  // One message is one line, whether or not its format ends in a line break.
  size_t length = std::strlen(message);
  while (length > 0 && message[length - 1] == '\n') message[--length] = '\0';
  const int written = std::fprintf(stderr, "%c/%s: %s\n", letterOf(priority), tag != nullptr ? tag : "", message);
  return written > 0 ? written : 0;
}
