// The blend of one pixel, exactly as image/composite.h defines it in whole
// numbers, for the pixels the composite meets most: everything laid over an
// opaque base, and opaque pixels laid over anything. Checked byte for byte
// (the reference in composite_test.cpp, in doubles, allows a step of one).
#include <gtest/gtest.h>

#include <cstdint>

#include "devhost/tool/image/blend.h"
#include "devhost/tool/options/composite_options.h"

namespace {

using devhost::BlendMode;

uint32_t Round(uint32_t n, uint32_t d) { return (n + d / 2) / d; }

// The definition: ao = as + ab (1 - as), Co = (as (1 - ab) Cs + as ab B +
// (1 - as) ab Cb) / ao, scaled by 255, each division rounded to the nearest.
Pixel8 Defined(Pixel8 top, Pixel8 base, BlendMode mode) {
  const uint32_t as = top.alpha;
  const uint32_t ab = base.alpha;
  const uint32_t ao = as * 255 + ab * (255 - as);
  if (ao == 0) {
    return {0, 0, 0, 0};
  }
  const auto channel = [&](uint32_t cs, uint32_t cb) {
    const uint32_t product = Round(cs * cb, 255);
    const uint32_t blend = mode == BlendMode::kMultiply ? product
                           : mode == BlendMode::kScreen ? cs + cb - product
                                                        : cs;
    return uint8_t(Round(
        as * (255 - ab) * cs + as * ab * blend + (255 - as) * ab * cb, ao));
  };
  return {uint8_t(Round(ao, 255)), channel(top.red, base.red),
          channel(top.green, base.green), channel(top.blue, base.blue)};
}

bool Same(Pixel8 a, Pixel8 b) {
  return a.alpha == b.alpha && a.red == b.red && a.green == b.green &&
         a.blue == b.blue;
}

TEST(BlendExact, OverAnOpaqueBaseAndWithAnOpaqueTop) {
  for (BlendMode mode :
       {BlendMode::kNormal, BlendMode::kScreen, BlendMode::kMultiply}) {
    int differing = 0;
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t cs = 0; cs < 256; ++cs) {
        for (uint32_t cb = 0; cb < 256; cb += 3) {
          // A pixel of any alpha over an opaque one, and an opaque pixel over
          // one of any alpha; the other channels vary against them.
          const Pixel8 cases[][2] = {
              {{uint8_t(a), uint8_t(cs), uint8_t(cb), uint8_t(255 - cs)},
               {255, uint8_t(cb), uint8_t(cs), uint8_t(a)}},
              {{255, uint8_t(cs), uint8_t(a), uint8_t(cb)},
               {uint8_t(a), uint8_t(cb), uint8_t(cs), uint8_t(255 - cb)}},
          };
          for (const auto& c : cases) {
            const Pixel8 got = devhost::BlendPixel(c[0], c[1], mode);
            if (!Same(got, Defined(c[0], c[1], mode)) && ++differing <= 3) {
              ADD_FAILURE()
                  << devhost::BlendModeWord(mode) << ": top " << int(c[0].alpha)
                  << "," << int(c[0].red) << "," << int(c[0].green) << ","
                  << int(c[0].blue) << " over " << int(c[1].alpha) << ","
                  << int(c[1].red) << "," << int(c[1].green) << ","
                  << int(c[1].blue);
            }
          }
        }
      }
    }
    EXPECT_EQ(differing, 0) << devhost::BlendModeWord(mode);
  }
}

}  // namespace
