// The single-precision estimate of shade_levels_sse2.h for one light, as
// plain numbers, so that a shading loop built for other vector widths can
// broadcast them without compiling that header's inline functions itself.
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

// PrepareShadeEstimate's values for the light; not usable where the build
// has no SSE2.
ShadeEstimateScalars PrepareShadeEstimateScalars(int32_t lightZTerm,
                                                 int32_t lightX, int32_t lightY,
                                                 int32_t normalZSquared);
