// The markers of ITU-T T.81, table B.1.
#pragma once

#include <cstdint>

namespace fotoquel {

/// Begins every marker. More of them before a marker are fill bytes.
inline constexpr uint8_t kMarkerPrefix = 0xFF;

inline constexpr uint32_t kMarkerSize = 2;
inline constexpr uint32_t kLengthFieldSize = 2;  ///< A segment's length counts this field, but not the marker.
inline constexpr uint32_t kSegmentHeadSize = kMarkerSize + kLengthFieldSize;
inline constexpr uint32_t kLargestPayload = UINT16_MAX - kLengthFieldSize;

// The payloads of the frame header and the scan header: a fixed part, and so much for each component.
inline constexpr uint32_t kFrameFixedSize = 6;
inline constexpr uint32_t kFrameComponentSize = 3;
inline constexpr uint32_t kScanFixedSize = 4;
inline constexpr uint32_t kScanComponentSize = 2;

enum Marker : uint8_t {
  kSofBaseline = 0xC0,
  kSofExtended = 0xC1,
  kSofProgressive = 0xC2,
  kDht = 0xC4,
  kRst0 = 0xD0,
  kRst7 = 0xD7,
  kSoi = 0xD8,
  kEoi = 0xD9,
  kSos = 0xDA,
  kDqt = 0xDB,
  kDri = 0xDD,
  kAppJfif = 0xE0,
  kAppExif = 0xE1,
  kAppMpf = 0xE2,
  kAppJps = 0xE3,
  kAppAdobe = 0xEE,
  kCom = 0xFE,
};

constexpr bool isFrameMarker(uint8_t marker) { return marker >= kSofBaseline && marker <= kSofProgressive; }
constexpr bool isRestartMarker(uint8_t marker) { return marker >= kRst0 && marker <= kRst7; }

/// Whether no segment follows the marker.
constexpr bool standsAlone(uint8_t marker) { return marker >= kRst0 && marker <= kEoi; }

// Many fields hold two numbers in a byte.
constexpr uint8_t highNibble(uint8_t byte) { return byte >> 4; }
constexpr uint8_t lowNibble(uint8_t byte) { return byte & 0xF; }
constexpr uint8_t fromNibbles(uint32_t high, uint32_t low) { return static_cast<uint8_t>(high << 4 | low); }

}  // namespace fotoquel
