// The front end's settings and log. Every setting is read when it is used, so that a change applies at once.
#pragma once

#include <android/log.h>
#include <cutils/properties.h>
#include <sys/system_properties.h>

#include <array>

namespace fotoquel {

inline constexpr char kFotoquelTag[] = "Fotoquel";
inline constexpr char kQvdTag[] = "QVD_PP";
inline constexpr char kToneTag[] = "TR";

using PropertyValue = std::array<char, PROP_VALUE_MAX>;

/// The property's value, or false when it is missing or empty.
bool readProperty(const char* key, PropertyValue& value);

/// The decimal number that the value begins with, as atoi reads it, but saturated to the range of int; 0 for none.
int numberOf(const PropertyValue& value);

/// The property's number; 0 when it is missing.
int propertyNumber(const char* key);

/// The property's number, or that of its default text.
int propertyNumberOr(const char* key, const char* defaultText);

}  // namespace fotoquel
