/* The host's stand-in for the property reader with a default; see sys/system_properties.h. */
#pragma once

#include <sys/system_properties.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PROPERTY_VALUE_MAX PROP_VALUE_MAX

/** Copies the value of `key` into `value`, or `defaultValue` when the property is missing or empty (NULL: nothing).
 *  @return the length of what was copied. */
int property_get(const char* key, char* value, const char* defaultValue);

#ifdef __cplusplus
}
#endif
