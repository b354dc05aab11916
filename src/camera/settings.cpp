#include "camera/settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace fotoquel {

bool readProperty(const char* key, PropertyValue& value) { return __system_property_get(key, value.data()) > 0; }

// strtoll saturates what lies beyond its range, and so does the clamp what lies beyond an int's, where atoi and
// sscanf("%d") would leave the result undefined (glibc wraps it: 4294967297 reads as 1).
int numberOf(const PropertyValue& value) {
  return static_cast<int>(std::clamp<long long>(std::strtoll(value.data(), nullptr, 10), INT_MIN, INT_MAX));
}

int propertyNumber(const char* key) {
  PropertyValue value;
  return readProperty(key, value) ? numberOf(value) : 0;
}

int propertyNumberOr(const char* key, const char* defaultText) {
  PropertyValue value;
  property_get(key, value.data(), defaultText);
  return numberOf(value);
}

}  // namespace fotoquel
