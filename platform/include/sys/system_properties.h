/* The host's stand-in for the system properties: a property is the environment variable of its own name, as in
 * `env persist.camera.hdr.dotr=1 program`. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/** The size of a value, its terminating zero included. */
#define PROP_VALUE_MAX 92

/** Copies the value of `name`, cut to PROP_VALUE_MAX - 1 bytes, into `value`.
 *  @return its length; 0, with an empty `value`, when the property is missing or empty. */
int __system_property_get(const char* name, char* value);

#ifdef __cplusplus
}
#endif
