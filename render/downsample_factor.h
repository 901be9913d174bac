#pragma once

#include "host/host_records.h"

// The average of the host's two downsample ratios, in double precision:
// (xNumerator / xDenominator + yNumerator / yDenominator) / 2, numerators
// signed and denominators unsigned. 1.0 at full resolution. Frame setup grows
// the output by it and the render scales Depth and Blur by it.
double AverageDownsampleFactor(const HostCallRecord* call);
