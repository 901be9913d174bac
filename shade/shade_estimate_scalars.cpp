/*
 * Works out the estimate's constants with the 128-bit lanes, whatever width of loop later
 * broadcasts them; without SSE2 it hands back an all-zero record.
 */
#include "shade/shade_estimate_scalars.h"

#if defined(__SSE2__)

#include "shade/shade_lanes_128.h"
#include "shade/shade_planes_body.h"

ShadeEstimateScalars PrepareShadeEstimateScalars(int32_t lightZTerm,
                                                 int32_t lightX, int32_t lightY,
                                                 int32_t normalZSquared) {
  return EstimateScalarsFor<Lanes128>(lightZTerm, lightX, lightY,
                                      normalZSquared);
}

#else

ShadeEstimateScalars PrepareShadeEstimateScalars(int32_t, int32_t, int32_t,
                                                 int32_t) {
  // Value-initialisation leaves usable false, so every window takes the double steps.
  return ShadeEstimateScalars{};
}

#endif
