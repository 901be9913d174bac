#include "devhost/tool/image/blend.h"

#include <algorithm>

#include "devhost/tool/image/overlap.h"

namespace devhost {
namespace {

// n / d rounded to the nearest, a half going up; d > 0.
uint32_t Rounded(uint32_t n, uint32_t d) { return (n + d / 2) / d; }

uint32_t Blend(uint32_t cs, uint32_t cb, BlendMode mode) {
  switch (mode) {
    case BlendMode::kMultiply:
      return Rounded(cs * cb, 255);
    case BlendMode::kScreen:
      return cs + cb - Rounded(cs * cb, 255);
    case BlendMode::kNormal:
      break;
  }
  return cs;
}

// The pixel, its colour sums divided by `alpha` through `divide`: the one
// formula, whether the divisor is known when it is compiled or not.
template <typename Divide>
Pixel8 Composed(Pixel8 top, Pixel8 base, BlendMode mode, uint32_t alpha,
                const Divide& divide) {
  const uint32_t as = top.alpha;
  const uint32_t ab = base.alpha;
  // Colour times alpha, scaled by 255 * 255: the three weights as (255 - ab),
  // as ab and (255 - as) ab add up to alpha * 255 above, at most 255^3, so
  // each sum stays below 2^24.
  const auto channel = [&](uint32_t cs, uint32_t cb) {
    const uint32_t sum = as * (255 - ab) * cs + as * ab * Blend(cs, cb, mode) +
                         (255 - as) * ab * cb;
    return static_cast<uint8_t>(divide(sum + alpha / 2));
  };
  return Pixel8{static_cast<uint8_t>(Rounded(alpha, 255)),
                channel(top.red, base.red), channel(top.green, base.green),
                channel(top.blue, base.blue)};
}

}  // namespace

Pixel8 BlendPixel(Pixel8 top, Pixel8 base, BlendMode mode) {
  const uint32_t as = top.alpha;
  const uint32_t ab = base.alpha;
  // Alpha scaled by 255: at most 255 * 255.
  const uint32_t alpha = as * 255 + ab * (255 - as);
  if (alpha == 0) {
    return Pixel8{0, 0, 0, 0};
  }
  // An opaque pixel laid over normally is itself: the sums are 255 * 255
  // times its colour, divided by 255 * 255.
  if (as == 255 && mode == BlendMode::kNormal) {
    return top;
  }
  // Over an opaque base, or opaque on top, the divisor is 255 * 255: known
  // here, the divisions become multiplications (a composite is laid over an
  // opaque background).
  constexpr uint32_t kOpaque = 255 * 255;
  if (alpha == kOpaque) {
    return Composed(top, base, mode, kOpaque,
                    [](uint32_t n) { return n / kOpaque; });
  }
  return Composed(top, base, mode, alpha,
                  [alpha](uint32_t n) { return n / alpha; });
}

void BlendOver(const Image& top, int32_t x, int32_t y, BlendMode mode,
               int32_t opacity, Image* base) {
  const uint32_t scale = static_cast<uint32_t>(std::clamp(opacity, 0, 100));
  ForEachOverlap(top, x, y, base, [&](Pixel8 over, Pixel8& under) {
    over.alpha = static_cast<uint8_t>(Rounded(over.alpha * scale, 100));
    // A transparent pixel leaves the base as it is.
    if (over.alpha != 0) {
      under = BlendPixel(over, under, mode);
    }
  });
}
}  // namespace devhost
