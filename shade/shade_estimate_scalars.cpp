/*
 * Prepares the vector estimate for one light and copies the lowest lane of each vector into a
 * plain float. Nothing is lost, because PrepareShadeEstimate fills all four lanes with the same
 * value.
 */
#include "shade/shade_estimate_scalars.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "shade/shade_levels_sse2.h"

ShadeEstimateScalars PrepareShadeEstimateScalars(int32_t lightZTerm,
                                                 int32_t lightX, int32_t lightY,
                                                 int32_t normalZSquared) {
  const ShadeEstimate estimate =
      PrepareShadeEstimate(lightZTerm, lightX, lightY, normalZSquared);
  ShadeEstimateScalars scalars{};
  scalars.usable = estimate.usable;
  scalars.flatSettles = estimate.flatSettles;
  // For a light without an estimate the five floats stay 0, margin included, so usable has to be
  // tested before they are read.
  if (estimate.usable) {
    scalars.lx = _mm_cvtss_f32(estimate.lx);
    scalars.ly = _mm_cvtss_f32(estimate.ly);
    scalars.zTerm = _mm_cvtss_f32(estimate.zTerm);
    scalars.zSquared = _mm_cvtss_f32(estimate.zSquared);
    scalars.margin = _mm_cvtss_f32(estimate.margin);
  }
  return scalars;
}

#else

ShadeEstimateScalars PrepareShadeEstimateScalars(int32_t, int32_t, int32_t,
                                                 int32_t) {
  return ShadeEstimateScalars{};
}

#endif
