/*
 * Averages the two axis ratios: 1/2 and 1/4 give 0.375.
 */
#include "render/downsample_factor.h"

double AverageDownsampleFactor(const HostCallRecord* call) {
  // Converted before dividing, since integer division would turn 1/2 into 0.
  const double x = static_cast<double>(call->downsampleXNumerator) /
                   static_cast<double>(call->downsampleXDenominator);
  const double y = static_cast<double>(call->downsampleYNumerator) /
                   static_cast<double>(call->downsampleYDenominator);
  return (x + y) / 2.0;
}
