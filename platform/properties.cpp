/*
 * Reads a property from the environment variable of its name, with a caller's default where that
 * gives no text.
 */
#include <cutils/properties.h>
#include <sys/system_properties.h>

#include <cstdlib>
#include <cstring>

namespace {

// `value` needs room for the text and its zero: of 100 bytes, 91 are copied and 91 is returned.
int copyValue(const char* text, char* value) {
  const size_t length = strnlen(text, PROP_VALUE_MAX - 1);
  std::memcpy(value, text, length);
  value[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace

extern "C" int __system_property_get(const char* name, char* value) {
  if (value == nullptr) return 0;
  const char* text = name != nullptr ? std::getenv(name) : nullptr;
  return copyValue(text != nullptr ? text : "", value);
}

extern "C" int property_get(const char* key, char* value, const char* defaultValue) {
  const int length = __system_property_get(key, value);
  // A null `value` also gives 0 and must not reach copyValue.
  if (length > 0 || value == nullptr) return length;
  return copyValue(defaultValue != nullptr ? defaultValue : "", value);
}
