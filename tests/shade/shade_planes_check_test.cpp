// Each vectorised shading loop against the plain one, byte for byte: random
// height maps with flat runs short and long, steps, ramps and the whole 16-bit
// range, every remainder of sixteen columns, one to three columns, tall and
// short blocks, lights of many angles, elevations, depths and both
// directions, constants beyond what the light gives, guard bytes around
// both planes and a height map no larger than the loop may read. A form this
// build or this processor lacks is skipped, saying so.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shade/light_vector.h"
#include "shade/shade_planes.h"
#include "shade/shade_planes_avx2.h"
#include "tests/shade/shade_check_inputs.h"
#include "tests/support/kernel_check.h"

namespace {

using kernel_check::Form;
using kernel_check::GuardedBuffer;
using shade_check::HeightOf;
using shade_check::kTerrains;
using shade_check::Light;
using shade_check::LightFor;
using shade_check::ShadeForms;
using shade_check::Terrain;

constexpr uint8_t kMark = 0xA5;  // odd and not 255: never a shaded value
constexpr int32_t kPlaneSlack = 5;

class ShadePlanesCheck : public testing::TestWithParam<Form<ShadePlanesForm>> {
};

std::string Describe(Terrain terrain, int32_t rows, int32_t columns,
                     int32_t pitch, const Light& light) {
  return "terrain " + std::to_string(static_cast<int>(terrain)) + ", " +
         std::to_string(rows) + " x " + std::to_string(columns) + ", pitch " +
         std::to_string(pitch) + ", light (" + std::to_string(light.zTerm) +
         ", " + std::to_string(light.x) + ", " + std::to_string(light.y) +
         ", " + std::to_string(light.zSquared) + ")";
}

// Mismatching bytes between the two loops on one rows x columns block, the
// height map with `pitch` elements a row and no element past the reach.
size_t Mismatches(ShadePlanesForm form, Terrain terrain, int32_t rows,
                  int32_t columns, int32_t pitch, const Light& light,
                  std::mt19937* random) {
  const size_t reach = static_cast<size_t>(rows + 1) * pitch + columns + 2;
  std::vector<uint16_t> heights(reach);
  for (size_t k = 0; k < reach; ++k) {
    heights[k] = HeightOf(terrain, static_cast<int32_t>(k % pitch),
                          static_cast<int32_t>(k / pitch), random);
  }
  const int32_t planePitch = columns + kPlaneSlack;
  const size_t planeSize = static_cast<size_t>(rows) * planePitch;
  GuardedBuffer<uint8_t> plainHighlight(planeSize, kMark);
  GuardedBuffer<uint8_t> plainShadow(planeSize, kMark);
  GuardedBuffer<uint8_t> fastHighlight(planeSize, kMark);
  GuardedBuffer<uint8_t> fastShadow(planeSize, kMark);
  ShadePlanesPlain(heights.data(), plainHighlight.data(), plainShadow.data(),
                   rows, columns, 2 * pitch, planePitch, light.zTerm, light.x,
                   light.y, light.zSquared);
  form(heights.data(), fastHighlight.data(), fastShadow.data(), rows, columns,
       2 * pitch, planePitch, light.zTerm, light.x, light.y, light.zSquared);
  return plainHighlight.Mismatches(fastHighlight) +
         plainShadow.Mismatches(fastShadow) + fastHighlight.SpoiltGuards() +
         fastShadow.SpoiltGuards();
}

TEST_P(ShadePlanesCheck, MatchesThePlainLoopOnEveryWidth) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8301);
  const Light light = LightFor(300.0, 30.0, 5);
  std::vector<int32_t> widths;
  for (int32_t columns = 1; columns <= 50; ++columns) {
    widths.push_back(columns);
  }
  for (const int32_t columns : {63, 64, 65, 255, 256, 257, 1931}) {
    widths.push_back(columns);
  }
  for (const Terrain terrain : kTerrains) {
    for (const int32_t columns : widths) {
      // The job's pitch (columns + 1), so the last window wraps into the
      // next rows, and a wider one.
      for (const int32_t pitch : {columns + 1, columns + 9}) {
        EXPECT_EQ(Mismatches(GetParam().function, terrain, 3, columns, pitch,
                             light, &random),
                  0u)
            << Describe(terrain, 3, columns, pitch, light);
      }
    }
  }
}

