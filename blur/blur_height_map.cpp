#include "blur/blur_height_map.h"

#include "blur/blur_passes.h"
#include "blur/blur_span_plan.h"

// A fraction of 2/65536 or more rounds up, exactly k + 1/65536 gives k. The
// sum is taken modulo 2^32 (unsigned, so the wrap is defined and every build
// agrees): an amount within 65534 of 2^31 wraps negative and gives 2.
int32_t BlurRadiusOf(Fixed amount) {
  const int32_t sum =
      static_cast<int32_t>(static_cast<uint32_t>(amount) + 65534u);
  const int32_t radius = sum >> 16;
  if (radius < 2) {
    return 2;
  }
  return 2 * radius > 100 ? 50 : radius;
}

HostError BlurHeightMap(Fixed amount, const Rect16* sourceRect,
                        const Rect16* destinationRect, const uint8_t* source,
                        int32_t sourcePitch, uint16_t* intermediate,
                        int32_t intermediatePitch, uint16_t* destination,
                        int32_t destinationPitch, int32_t* scratchRow) {
  const int32_t radius = BlurRadiusOf(amount);
  const int32_t divisor = radius * radius;
  const int32_t sourceTop = sourceRect->top;
  const int32_t sourceLeft = sourceRect->left;
  const int32_t sourceBottom = sourceRect->bottom;
  const int32_t sourceRight = sourceRect->right;
  const int32_t destinationTop = destinationRect->top;
  const int32_t destinationLeft = destinationRect->left;
  const int32_t destinationBottom = destinationRect->bottom;
  const int32_t destinationRight = destinationRect->right;
  const int32_t lines = sourceBottom - sourceTop;
  const int32_t columns = destinationRight - destinationLeft;
  // A pass runs only on a plan made for its own spans: with an empty span in
  // either direction the other plan would be run on the wrong lengths, so
  // nothing is written at all.
  if (lines <= 0 || sourceRight - sourceLeft <= 0 || columns <= 0 ||
      destinationBottom - destinationTop <= 0) {
    return kHostOk;
  }

  BlurSpanPlan plan{};
  PlanBlurSpan(sourceLeft, sourceRight, destinationLeft, destinationRight,
               radius, &plan);
  BlurRows(&plan, source, intermediate, lines, sourcePitch, intermediatePitch,
           divisor);

  PlanBlurSpan(sourceTop, sourceBottom, destinationTop, destinationBottom,
               radius, &plan);
  BlurColumns(&plan, intermediate, destination, scratchRow, columns,
              intermediatePitch, destinationPitch, divisor);
  return kHostOk;
}
