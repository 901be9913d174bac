#include "shade/light_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

struct LightCase {
  double angle;
  double elevation;
  int32_t depth;
  int32_t lightX;
  int32_t lightY;
  int32_t normalZSquared;
  int32_t lightZTerm;
};

void PrintTo(const LightCase& c, std::ostream* os) {
  *os << "angle " << c.angle << ", elevation " << c.elevation << ", depth "
      << c.depth;
}

LightVector Compute(double angle, double elevation, int32_t depth) {
  LightVector light{};
  light.angle = angle;
  light.elevation = elevation;
  light.depth = depth;
  ComputeLightVector(&light);
  return light;
}

class LightConstantsTest : public testing::TestWithParam<LightCase> {};

TEST_P(LightConstantsTest, GivesTheFourConstants) {
  const LightCase& c = GetParam();
  const LightVector light = Compute(c.angle, c.elevation, c.depth);
  EXPECT_EQ(light.lightX, c.lightX);
  EXPECT_EQ(light.lightY, c.lightY);
  EXPECT_EQ(light.normalZSquared, c.normalZSquared);
  EXPECT_EQ(light.lightZTerm, c.lightZTerm);
  // The inputs are left as they were.
  EXPECT_EQ(light.angle, c.angle);
  EXPECT_EQ(light.elevation, c.elevation);
  EXPECT_EQ(light.depth, c.depth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LightConstantsTest,
    testing::Values(
        // cos 120 x ch is -110.8: truncated toward zero, not down.
        LightCase{120, 30, 5, -110, 191, 93636, 39152},
        LightCase{0, 30, 1, 221, 0, 2340900, 195763},
        LightCase{90, 30, 20, 0, 221, 5852, 9788},
        LightCase{180, 30, 2, -221, 0, 585225, 97881},
        LightCase{45.5, 30, 7, 155, 158, 47773, 27966},
        LightCase{-60, 30, 3, 110, -191, 260100, 65254},
        // The converted 90 degrees has a tiny positive cosine.
        LightCase{90, 30, 5, 0, 221, 93636, 39152},
        // -60 and 300 are one direction.
        LightCase{300, 30, 3, 110, -191, 260100, 65254},
        // Light straight above the image.
        LightCase{0, 90, 5, 0, 0, 93636, 78305},
        // Light in the image plane.
        LightCase{270, 0, 4, 0, -255, 146306, 0},
        // A negative depth turns the vertical term over, truncated toward 0.
        LightCase{0, 30, -1, 221, 0, 2340900, -195763},
        // Depth 0: no vertical terms, horizontal ones as for any depth.
        LightCase{120, 30, 0, -110, 191, 0, 0},
        LightCase{-60, 30, 0, 110, -191, 0, 0}, LightCase{0, 90, 0, 0, 0, 0, 0},
        LightCase{270, 0, 0, 0, -255, 0, 0}));

// At elevation 30 a flat surface's level lightZTerm / sqrt(normalZSquared)
// stays just under 128, so a flat window is neither highlight nor shadow
// beyond the first step.
TEST(LightVectorTest, FlatLevelAtElevation30StaysJustBelow128) {
  for (int32_t depth = 1; depth <= 20; ++depth) {
    const LightVector light = Compute(120, 30, depth);
    const double flatLevel =
        light.lightZTerm / std::sqrt(static_cast<double>(light.normalZSquared));
    EXPECT_GT(flatLevel, 127.9) << "depth " << depth;
    EXPECT_LT(flatLevel, 128.0) << "depth " << depth;
  }
}

}  // namespace
