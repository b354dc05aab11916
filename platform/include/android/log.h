/* The host's stand-in for the Android log: messages go to standard error, errors always and the rest when the
 * environment variable FOTOQUEL_LOG is "debug". */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_VERBOSE = 2,
  ANDROID_LOG_DEBUG = 3,
  ANDROID_LOG_INFO = 4,
  ANDROID_LOG_WARN = 5,
  ANDROID_LOG_ERROR = 6,
  ANDROID_LOG_FATAL = 7
} android_LogPriority;

/** Writes one line "P/tag: message", P being the priority's letter. Returns the bytes written, 0 when filtered. */
int __android_log_print(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif
