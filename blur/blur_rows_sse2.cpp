#include "blur/blur_passes.h"

void BlurRows(const BlurSpanPlan* plan, const uint8_t* source,
              uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
              int32_t intermediatePitch, int32_t divisor) {
  BlurRowsPlain(plan, source, intermediate, lines, sourcePitch,
                intermediatePitch, divisor);
}
