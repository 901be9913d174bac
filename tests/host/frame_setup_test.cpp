// Output growth at frame setup, and the downsample factor it shares with the
// render.
#include <gtest/gtest.h>

#include <cstring>

#include "host/plugin_main.h"
#include "render/downsample_factor.h"

namespace {

struct FrameCase {
  const char* name;
  int32_t xNum;
  uint32_t xDen;
  int32_t yNum;
  uint32_t yDen;
  int32_t width;
  int32_t height;
  Fixed blur;
  int32_t outWidth;
  int32_t outHeight;
  int16_t origin;
};

class FrameSetup : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameSetup, GrowsTheOutputAndPlacesTheInput) {
  const FrameCase& c = GetParam();
  HostCallRecord call;
  std::memset(&call, 0, sizeof(call));
  call.downsampleXNumerator = c.xNum;
  call.downsampleXDenominator = c.xDen;
  call.downsampleYNumerator = c.yNum;
  call.downsampleYDenominator = c.yDen;
  ParamRecord records[8];
  std::memset(records, 0, sizeof(records));
  records[0].value.layer.width = c.width;
  records[0].value.layer.height = c.height;
  records[4].kind = kParamSlider;
  records[4].value.slider.value = c.blur;
  ParamRecord* list[8];
  for (int i = 0; i < 8; ++i) list[i] = &records[i];
  PluginReplyRecord reply;
  std::memset(&reply, 0, sizeof(reply));

  ASSERT_EQ(PluginMain(kCommandFrameSetup, &call, &reply, list, nullptr), 0);
  EXPECT_EQ(reply.outputWidth, c.outWidth);
  EXPECT_EQ(reply.outputHeight, c.outHeight);
  EXPECT_EQ(reply.outputOriginX, c.origin);
  EXPECT_EQ(reply.outputOriginY, c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSetup,
    ::testing::Values(
        FrameCase{"FullResolution", 1, 1, 1, 1, 100, 50, 0x50000, 112, 62, 6},
        FrameCase{"HalfResolution", 1, 2, 1, 2, 50, 25, 0x50000, 57, 32, 3},
        FrameCase{"NoBlur", 1, 1, 1, 1, 10, 7, 0, 12, 9, 1},
        FrameCase{"BlurTwoAndAHalf", 1, 1, 1, 1, 10, 10, 0x28000, 17, 17, 3},
        // 29990 + 2 + 10 passes the limit across but not down.
        FrameCase{"WidthLimit", 1, 1, 1, 1, 29990, 100, 0x50000, 30000, 112, 6},
        // s = 0.75, g = 7.5: 15009 across, which at denominator 2 is 30018
        // full-resolution pixels; the limit sets 30000 itself.
        FrameCase{"LimitAtDenominatorTwo", 1, 2, 1, 1, 15000, 20, 0x50000,
                  30000, 29, 4},
        // At the limit, not past it: 15000 across at denominator 2 is 30000
        // full-resolution pixels, and stays 15000.
        FrameCase{"WidthAtTheLimitAtDenominatorTwo", 1, 2, 1, 2, 14993, 1,
                  0x50000, 15000, 8, 3},
        FrameCase{"HeightAtTheLimitAtDenominatorTwo", 1, 2, 1, 2, 1, 14993,
                  0x50000, 8, 15000, 3},
        // The same down: 15009 rows at vertical denominator 2.
        FrameCase{"HeightLimitAtDenominatorTwo", 1, 1, 1, 2, 20, 15000, 0x50000,
                  29, 30000, 4},
        // The product is kept to 32 bits: 2^31 x 108 wraps to 0, under the
        // limit. s = (2^-31 + 1) / 2, so g is just over 5.
        FrameCase{"LimitProductWrapsToZero", 1, 0x80000000u, 1, 1, 101, 50,
                  0x50000, 108, 57, 3},
        // An odd width at the same denominator leaves 2^31, over the limit.
        FrameCase{"LimitProductWrapsHigh", 1, 0x80000000u, 1, 1, 100, 50,
                  0x50000, 30000, 57, 3},
        // s = 10000: g = 100000, and the origin 50001 is kept to 16 bits.
        FrameCase{"OriginKeptToSixteenBits", 10000, 1, 10000, 1, 10, 10,
                  0x50000, 30000, 30000, -15535},
        // The origin comes from the one average factor in both directions.
        FrameCase{"RatiosDiffer", 1, 1, 1, 4, 40, 40, 0x140000, 67, 67, 13}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(AverageDownsampleFactor, NumeratorSignedDenominatorUnsigned) {
  struct Case {
    int32_t xNum;
    uint32_t xDen;
    int32_t yNum;
    uint32_t yDen;
    double expected;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1.0},
      {1, 2, 1, 4, 0.375},
      {-1, 2, 1, 2, 0.0},
      // A denominator with the top bit set is a large unsigned number.
      {1, 0x80000000u, 0, 1, 1.0 / 4294967296.0},
  };
  for (const Case& c : cases) {
    HostCallRecord call;
    std::memset(&call, 0, sizeof(call));
    call.downsampleXNumerator = c.xNum;
    call.downsampleXDenominator = c.xDen;
    call.downsampleYNumerator = c.yNum;
    call.downsampleYDenominator = c.yDen;
    EXPECT_EQ(AverageDownsampleFactor(&call), c.expected);
  }
}

}  // namespace
