#include <cstdint>

#include "blur/blur_passes.h"

#if defined(__SSE2__)

#include "blur/blur_columns_body.h"
#include "blur/blur_lanes_128.h"

// The column pass eight columns at a time (blur_columns_body.h).
void BlurColumnStepsSse2(const BlurSpanPlan* plan, int32_t firstStep,
                         int32_t endStep, const uint16_t* intermediate,
                         int32_t intermediateRow, uint16_t* destination,
                         int32_t destinationRow, int32_t* scratchRow,
                         int32_t columns, int32_t intermediatePitch,
                         int32_t destinationPitch, int32_t divisor) {
  BlurColumnStepsInLanes<Lanes128>(plan, firstStep, endStep, intermediate,
                                   intermediateRow, destination, destinationRow,
                                   scratchRow, columns, intermediatePitch,
                                   destinationPitch, divisor);
}

#endif
