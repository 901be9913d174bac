// The vectorised shading loop against the plain one, byte for byte: random
// height maps with flat areas short and long, ramps, small steps and the
// whole 16-bit range, every remainder of eight columns, several lights and
// depths, guard bytes around both planes and a height map no larger than the
// loop may read.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <vector>

#include "shade/light_vector.h"
#include "shade/shade_planes.h"

namespace {

constexpr int32_t kGuard = 24;   // guard bytes before and after each plane
constexpr uint8_t kMark = 0xA5;  // odd and not 255: never a shaded value
constexpr int32_t kPlaneSlack = 3;

enum class Terrain {
  kRandom,
  kFlatPatches,
  kLongFlats,
  kSmallSteps,
  kEdges,
  kFullRange
};

uint16_t HeightOf(Terrain terrain, int32_t x, int32_t y, std::mt19937* random) {
  std::uniform_int_distribution<int32_t> any(0, 65535);
  std::uniform_int_distribution<int32_t> percent(0, 99);
  switch (terrain) {
    case Terrain::kRandom:
      return static_cast<uint16_t>(any(*random) % 65281);
    case Terrain::kFlatPatches:
      // Mostly one value, with a few stray elements.
      return static_cast<uint16_t>(percent(*random) < 4
                                       ? any(*random) % 65281
                                       : 65280 * ((x / 11 + y / 3) & 1));
    case Terrain::kLongFlats:
      // One value over runs of many blocks, ended by a stray element in any
      // row and column.
      return static_cast<uint16_t>(
          any(*random) < 200 ? 20000 + percent(*random) + 1 : 20000);
    case Terrain::kSmallSteps:
      // Flat windows next to windows tilted by the least amounts.
      return static_cast<uint16_t>(
          30000 + (percent(*random) < 10 ? percent(*random) % 3 : 0));
    case Terrain::kEdges:
      // Soft edges like a blurred silhouette's.
      return static_cast<uint16_t>((x + 2 * y) % 40 < 20 ? 0
                                   : (x + 2 * y) % 40 < 30
                                       ? 6528 * ((x + 2 * y) % 10)
                                       : 65280);
    case Terrain::kFullRange:
      return static_cast<uint16_t>(percent(*random) < 50 ? 65535
                                                         : any(*random));
  }
  return 0;
}

struct Light {
  int32_t zTerm, x, y, zSquared;
};

Light LightFor(double angle, double elevation, int32_t depth) {
  LightVector v{};
  v.angle = angle;
  v.elevation = elevation;
  v.depth = depth;
  ComputeLightVector(&v);
  return {v.lightZTerm, v.lightX, v.lightY, v.normalZSquared};
}

// Mismatching bytes between the two loops on one rows x columns block, the
// height map with `pitch` elements a row, sized to the loop's reach.
int32_t Mismatches(Terrain terrain, int32_t rows, int32_t columns,
                   int32_t pitch, const Light& light, std::mt19937* random) {
  const size_t reach = static_cast<size_t>(rows + 1) * pitch + columns + 2;
  std::vector<uint16_t> heights(reach);
  for (size_t k = 0; k < reach; ++k) {
    heights[k] = HeightOf(terrain, static_cast<int32_t>(k % pitch),
                          static_cast<int32_t>(k / pitch), random);
  }
  const int32_t planePitch = columns + kPlaneSlack;
  const size_t planeSize = static_cast<size_t>(rows) * planePitch + 2 * kGuard;
  std::vector<uint8_t> plainHighlight(planeSize, kMark);
  std::vector<uint8_t> plainShadow(planeSize, kMark);
  std::vector<uint8_t> fastHighlight(planeSize, kMark);
  std::vector<uint8_t> fastShadow(planeSize, kMark);
  ShadePlanesPlain(heights.data(), plainHighlight.data() + kGuard,
                   plainShadow.data() + kGuard, rows, columns, 2 * pitch,
                   planePitch, light.zTerm, light.x, light.y, light.zSquared);
  ShadePlanes(heights.data(), fastHighlight.data() + kGuard,
              fastShadow.data() + kGuard, rows, columns, 2 * pitch, planePitch,
              light.zTerm, light.x, light.y, light.zSquared);
  int32_t mismatches = 0;
  for (size_t k = 0; k < planeSize; ++k) {
    mismatches += plainHighlight[k] != fastHighlight[k];
    mismatches += plainShadow[k] != fastShadow[k];
  }
  return mismatches;
}

const Terrain kTerrains[] = {Terrain::kRandom,    Terrain::kFlatPatches,
                             Terrain::kLongFlats, Terrain::kSmallSteps,
                             Terrain::kEdges,     Terrain::kFullRange};

TEST(ShadeKernelsCheck, MatchesThePlainLoopOnEveryWidth) {
  std::mt19937 random(7301);
  const Light light = LightFor(300.0, 30.0, 5);
  for (const Terrain terrain : kTerrains) {
    for (int32_t columns = 1; columns <= 41; ++columns) {
      // The job's pitch (columns + 1), so the last window wraps into the next
      // rows, and a wider one.
      for (const int32_t pitch : {columns + 1, columns + 7}) {
        EXPECT_EQ(Mismatches(terrain, 3, columns, pitch, light, &random), 0)
            << "terrain " << static_cast<int>(terrain) << ", columns "
            << columns << ", pitch " << pitch;
      }
    }
  }
}

TEST(ShadeKernelsCheck, MatchesThePlainLoopForEveryLight) {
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
        EXPECT_EQ(Mismatches(terrain, 5, columns, columns + 1, light, &random),
                  0)
            << "angle " << l.angle << ", elevation " << l.elevation
            << ", depth " << l.depth << ", terrain "
            << static_cast<int>(terrain) << ", columns " << columns;
      }
    }
  }
}

// Light constants beyond what ComputeLightVector gives: levels far above 255,
// negative levels, quotients beyond the 32-bit range (level INT_MIN: shadow
// 255) and a zero length take the same limits in both loops.
TEST(ShadeKernelsCheck, MatchesThePlainLoopOnExtremeConstants) {
  std::mt19937 random(7303);
  const Light lights[] = {
      {1 << 30, 255, 255, 1},     {1 << 30, 255, 255, 0},
      {-(1 << 30), -255, 255, 0}, {0, 0, 0, 0},
      {5000, -3000, 3000, 100},   {1, 1 << 20, -(1 << 20), 2340900}};
  for (const Light& light : lights) {
    for (const Terrain terrain : kTerrains) {
      EXPECT_EQ(Mismatches(terrain, 4, 37, 38, light, &random), 0)
          << "zTerm " << light.zTerm << ", terrain "
          << static_cast<int>(terrain);
    }
  }
}

// Flat windows beside sloped ones, at depth 0 (both vertical constants 0),
// where a flat window's norm would be 0: neither loop raises the invalid,
// division-by-zero or overflow flag, so neither traps under a host that
// unmasks those exceptions.
TEST(ShadeKernelsCheck, RaisesNoFloatingPointExceptionAtDepthZero) {
  const Light light = LightFor(120.0, 30.0, 0);
  ASSERT_EQ(light.zSquared, 0);
  ASSERT_EQ(light.zTerm, 0);
  const int32_t columns = 37;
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
    (plain ? ShadePlanesPlain : ShadePlanes)(
        heights.data(), highlight.data(), shadow.data(), 4, columns, 2 * pitch,
        columns, light.zTerm, light.x, light.y, light.zSquared);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0)
        << (plain ? "plain" : "optimised");
  }
}

}  // namespace
