#include "camera/settings.h"

#include <cstdio>
#include <cstdlib>

namespace fotoquel {

bool readProperty(const char* key, PropertyValue& value) { return __system_property_get(key, value.data()) > 0; }

int propertyNumber(const char* key) {
  PropertyValue value;
  return readProperty(key, value) ? std::atoi(value.data()) : 0;
}

int propertyNumberOr(const char* key, const char* defaultText) {
  PropertyValue value;
  property_get(key, value.data(), defaultText);
  int number = 0;
  std::sscanf(value.data(), "%d", &number);
  return number;
}

}  // namespace fotoquel
