// The AVX2 forms of the blur passes: the same contract and the same bytes as
// the plain forms of blur_passes.h. Their code uses 256-bit instructions, so
// they may run only where CpuSupportsAvx2() (render/cpu_support.h) is true; a
// build whose compiler cannot target AVX2 makes them the plain forms.
#pragma once

#include <cstdint>

#include "blur/blur_span_plan.h"

// The row pass two lines at a time (each half of the lanes on one line).
void BlurRowsAvx2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor);

// The column pass in pieces, as BlurColumnStepsPlain (blur_passes.h).
void BlurColumnStepsAvx2(const BlurSpanPlan* plan, int32_t firstStep,
                         int32_t endStep, const uint16_t* intermediate,
                         int32_t intermediateRow, uint16_t* destination,
                         int32_t destinationRow, int32_t* scratchRow,
                         int32_t columns, int32_t intermediatePitch,
                         int32_t destinationPitch, int32_t divisor);
void BlurColumnsAvx2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor);
