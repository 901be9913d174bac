#include "blur/blur_passes.h"

void BlurColumns(const BlurSpanPlan* plan, const uint16_t* intermediate,
                 uint16_t* destination, int32_t* scratchRow, int32_t columns,
                 int32_t intermediatePitch, int32_t destinationPitch,
                 int32_t divisor) {
  BlurColumnsPlain(plan, intermediate, destination, scratchRow, columns,
                   intermediatePitch, destinationPitch, divisor);
}
