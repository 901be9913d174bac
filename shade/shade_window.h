// One 3 x 3 window shaded, as the plain loop does it element by element and
// the vectorised loop does it for the elements it does not take in lanes.
#pragma once

#include <cmath>
#include <cstdint>

#include "host/host_types.h"

// A LightVector's constants as the loop uses them, and the slope scale.
struct ShadeConstants {
  double zTerm;     // lightZTerm
  double lx;        // lightX
  double ly;        // lightY
  double zSquared;  // normalZSquared
};

// The constants of a LightVector's four whole numbers.
inline ShadeConstants ShadeConstantsOf(int32_t lightZTerm, int32_t lightX,
                                       int32_t lightY, int32_t normalZSquared) {
  return {static_cast<double>(lightZTerm), static_cast<double>(lightX),
          static_cast<double>(lightY), static_cast<double>(normalZSquared)};
}

// Exactly 1 / 256: the slope sums hold heights 256 times the alpha scale.
constexpr double kSlopeScale = 0.00390625;

// 0 at or below 0, 255 at or above 255.
inline uint8_t ClampToByte(int32_t value) {
  if (value <= 0) {
    return 0;
  }
  return value >= 255 ? 255 : static_cast<uint8_t>(value);
}

// The window whose top-left element is top[0] (rows top, middle, bottom of
// the height map):
//
//        t[0] t[1] t[2]      gx = (t[0] + m[0] + b[0]) - (t[2] + m[2] + b[2])
//        m[0]  .   m[2]      gy = (b[0] + b[1] + b[2]) - (t[0] + t[1] + t[2])
//        b[0] b[1] b[2]
//
// The centre takes no part.
inline void ShadeWindow(const uint16_t* top, const uint16_t* middle,
                        const uint16_t* bottom, const ShadeConstants& light,
                        uint8_t* highlight, uint8_t* shadow) {
  // Each sum of three is at most 3 x 65535: no overflow.
  const int32_t gx = (int32_t{top[0]} + middle[0] + bottom[0]) -
                     (int32_t{top[2]} + middle[2] + bottom[2]);
  const int32_t gy = (int32_t{bottom[0]} + bottom[1] + bottom[2]) -
                     (int32_t{top[0]} + top[1] + top[2]);
  uint8_t highlightValue = 0;
  uint8_t shadowValue = 0;
  if (gx != 0 || gy != 0) {
    const double fx = gx * kSlopeScale;
    const double fy = gy * kSlopeScale;
    const double dot = (fy * light.ly + fx * light.lx) + light.zTerm;
    if (dot <= 0.0) {
      shadowValue = 255;
    } else {
      const double norm = std::sqrt((fy * fy + fx * fx) + light.zSquared);
      int32_t level = TruncateToInt32(dot / norm);
      // Outside 0 to 255 both planes are already saturated; limiting the
      // level first keeps the doubling below from overflowing.
      level = level < 0 ? 0 : (level > 255 ? 255 : level);
      shadowValue = ClampToByte(2 * (128 - level));
      highlightValue = ClampToByte(2 * level - 254);
    }
  }
  *highlight = highlightValue;
  *shadow = shadowValue;
}
