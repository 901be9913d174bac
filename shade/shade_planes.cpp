/*
 * Slides a 3 x 3 window over the height map and passes each position to ShadeWindow with one
 * highlight and one shadow element. ShadePlanes picks its form at compile time, while the plain
 * loop is built either way and so can be run beside the SSE2 one.
 */
#include "shade/shade_planes.h"

#include <cstddef>

#include "shade/shade_window.h"

// The three row positions and the two plane positions each move one element
// per column and one pitch per row.
void ShadePlanesPlain(const uint16_t* heightMap, uint8_t* highlightPlane,
                      uint8_t* shadowPlane, int32_t rows, int32_t columns,
                      int32_t heightPitch, int32_t planePitch,
                      int32_t lightZTerm, int32_t lightX, int32_t lightY,
                      int32_t normalZSquared) {
  if (rows <= 0 || columns <= 0) {
    return;
  }
  // The pitch counts bytes but the row pointers step in 16-bit elements: a heightPitch of 1024
  // moves them by 512.
  const ptrdiff_t heightStep = heightPitch / 2;
  const ShadeConstants light =
      ShadeConstantsOf(lightZTerm, lightX, lightY, normalZSquared);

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
      ShadeWindow(top, middle, bottom, light, highlight, shadow);
      ++top;
      ++middle;
      ++bottom;
      ++highlight;
      ++shadow;
    }
    // Leaving before the steps below keeps the row pointers from moving past the last row. Testing
    // only here relies on the early return above: with rows at 0, i would already be 1 and miss
    // it.
    if (++i == rows) {
      break;
    }
    topRow += heightStep;
    highlightRow += planePitch;
    shadowRow += planePitch;
  }
}

void ShadePlanes(const uint16_t* heightMap, uint8_t* highlightPlane,
                 uint8_t* shadowPlane, int32_t rows, int32_t columns,
                 int32_t heightPitch, int32_t planePitch, int32_t lightZTerm,
                 int32_t lightX, int32_t lightY, int32_t normalZSquared) {
#if defined(__SSE2__)
  ShadePlanesSse2(heightMap, highlightPlane, shadowPlane, rows, columns,
                  heightPitch, planePitch, lightZTerm, lightX, lightY,
                  normalZSquared);
#else
  ShadePlanesPlain(heightMap, highlightPlane, shadowPlane, rows, columns,
                   heightPitch, planePitch, lightZTerm, lightX, lightY,
                   normalZSquared);
#endif
}
