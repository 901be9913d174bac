// The shading loop's single-precision estimate for one light, as plain
// numbers worked out once, out of line, for every width of the loop to
// broadcast (the steps and their bound: shade_planes_body.h).
#pragma once

#include <cstdint>

struct ShadeEstimateScalars {
  bool usable;       // false: every window takes the double steps
  bool flatSettles;  // the estimate of a flat window settles its level
  float lx;          // lightX / 2
  float ly;          // lightY / 2
  float zTerm;       // 128 lightZTerm
  float zSquared;    // 65536 normalZSquared
  float margin;      // the settling margin
};

// The estimate's constants for the light; not usable where the build has
// no SSE2.
ShadeEstimateScalars PrepareShadeEstimateScalars(int32_t lightZTerm,
                                                 int32_t lightX, int32_t lightY,
                                                 int32_t normalZSquared);
