// The column pass sixteen columns at a time: the body of
// blur_columns_body.h over 256-bit lanes. This file alone is compiled for
// AVX2; everything in it but the forms has internal linkage.
#include <cstdint>

#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"

#if defined(__AVX2__)

#include "blur/blur_columns_body.h"
#include "blur/blur_lanes_256.h"

BLUR_COLUMN_STEPS_FORM(BlurColumnStepsAvx2, Lanes256)

#else  // no AVX2 target: the plain pass

void BlurColumnStepsAvx2(const BlurSpanPlan* plan, int32_t firstStep,
                         int32_t endStep, const uint16_t* intermediate,
                         int32_t intermediateRow, uint16_t* destination,
                         int32_t destinationRow, int32_t* scratchRow,
                         int32_t columns, int32_t intermediatePitch,
                         int32_t destinationPitch, int32_t divisor) {
  BlurColumnStepsPlain(plan, firstStep, endStep, intermediate, intermediateRow,
                       destination, destinationRow, scratchRow, columns,
                       intermediatePitch, destinationPitch, divisor);
}

#endif
