// Each vectorised form of the shading loop, as the job installs it, against
// the plain one, byte for byte: random height maps with flat runs short and
// long, steps after long flat runs, ramps and the whole 16-bit range, every
// remainder of sixteen columns, one to three columns, tall and short blocks,
// lights of many angles, elevations, depths and both directions, constants
// beyond what the light gives, guard bytes around both planes and a height
// map no larger than the loop may read. A form this build or this processor
// lacks is skipped, saying so.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "shade/light_vector.h"
#include "shade/shade_planes.h"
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

using ShadeFunction = ShadePlanesForm;

std::string Describe(Terrain terrain, int32_t rows, int32_t columns,
                     int32_t pitch, const Light& light) {
  return "terrain " + std::to_string(static_cast<int>(terrain)) + ", " +
         std::to_string(rows) + " x " + std::to_string(columns) + ", pitch " +
         std::to_string(pitch) + ", light (" + std::to_string(light.zTerm) +
         ", " + std::to_string(light.x) + ", " + std::to_string(light.y) +
         ", " + std::to_string(light.zSquared) + ")";
}

// Mismatching bytes between the two loops on one rows x columns block, the
// height map with `pitch` elements a row, sized to the loop's reach.
// The height map is given, sized to the loop's reach: rows + 1 rows of
// `pitch` elements and columns + 2 more.
size_t MismatchesOn(ShadeFunction form, const std::vector<uint16_t>& heights,
                    int32_t rows, int32_t columns, int32_t pitch,
                    const Light& light) {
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

size_t Reach(int32_t rows, int32_t columns, int32_t pitch) {
  return static_cast<size_t>(rows + 1) * pitch + columns + 2;
}

size_t Mismatches(ShadeFunction form, Terrain terrain, int32_t rows,
                  int32_t columns, int32_t pitch, const Light& light,
                  std::mt19937* random) {
  const size_t reach = Reach(rows, columns, pitch);
  std::vector<uint16_t> heights(reach);
  for (size_t k = 0; k < reach; ++k) {
    heights[k] = HeightOf(terrain, static_cast<int32_t>(k % pitch),
                          static_cast<int32_t>(k / pitch), random);
  }
  return MismatchesOn(form, heights, rows, columns, pitch, light);
}

class ShadeKernelsCheck : public testing::TestWithParam<Form<ShadeFunction>> {};

TEST_P(ShadeKernelsCheck, MatchesThePlainLoopOnEveryWidth) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7301);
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
      // next rows, and wider ones.
      for (const int32_t pitch : {columns + 1, columns + 7, columns + 9}) {
        EXPECT_EQ(Mismatches(GetParam().function, terrain, 3, columns, pitch,
                             light, &random),
                  0u)
            << Describe(terrain, 3, columns, pitch, light);
      }
    }
  }
}

TEST_P(ShadeKernelsCheck, MatchesThePlainLoopForEveryLight) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7302);
  const struct {
    double angle, elevation;
    int32_t depth;
  } lights[] = {{120, 30, 5},  {0, 30, 1},   {90, 30, 20},  {180, 30, 2},
                {45.5, 30, 7}, {-60, 30, 3}, {300, 30, 0},  {0, 90, 5},
                {270, 0, 4},   {33, 30, -5}, {200, 60, 100}};
  for (const auto& l : lights) {
    const Light light = LightFor(l.angle, l.elevation, l.depth);
    for (const Terrain terrain : kTerrains) {
      for (const int32_t columns : {7, 8, 9, 16, 23, 64, 131}) {
        EXPECT_EQ(Mismatches(GetParam().function, terrain, 5, columns,
                             columns + 1, light, &random),
                  0u)
            << "angle " << l.angle << ", elevation " << l.elevation
            << ", depth " << l.depth << ", terrain "
            << static_cast<int>(terrain) << ", columns " << columns;
      }
    }
  }
}

// Steps after long flat runs: each row flat for three blocks of eight, then
// a step one or two columns wide (an edge that stays up, a bump that comes
// back down, or a short ripple) at every offset within a block, then flat
// again for three blocks and a second step. The step is in every row or in
// some rows only, by the least amounts and by large ones. The loop's
// bookkeeping of uniform blocks then meets a uniform, a sloped and a flat
// block in every order a blurred layer's height map gives.
enum class Step { kEdge, kBump, kRipple };

std::vector<uint16_t> SteppedTerrain(Step step, int32_t width, int32_t at,
                                     int32_t rise, int32_t rowsStepped,
                                     int32_t rows, int32_t columns,
                                     int32_t pitch) {
  const size_t reach = Reach(rows, columns, pitch);
  const uint16_t flat = 30000;
  std::vector<uint16_t> heights(reach, flat);
  for (size_t k = 0; k < reach; ++k) {
    const int32_t x = static_cast<int32_t>(k % pitch);
    const int32_t y = static_cast<int32_t>(k / pitch);
    // Rows stepped: all of them, or every rowsStepped-th one.
    if (y % rowsStepped != 0) {
      continue;
    }
    // The same step twice along the row, 40 columns apart.
    for (const int32_t first : {at, at + 40}) {
      const int32_t d = x - first;
      int32_t value = flat;
      switch (step) {
        case Step::kEdge:
          // Up over `width` columns, and down again 20 columns on.
          if (d >= 0 && d < 20) {
            value = flat + (d >= width - 1 ? rise : rise / 2);
          }
          break;
        case Step::kBump:
          if (d >= 0 && d < width) {
            value = flat + rise;
          }
          break;
        case Step::kRipple:
          // Columns alternating for a block, then flat: the tail of a
          // ripple the blur nearly smoothed away.
          if (d >= 0 && d < 8 + width) {
            value = flat + ((d & 1) == 0 ? rise : 0);
          }
          break;
      }
      if (value != flat) {
        heights[k] = static_cast<uint16_t>(value);
      }
    }
  }
  return heights;
}

