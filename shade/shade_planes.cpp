#include "shade/shade_planes.h"

#include <cmath>
#include <cstddef>

#include "host/host_types.h"

namespace {

// Exactly 1 / 256: the slope sums hold heights 256 times the alpha scale.
constexpr double kSlopeScale = 0.00390625;

// 0 at or below 0, 255 at or above 255.
inline uint8_t ClampToByte(int32_t value) {
  if (value <= 0) {
    return 0;
  }
  return value >= 255 ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

// One window, top-left element at t (rows t, m, b of the height map):
//
//        t[0] t[1] t[2]      gx = (t[0] + m[0] + b[0]) - (t[2] + m[2] + b[2])
//        m[0]  .   m[2]      gy = (b[0] + b[1] + b[2]) - (t[0] + t[1] + t[2])
//        b[0] b[1] b[2]
//
// The centre takes no part. The three row positions and the two plane
// positions each move one element per column and one pitch per row.
void ShadePlanesPlain(const uint16_t* heightMap, uint8_t* highlightPlane,
                      uint8_t* shadowPlane, int32_t rows, int32_t columns,
                      int32_t heightPitch, int32_t planePitch,
                      int32_t lightZTerm, int32_t lightX, int32_t lightY,
                      int32_t normalZSquared) {
  if (rows <= 0 || columns <= 0) {
    return;
  }
  const ptrdiff_t heightStep = heightPitch / 2;
  const double zTerm = lightZTerm;
  const double lx = lightX;
  const double ly = lightY;
  const double zSquared = normalZSquared;

  const uint16_t* topRow = heightMap;
  uint8_t* highlightRow = highlightPlane;
  uint8_t* shadowRow = shadowPlane;
  for (int32_t i = 0;;) {
    const uint16_t* top = topRow;
    const uint16_t* middle = top + heightStep;
    const uint16_t* bottom = middle + heightStep;
    uint8_t* highlight = highlightRow;
    uint8_t* shadow = shadowRow;
    for (int32_t j = 0; j < columns; ++j) {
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
        const double dot = (fy * ly + fx * lx) + zTerm;
        if (dot <= 0.0) {
          shadowValue = 255;
        } else {
          const double norm = std::sqrt((fy * fy + fx * fx) + zSquared);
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
      ++top;
      ++middle;
      ++bottom;
      ++highlight;
      ++shadow;
    }
    if (++i == rows) {
      break;
    }
    topRow += heightStep;
    highlightRow += planePitch;
    shadowRow += planePitch;
  }
}
