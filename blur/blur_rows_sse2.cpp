#include <cstddef>
#include <cstdint>

#include "blur/blur_passes.h"

#if defined(__SSE2__)

#include "blur/blur_lanes_128.h"
#include "blur/blur_rows_body.h"

// The row pass one line at a time (blur_rows_body.h).
void BlurRowsSse2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor) {
  // A wide plan's line is at most 2r elements: the plain walk serves it, as
  // it does a plan for a radius the window has no room for and a divisor
  // below the lanes' 2.
  const RowGeometry geometry = NarrowGeometry(*plan);
  if (!RowsInLanes(*plan, geometry) || divisor < 2) {
    BlurRowsPlain(plan, source, intermediate, lines, sourcePitch,
                  intermediatePitch, divisor);
    return;
  }
  // The 16-bit pitch in elements; an odd byte pitch loses its last byte.
  const ptrdiff_t outPitch = intermediatePitch >> 1;
  const auto allLines = [&](const auto& quotient) {
    BlurLineGroups<Lanes128>(source, intermediate, lines, sourcePitch, outPitch,
                             geometry, quotient);
  };
  // The single-precision quotient and the one from the high halves of the
  // products hold for tent sums of at most 255 r^2, so only where the
  // divisor is the plan's r^2; the reciprocal serves any other.
  if (divisor == geometry.radius * geometry.radius) {
    WithSquareQuotient<Lanes128>(divisor, allLines);
  } else {
    allLines(TentQuotient<Lanes128>{
        TentLanesOf<Lanes128>(PrepareReciprocalDivisor(divisor))});
  }
}

#endif