TEST_P(ShadeKernelsCheck, MatchesThePlainLoopOnStepsAfterLongFlatRuns) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  const int32_t rows = 4;
  const int32_t columns = 24 + 16 + 40 + 24;
  const int32_t pitch = columns + 1;
  const Light lights[] = {LightFor(300.0, 30.0, 5), LightFor(120.0, 30.0, 1),
                          LightFor(45.5, 30.0, 20), LightFor(300.0, 30.0, 0)};
  for (const Light& light : lights) {
    for (const Step step : {Step::kEdge, Step::kBump, Step::kRipple}) {
      for (const int32_t width : {1, 2}) {
        // Every offset within a block, after three flat blocks.
        for (int32_t at = 24; at < 24 + 16; ++at) {
          for (const int32_t rise : {1, 2, 255, 6528, 35280}) {
            for (const int32_t rowsStepped : {1, 2, 3}) {
              const std::vector<uint16_t> heights = SteppedTerrain(
                  step, width, at, rise, rowsStepped, rows, columns, pitch);
              EXPECT_EQ(MismatchesOn(GetParam().function, heights, rows,
                                     columns, pitch, light),
                        0u)
                  << "step " << static_cast<int>(step) << ", width " << width
                  << ", at " << at << ", rise " << rise << ", every "
                  << rowsStepped << " rows, zTerm " << light.zTerm;
            }
          }
        }
      }
    }
  }
}

// Lights all round at several elevations and depths, each also turned round
// (the other direction), on every terrain.
TEST_P(ShadeKernelsCheck, MatchesThePlainLoopForLightsAllRound) {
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
TEST_P(ShadeKernelsCheck, MatchesThePlainLoopOnTallAndShortBlocks) {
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

// Light constants beyond what ComputeLightVector gives: levels far above 255,
// negative levels, quotients beyond the 32-bit range (level INT_MIN: shadow
// 255), a zero or negative length take the same limits in both loops.
TEST_P(ShadeKernelsCheck, MatchesThePlainLoopOnExtremeConstants) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7303);
  const Light lights[] = {
      {1 << 30, 255, 255, 1},     {1 << 30, 255, 255, 0},
      {-(1 << 30), -255, 255, 0}, {0, 0, 0, 0},
      {5000, -3000, 3000, 100},   {1, 1 << 20, -(1 << 20), 2340900},
      {300, 200, -100, -50},      {0, 255, 0, 0}};
  for (const Light& light : lights) {
    for (const Terrain terrain : kTerrains) {
      for (const int32_t columns : {37, 53}) {
        EXPECT_EQ(Mismatches(GetParam().function, terrain, 4, columns,
                             columns + 1, light, &random),
                  0u)
            << Describe(terrain, 4, columns, columns + 1, light);
      }
    }
  }
}

// Flat windows beside sloped ones, at depth 0 (both vertical constants 0),
// where a flat window's norm would be 0: neither loop raises the invalid,
// division-by-zero or overflow flag, so neither traps under a host that
// unmasks those exceptions.
TEST_P(ShadeKernelsCheck, RaisesNoFloatingPointExceptionAtDepthZero) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  const Light light = LightFor(120.0, 30.0, 0);
  ASSERT_EQ(light.zSquared, 0);
  ASSERT_EQ(light.zTerm, 0);
  for (const int32_t columns : {37, 53}) {
    const int32_t pitch = columns + 1;
    std::vector<uint16_t> heights(static_cast<size_t>(5) * pitch + columns + 2,
                                  30000);
    // A step every few columns: most windows flat, some pairs mixed.
    for (size_t k = 0; k < heights.size(); k += 7) {
      heights[k] = 31000;
    }
    std::vector<uint8_t> highlight(static_cast<size_t>(4) * columns);
    std::vector<uint8_t> shadow(highlight.size());
    for (const bool plain : {true, false}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      (plain ? ShadePlanesPlain : GetParam().function)(
          heights.data(), highlight.data(), shadow.data(), 4, columns,
          2 * pitch, columns, light.zTerm, light.x, light.y, light.zSquared);
      EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0)
          << (plain ? "plain" : GetParam().name) << ", columns " << columns;
    }
  }
}

// Nothing to do writes nothing.
TEST_P(ShadeKernelsCheck, EmptyBlocksWriteNothing) {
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

INSTANTIATE_TEST_SUITE_P(Forms, ShadeKernelsCheck,
                         testing::ValuesIn(ShadeForms()),
                         kernel_check::FormName<ShadeFunction>);

}  // namespace