// Lights all round at several elevations and depths, each also turned round
// (the other direction), on every terrain.
TEST_P(ShadePlanesCheck, MatchesThePlainLoopForManyLights) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8302);
  const double elevations[] = {0.0, 15.0, 30.0, 60.0, 90.0};
  const int32_t depths[] = {0, 1, 2, 5, 13, 20, 100, -5};
  int32_t index = 0;
  for (double angle = -180.0; angle < 360.0; angle += 22.5) {
    for (const double turn : {0.0, 180.0}) {
      const double elevation = elevations[index % 5];
      const int32_t depth = depths[index % 8];
      ++index;
      const Light light =
          LightFor(angle + turn + 0.25 * index, elevation, depth);
      for (const Terrain terrain : kTerrains) {
        const int32_t columns = 16 + index % 37;
        EXPECT_EQ(Mismatches(GetParam().function, terrain, 4, columns,
                             columns + 1, light, &random),
                  0u)
            << Describe(terrain, 4, columns, columns + 1, light);
      }
    }
  }
}

// Tall and short blocks, and the narrowest.
TEST_P(ShadePlanesCheck, MatchesThePlainLoopOnTallAndShortBlocks) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8303);
  const Light light = LightFor(120.0, 30.0, 3);
  const struct {
    int32_t rows, columns;
  } blocks[] = {{400, 1}, {300, 2}, {300, 3}, {200, 17}, {1, 600},
                {2, 333}, {1, 16},  {1, 15},  {150, 48}};
  for (const Terrain terrain : kTerrains) {
    for (const auto& b : blocks) {
      EXPECT_EQ(Mismatches(GetParam().function, terrain, b.rows, b.columns,
                           b.columns + 1, light, &random),
                0u)
          << Describe(terrain, b.rows, b.columns, b.columns + 1, light);
    }
  }
}

// Constants beyond what the light gives: levels far above 255, negative
// levels, quotients beyond the 32-bit range, a zero or negative length.
TEST_P(ShadePlanesCheck, MatchesThePlainLoopOnExtremeConstants) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8304);
  const Light lights[] = {
      {1 << 30, 255, 255, 1},     {1 << 30, 255, 255, 0},
      {-(1 << 30), -255, 255, 0}, {0, 0, 0, 0},
      {5000, -3000, 3000, 100},   {1, 1 << 20, -(1 << 20), 2340900},
      {300, 200, -100, -50},      {0, 255, 0, 0}};
  for (const Light& light : lights) {
    for (const Terrain terrain : kTerrains) {
      EXPECT_EQ(
          Mismatches(GetParam().function, terrain, 4, 53, 54, light, &random),
          0u)
          << Describe(terrain, 4, 53, 54, light);
    }
  }
}

// Flat windows beside sloped ones at depth 0, where a flat window's norm
// would be 0: the AVX2 loop raises none of the invalid, division-by-zero
// and overflow flags, as the plain loop raises none.
TEST_P(ShadePlanesCheck, RaisesNoFloatingPointExceptionAtDepthZero) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  const Light light = LightFor(120.0, 30.0, 0);
  ASSERT_EQ(light.zSquared, 0);
  ASSERT_EQ(light.zTerm, 0);
  const int32_t columns = 53;
  const int32_t pitch = columns + 1;
  std::vector<uint16_t> heights(static_cast<size_t>(5) * pitch + columns + 2,
                                30000);
  for (size_t k = 0; k < heights.size(); k += 7) {
    heights[k] = 31000;
  }
  std::vector<uint8_t> highlight(static_cast<size_t>(4) * columns);
  std::vector<uint8_t> shadow(highlight.size());
  std::feclearexcept(FE_ALL_EXCEPT);
  GetParam().function(heights.data(), highlight.data(), shadow.data(), 4,
                      columns, 2 * pitch, columns, light.zTerm, light.x,
                      light.y, light.zSquared);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
}

// Nothing to do writes nothing.
TEST_P(ShadePlanesCheck, EmptyBlocksWriteNothing) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  const std::vector<uint16_t> heights(200, 1234);
  std::vector<uint8_t> highlight(64, kMark);
  std::vector<uint8_t> shadow(64, kMark);
  const Light light = LightFor(120.0, 30.0, 5);
  for (const auto& [rows, columns] : {std::pair{0, 20}, std::pair{3, 0},
                                      std::pair{-1, 20}, std::pair{2, -5}}) {
    GetParam().function(heights.data(), highlight.data(), shadow.data(), rows,
                        columns, 42, 21, light.zTerm, light.x, light.y,
                        light.zSquared);
  }
  EXPECT_EQ(highlight, std::vector<uint8_t>(64, kMark));
  EXPECT_EQ(shadow, std::vector<uint8_t>(64, kMark));
}

INSTANTIATE_TEST_SUITE_P(Forms, ShadePlanesCheck,
                         testing::ValuesIn(ShadeForms()),
                         kernel_check::FormName<ShadePlanesForm>);

}  // namespace
