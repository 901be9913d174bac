// The row pass two lines at a time: the body of blur_rows_body.h over
// 256-bit lanes. This file alone is compiled for AVX2; everything in it but
// the form has internal linkage.
#include <cstddef>
#include <cstdint>

#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"

#if defined(__AVX2__)

#include "blur/blur_lanes_256.h"
#include "blur/blur_rows_body.h"

void BlurRowsAvx2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor) {
  // The lanes here divide only by the plan's own r^2; a plan the lanes do
  // not take and any other divisor take the SSE2 pass, as does a last line
  // without a partner.
  const RowGeometry geometry = NarrowGeometry(*plan);
  if (!RowsInLanes(*plan, geometry) ||
      divisor != geometry.radius * geometry.radius || lines < 2) {
    BlurRowsSse2(plan, source, intermediate, lines, sourcePitch,
                 intermediatePitch, divisor);
    return;
  }
  // The 16-bit pitch in elements; an odd byte pitch loses its last byte.
  const ptrdiff_t outPitch = intermediatePitch >> 1;
  WithSquareQuotient<Lanes256>(divisor, [&](const auto& quotient) {
    BlurLineGroups<Lanes256>(source, intermediate, lines / 2, sourcePitch,
                             outPitch, geometry, quotient);
  });
  if (lines % 2 != 0) {
    const ptrdiff_t y = lines - 1;
    BlurRowsSse2(plan, source + y * sourcePitch, intermediate + y * outPitch, 1,
                 sourcePitch, intermediatePitch, divisor);
  }
}

#else  // no AVX2 target: the plain pass

void BlurRowsAvx2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor) {
  BlurRowsPlain(plan, source, intermediate, lines, sourcePitch,
                intermediatePitch, divisor);
}

#endif
