// The vectorised shading levels (the single-precision estimate and the
// double steps it falls back to, one body for every width, here in 128-bit
// lanes) against the plain loop's window, byte for byte,
// over dense and sparse sweeps of the slope sums for many lights.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shade/light_vector.h"
#include "shade/shade_window.h"

#if defined(__SSE2__)

#include "shade/shade_lanes_128.h"
#include "shade/shade_planes_body.h"

namespace {

struct Light {
  int32_t zTerm, x, y, zSquared;
};

Light LightFor(double angle, int32_t depth) {
  LightVector v{};
  v.angle = angle;
  v.elevation = 30.0;
  v.depth = depth;
  ComputeLightVector(&v);
  return {v.lightZTerm, v.lightX, v.lightY, v.normalZSquared};
}

// A window whose slope sums are gx and gy (|gx|, |gy| <= 65535): the plain
// loop's two bytes for it.
void PlainBytes(int32_t gx, int32_t gy, const ShadeConstants& constants,
                uint8_t* highlight, uint8_t* shadow) {
  const uint16_t top[3] = {0, static_cast<uint16_t>(gy < 0 ? -gy : 0), 0};
  const uint16_t middle[3] = {static_cast<uint16_t>(gx > 0 ? gx : 0), 0,
                              static_cast<uint16_t>(gx < 0 ? -gx : 0)};
  const uint16_t bottom[3] = {0, static_cast<uint16_t>(gy > 0 ? gy : 0), 0};
  ShadeWindow(top, middle, bottom, constants, highlight, shadow);
}

struct Tally {
  int64_t mismatches = 0;
  int64_t estimated = 0;  // quads settled by the estimate
  int64_t exact = 0;      // quads that took the double steps
};

// Four windows through Levels, limited and turned into bytes as the
// loop does, against the plain window's bytes.
void CheckQuad(const int32_t (&gx)[4], const int32_t (&gy)[4],
               const Light& light, Tally* tally) {
  const ShadeConstants constants = {
      static_cast<double>(light.zTerm), static_cast<double>(light.x),
      static_cast<double>(light.y), static_cast<double>(light.zSquared)};
  const Lights<Lanes128> lanes = LightsOf<Lanes128>(constants);
  const ShadeEstimateScalars scalars = PrepareShadeEstimateScalars(
      light.zTerm, light.x, light.y, light.zSquared);
  const Estimate<Lanes128> estimate = EstimateOf<Lanes128>(scalars);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gx));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gy));
  const __m128i flat = _mm_cmpeq_epi32(_mm_or_si128(x, y), _mm_setzero_si128());
  bool exact = false;
  alignas(16) int32_t levels[4];
  _mm_store_si128(
      reinterpret_cast<__m128i*>(levels),
      scalars.flatSettles
          ? Levels<Lanes128, true>(x, y, flat, lanes, estimate, &exact)
          : Levels<Lanes128, false>(x, y, flat, lanes, estimate, &exact));
  ++(exact ? tally->exact : tally->estimated);
  for (int32_t lane = 0; lane < 4; ++lane) {
    if (gx[lane] == 0 && gy[lane] == 0) {
      continue;  // cleared by the loop whatever its level
    }
    const int32_t level =
        levels[lane] < 0 ? 0 : (levels[lane] > 255 ? 255 : levels[lane]);
    uint8_t highlight = 0;
    uint8_t shadow = 0;
    PlainBytes(gx[lane], gy[lane], constants, &highlight, &shadow);
    tally->mismatches += highlight != ClampToByte(2 * level - 254);
    tally->mismatches += shadow != ClampToByte(2 * (128 - level));
  }
}

// Every (gx, gy) of the square |g| <= half in steps of `step`, four lanes
// at a time, the lanes' order varied so that flat and sloped lanes mix.
Tally Sweep(const Light& light, int32_t half, int32_t step) {
  Tally tally;
  int32_t gx[4];
  int32_t gy[4];
  int32_t lane = 0;
  for (int32_t y = -half; y <= half; y += step) {
    for (int32_t x = -half; x <= half; x += step) {
      gx[lane] = x;
      gy[lane] = y;
      if (++lane == 4) {
        CheckQuad(gx, gy, light, &tally);
        lane = 0;
      }
    }
  }
  return tally;
}

// The job's lights (elevation 30, depths 1 to 20 and 0) over small slopes,
// where most sloped windows of a blurred layer lie, and over the whole
// range. The dense sweeps pass close to many whole-number levels, so the
// double steps are taken too.
TEST(ShadeLevelsCheck, MatchThePlainWindowForTheJobsLights) {
  int64_t exactQuads = 0;
  for (const int32_t depth : {0, 1, 2, 5, 10, 20}) {
    for (const double angle : {0.0, 45.5, 120.0, 200.0, 300.0}) {
      const Light light = LightFor(angle, depth);
      const Tally dense = Sweep(light, 300, 1);
      const Tally sparse = Sweep(light, 65535, 509);
      EXPECT_EQ(dense.mismatches + sparse.mismatches, 0)
          << "angle " << angle << ", depth " << depth;
      EXPECT_GT(dense.estimated, 0) << "angle " << angle << ", depth " << depth;
      // Depth 0 has no vertical term: its flat windows divide by no length.
      EXPECT_EQ(PrepareShadeEstimateScalars(light.zTerm, light.x, light.y,
                                            light.zSquared)
                    .flatSettles,
                depth != 0)
          << "angle " << angle << ", depth " << depth;
      exactQuads += dense.exact;
    }
  }
  EXPECT_GT(exactQuads, 0);
}

// Lights whose flat window lies right on a whole level: 256 x 200 /
// sqrt(65536 x 4) is 100, and 256 x 3 / sqrt(65536 x 9) is 1. Their flat
// lanes cannot settle themselves, so they are taken as settled by the mask,
// and the sloped lanes beside them still take the estimate.
TEST(ShadeLevelsCheck, MatchThePlainWindowWhereAFlatWindowIsAWholeLevel) {
  const Light lights[] = {{200, 221, -128, 4}, {3, -90, 240, 9}};
  for (const Light& light : lights) {
    const ShadeEstimateScalars estimate = PrepareShadeEstimateScalars(
        light.zTerm, light.x, light.y, light.zSquared);
    ASSERT_TRUE(estimate.usable) << "zTerm " << light.zTerm;
    EXPECT_FALSE(estimate.flatSettles) << "zTerm " << light.zTerm;
    const Tally tally = Sweep(light, 300, 1);
    EXPECT_EQ(tally.mismatches, 0) << "zTerm " << light.zTerm;
    EXPECT_GT(tally.estimated, 0) << "zTerm " << light.zTerm;
  }
}

// Constants the estimate cannot bound (a negative zSquared, huge light
// components or a huge zTerm) take the double steps for every window.
TEST(ShadeLevelsCheck, TakeTheDoubleStepsWhereTheEstimateHasNoBound) {
  const Light lights[] = {{1 << 30, 255, 255, 1},
                          {5000, -3000, 3000, -100},
                          {1, 1 << 20, -(1 << 20), 2340900},
                          {39152, -110, 191, 0}};
  for (const Light& light : lights) {
    const Tally tally = Sweep(light, 2000, 7);
    EXPECT_EQ(tally.mismatches, 0) << "zTerm " << light.zTerm;
    EXPECT_EQ(tally.estimated, 0) << "zTerm " << light.zTerm;
  }
}

}  // namespace

#else

TEST(ShadeLevelsCheck, NeedSse2) { GTEST_SKIP() << "built without SSE2"; }

#endif
