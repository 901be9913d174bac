/*
 * Pins down what ShadePlanes writes into the highlight and shadow planes, by fixed windows, by
 * chosen light constants and by random height maps set against a plain reference in doubles. The
 * window table goes through ShadeHeightMap, from angle and depth to bytes; the level table and the
 * random maps call ShadePlanes directly. The remaining tests cover reach: which height elements
 * the last window takes, and that bytes outside the block keep their guard value. Height maps are
 * sized to the last element a window needs, and their pitch is counted in elements here but passed
 * on in bytes.
 */
#include "shade/shade_planes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "shade/light_vector.h"
#include "shade/shade_height_map.h"

namespace {

// Three of these against zeros make a slope of 3 x 65280 / 256 = 765.
constexpr uint16_t F = 65280;     // 256 x full alpha
constexpr uint8_t kGuard = 0xA5;  // odd and not 255: never a shaded value

// The fields stand in the order ShadePlanes takes them. All four have one type, so an initialiser
// with two of them swapped still compiles.
struct Light {
  int32_t lightZTerm;
  int32_t lightX;
  int32_t lightY;
  int32_t normalZSquared;
};

// The random tests hand these constants to both the loop and the reference, so they compare the
// shading alone; the window table is what ties angles and depths to expected bytes.
Light LightFor(double angle, double elevation, int32_t depth) {
  LightVector v{};
  v.angle = angle;
  v.elevation = elevation;
  v.depth = depth;
  ComputeLightVector(&v);
  return {v.lightZTerm, v.lightX, v.lightY, v.normalZSquared};
}

// Takes 64 bits and narrows only after both comparisons, so a level beyond the 32-bit range
// saturates instead of wrapping.
int32_t Clamp(int64_t v) { return v >= 255 ? 255 : (v <= 0 ? 0 : int32_t(v)); }

struct Shade {
  int32_t highlight;
  int32_t shadow;
};

// One plane element straight from the definition: window rows i..i+2 and
// columns j..j+2, each element at (i + u) x pitch + (j + v).
Shade ReferenceShade(const uint16_t* map, int32_t pitch, int32_t i, int32_t j,
                     const Light& light) {
  auto w = [&](int32_t u, int32_t v) -> int32_t {
    return map[(i + u) * pitch + (j + v)];
  };
  // Left column minus right column, positive where the left is higher. A sum of three elements is
  // at most 196605, so 32 bits hold it.
  const int32_t gx =
      (w(0, 0) + w(1, 0) + w(2, 0)) - (w(0, 2) + w(1, 2) + w(2, 2));
  // Last row minus first row, so the sign runs opposite to gx: positive where the far side of the
  // window is higher.
  const int32_t gy =
      (w(2, 0) + w(2, 1) + w(2, 2)) - (w(0, 0) + w(0, 1) + w(0, 2));
  // This has to come before the light is looked at: a flat window is 0 in both planes even when
  // lightZTerm is 0 or less, which the next test would turn into full shadow. It also keeps the
  // norm from being 0 when normalZSquared is 0.
  if (gx == 0 && gy == 0) {
    return {0, 0};
  }
  const double fx = gx / 256.0;
  const double fy = gy / 256.0;
  const double dot = (fy * light.lightY + fx * light.lightX) + light.lightZTerm;
  if (dot <= 0.0) {
    return {0, 255};
  }
  const double n = std::sqrt((fy * fy + fx * fx) + light.normalZSquared);
  // dot is positive here, so the cast rounds down: 1.5 becomes level 1.
  const int64_t s = static_cast<int64_t>(dot / n);
  // Levels 127 and 128 are the turning point: 127 gives highlight 0 and shadow 2, 128 gives
  // highlight 2 and shadow 0. So one of the two is 0 at every level, and values are even unless
  // clamped: level 0 would give shadow 256 and becomes 255.
  return {Clamp(2 * s - 254), Clamp(2 * (128 - s))};
}

// Planes with kGuard bytes before, between and after the rows x columns block.
struct Planes {
  static constexpr int32_t kMargin = 16;
  int32_t rows;
  int32_t columns;
  int32_t pitch;
  std::vector<uint8_t> highlight;
  std::vector<uint8_t> shadow;

  // Size() reads rows, columns and pitch while the vectors are being built, so those three must
  // stay declared ahead of the vectors.
  Planes(int32_t r, int32_t c, int32_t p)
      : rows(r),
        columns(c),
        pitch(p),
        highlight(Size(), kGuard),
        shadow(Size(), kGuard) {}
  // The last row ends after its columns, not after a full pitch, so the closing guard starts right
  // behind the last element. 2 x 3 at pitch 5 takes 5 + 3 = 8 bytes plus 32 of margin.
  size_t Size() const {
    const int32_t block =
        rows > 0 && columns > 0 ? (rows - 1) * pitch + columns : 0;
    return size_t(2 * kMargin + block);
  }
  uint8_t* HighlightOrigin() { return highlight.data() + kMargin; }
  uint8_t* ShadowOrigin() { return shadow.data() + kMargin; }
  bool InBlock(size_t index) const {
    const int64_t k = int64_t(index) - kMargin;
    // Negative offsets must go first: division truncates towards zero, so -1 would otherwise count
    // as row 0 with a remainder below columns.
    if (k < 0 || rows <= 0 || columns <= 0) return false;
    return k / pitch < rows && k % pitch < columns;
  }
  Shade At(int32_t i, int32_t j) const {
    const size_t k = size_t(kMargin + i * pitch + j);
    return {highlight[k], shadow[k]};
  }
};

// Exactly as many height-map elements as the windows reach.
size_t HeightMapSize(int32_t rows, int32_t columns, int32_t pitch) {
  // The last window starts at (rows - 1) x pitch + columns - 1 and ends two rows and two columns
  // further on; the count is one more than that index. 1 x 1 at pitch 3 gives 6 + 1 + 2 = 9.
  return size_t((rows + 1) * pitch + columns + 2);
}

void ShadeMap(const std::vector<uint16_t>& map, int32_t heightPitch,
              Planes* planes, const Light& light) {
  // The height pitch is doubled because ShadePlanes steps the 16-bit map in bytes; the plane pitch
  // is already in bytes.
  ShadePlanes(map.data(), planes->HighlightOrigin(), planes->ShadowOrigin(),
              planes->rows, planes->columns, 2 * heightPitch, planes->pitch,
              light.lightZTerm, light.lightX, light.lightY,
              light.normalZSquared);
}

// A failed ASSERT leaves only this function, so the calling test carries on after it.
void ExpectGuardsUntouched(const Planes& planes) {
  for (size_t k = 0; k < planes.highlight.size(); ++k) {
    if (!planes.InBlock(k)) {
      ASSERT_EQ(planes.highlight[k], kGuard) << "highlight byte " << k;
      ASSERT_EQ(planes.shadow[k], kGuard) << "shadow byte " << k;
    }
  }
}

// Names the instances of a table after their name field.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  // GoogleTest builds the test name from this, so names within a table must be unique and hold
  // only letters, digits and underscores.
  return param.param.name;
}

// ---------------------------------------------------------------------------
// Single windows through ShadeHeightMap, at elevation 30.

struct WindowCase {
  const char* name;
  double angle;
  int32_t depth;
  std::array<uint16_t, 9> window;  // row by row
  // Shadow comes before highlight here and in LevelCase, the reverse of Shade.
  int32_t shadow;
  int32_t highlight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowCase.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class SingleWindowTest : public testing::TestWithParam<WindowCase> {};

Shade ShadeOneWindow(const std::array<uint16_t, 9>& window, double angle,
                     int32_t depth) {
  // Pitch 3: the nine elements are all that one window reaches.
  const std::vector<uint16_t> map(window.begin(), window.end());
  // Starting from the guard value makes an output that was never written fail, as no expected
  // value is 0xA5.
  uint8_t highlight = kGuard;
  uint8_t shadow = kGuard;
  EXPECT_EQ(ShadeHeightMap(angle, 30.0, depth, map.data(), &highlight, &shadow,
                           1, 1, 6, 1),
            kHostOk);
  return {highlight, shadow};
}

TEST_P(SingleWindowTest, ShadesAsExpectedWhateverTheCentre) {
  const WindowCase& c = GetParam();
  const Shade got = ShadeOneWindow(c.window, c.angle, c.depth);
  EXPECT_EQ(got.shadow, c.shadow);
  EXPECT_EQ(got.highlight, c.highlight);

  // Element 4 is the middle one, which neither slope sum includes, so even the ends of the 16-bit
  // range must leave the result as it was.
  for (const uint16_t centre : {uint16_t{0}, uint16_t{1}, F, uint16_t{65535}}) {
    std::array<uint16_t, 9> changed = c.window;
    changed[4] = centre;
    const Shade again = ShadeOneWindow(changed, c.angle, c.depth);
    EXPECT_EQ(again.shadow, c.shadow) << "centre " << centre;
    EXPECT_EQ(again.highlight, c.highlight) << "centre " << centre;
  }
}

// Slope (0, 765): only the gy sum is unbalanced.
constexpr std::array<uint16_t, 9> kLastRowF = {0, 0, 0, 0, 0, 0, F, F, F};
// Slope (-765, 0): the raised column is the one gx subtracts.
constexpr std::array<uint16_t, 9> kLastColumnF = {0, 0, F, 0, 0, F, 0, 0, F};

// A level can be read back from each row: highlight 250 means level 252, shadow 162 means level
// 47. LeastTilt has gx = 1 and gy = -1, the step next to flat, and already gives shadow 2 (level
// 127) where a flat window gives 0. The highlight does not move one way with depth: for kLastRowF
// at angle 120 it is 144, 196, 194, 170 and 150 at depths 1, 2, 5, 10 and 20.
INSTANTIATE_TEST_SUITE_P(
    Windows, SingleWindowTest,
    testing::Values(
        WindowCase{"AllEqualF", 120, 5, {F, F, F, F, F, F, F, F, F}, 0, 0},
        WindowCase{"AllEqual777",
                   120,
                   5,
                   {777, 777, 777, 777, 777, 777, 777, 777, 777},
                   0,
                   0},
        WindowCase{"LeastTilt", 120, 5, {1, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0},
        WindowCase{"LastRowF", 120, 5, kLastRowF, 0, 194},
        WindowCase{"FirstRowF", 120, 5, {F, F, F, 0, 0, 0, 0, 0, 0}, 255, 0},
        WindowCase{"LastColumnF", 120, 5, kLastColumnF, 0, 44},
        WindowCase{"FirstColumnF", 120, 5, {F, 0, 0, F, 0, 0, F, 0, 0}, 255, 0},
        WindowCase{
            "BottomRightCorner", 120, 5, {0, 0, 0, 0, 0, F, 0, F, F}, 0, 236},
        WindowCase{
            "BottomRight256", 120, 5, {0, 0, 0, 0, 0, 0, 0, 0, 256}, 0, 2},
        WindowCase{"LastRowFAngle90", 90, 5, kLastRowF, 0, 250},
        WindowCase{"LastRowFAngle0", 0, 5, kLastRowF, 162, 0},
        WindowCase{"LastRowFAngle270", 270, 5, kLastRowF, 255, 0},
        WindowCase{"LastRowFDepth1", 120, 1, kLastRowF, 0, 144},
        WindowCase{"LastRowFDepth2", 120, 2, kLastRowF, 0, 196},
        WindowCase{"LastRowFDepth10", 120, 10, kLastRowF, 0, 170},
        WindowCase{"LastRowFDepth20", 120, 20, kLastRowF, 0, 150},
        WindowCase{"LastColumnFAngle180", 180, 5, kLastColumnF, 0, 250}),
    CaseName<WindowCase>);

// ---------------------------------------------------------------------------
// Level to planes. The window's only non-zero element is the middle row's
// first, 256 x fx, so the slope is (fx, 0); with lightX = lightY =
// normalZSquared = 0 the level is lightZTerm / fx truncated.

struct LevelCase {
  const char* name;
  uint16_t slope;  // 256 x fx
  Light light;
  int32_t shadow;
  int32_t highlight;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTest, MapsLevelToPlanes) {
  const LevelCase& c = GetParam();
  std::vector<uint16_t> map(HeightMapSize(1, 1, 3), 0);
  // Row 1, column 0 at pitch 3: it counts in gx with a plus sign and in neither sum of gy.
  map[3] = c.slope;
  uint8_t highlight = kGuard;
  uint8_t shadow = kGuard;
  ShadePlanes(map.data(), &highlight, &shadow, 1, 1, 6, 1, c.light.lightZTerm,
              c.light.lightX, c.light.lightY, c.light.normalZSquared);
  EXPECT_EQ(shadow, c.shadow);
  EXPECT_EQ(highlight, c.highlight);
}

// DotZero and Level0 give the same bytes by different branches: the first stops at dot <= 0, the
// second has 1 / 2 truncated to level 0 and its shadow of 256 clamped. In Level1Point5, 3 / 2
// truncates to 1, so the shadow is 2 x 127 = 254. Level255 is the first highlight to be clamped,
// from 256.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelTest,
    testing::Values(
        LevelCase{"DotZero", 256, {0, 0, 0, 0}, 255, 0},
        LevelCase{"DotNegative", 256, {-5, 0, 0, 0}, 255, 0},
        LevelCase{"Level0", 512, {1, 0, 0, 0}, 255, 0},
        LevelCase{"Level1", 256, {1, 0, 0, 0}, 254, 0},
        LevelCase{"Level1Point5", 512, {3, 0, 0, 0}, 254, 0},
        LevelCase{"Level64", 256, {64, 0, 0, 0}, 128, 0},
        LevelCase{"Level127", 256, {127, 0, 0, 0}, 2, 0},
        LevelCase{"Level128", 256, {128, 0, 0, 0}, 0, 2},
        // dot = fx x lightX, norm = fx.
        LevelCase{"Level200FromLightX", 256, {0, 200, 0, 0}, 0, 146},
        LevelCase{"Level254", 256, {254, 0, 0, 0}, 0, 254},
        LevelCase{"Level255", 256, {255, 0, 0, 0}, 0, 255},
        LevelCase{"Level256", 256, {256, 0, 0, 0}, 0, 255},
        LevelCase{"Level100000", 256, {100000, 0, 0, 0}, 0, 255},
        // sqrt(1 + 3) = 2: the vertical term enters the norm.
        LevelCase{"Level100WithNormalZ", 256, {200, 0, 0, 3}, 56, 0}),
    CaseName<LevelCase>);

// ---------------------------------------------------------------------------
// Random height maps against the reference.

struct RandomCase {
  double angle;
  double elevation;
  int32_t depth;
};

// The random test casts trial % 3 to this type, so a new kind needs that 3 changed as well.
enum class MapKind { kUniform, kFewLevels, kGentle };

std::vector<uint16_t> RandomMap(size_t size, MapKind kind, std::mt19937* rng) {
  std::vector<uint16_t> map(size);
  std::uniform_int_distribution<int32_t> any(0, 65535);
  std::uniform_int_distribution<int32_t> pick(0, 9);
  std::uniform_int_distribution<int32_t> small(-40, 40);
  for (uint16_t& e : map) {
    switch (kind) {
      case MapKind::kUniform:
        e = uint16_t(any(*rng));
        break;
      case MapKind::kFewLevels: {
        // Mostly one level, so many windows are exactly flat.
        const int32_t p = pick(*rng);
        // The eight elements that count are all 25600 with probability 0.8 to the eighth, so about
        // one window in six is flat by this alone.
        e = p < 8 ? 256 * 100 : (p == 8 ? 0 : F);
        break;
      }
      case MapKind::kGentle:
        // Near-flat slopes put levels around 127 and 128.
        e = uint16_t(30000 + small(*rng));
        break;
    }
  }
  return map;
}

class RandomMapTest : public testing::TestWithParam<RandomCase> {};

TEST_P(RandomMapTest, MatchesReferenceAndKeepsPlaneProperties) {
  const RandomCase& c = GetParam();
  const Light light = LightFor(c.angle, c.elevation, c.depth);
  // A fixed seed makes a failing trial repeatable. The depths in the table all differ, so each
  // light draws its own maps; the unsigned cast lets the negative depth wrap in a defined way.
  std::mt19937 rng(20240611u + uint32_t(c.depth) * 7919u);
  std::uniform_int_distribution<int32_t> extent(1, 24);
  std::uniform_int_distribution<int32_t> extra(0, 5);

  // The kind follows trial % 3 and the pitch rule trial % 2, so six trials in a row pair each kind
  // with both pitches, and 36 do so six times.
  for (int32_t trial = 0; trial < 36; ++trial) {
    const MapKind kind = MapKind(trial % 3);
    const int32_t rows = extent(rng);
    const int32_t columns = extent(rng);
    // Every other trial has the row step of the bevel job, columns + 1.
    const int32_t heightPitch =
        trial % 2 == 0 ? columns + 1 : columns + 2 + extra(rng);
    // With no extra the rows adjoin and a write past a row's end lands in the next row, where the
    // comparison sees it rather than the guards.
    const int32_t planePitch = columns + extra(rng);
    const std::vector<uint16_t> map =
        RandomMap(HeightMapSize(rows, columns, heightPitch), kind, &rng);
    Planes planes(rows, columns, planePitch);
    ShadeMap(map, heightPitch, &planes, light);
    SCOPED_TRACE(testing::Message()
                 << "trial " << trial << ", " << rows << " x " << columns
                 << ", pitch " << heightPitch);
    ExpectGuardsUntouched(planes);

    for (int32_t i = 0; i < rows; ++i) {
      for (int32_t j = 0; j < columns; ++j) {
        const Shade got = planes.At(i, j);
        const Shade want = ReferenceShade(map.data(), heightPitch, i, j, light);
        ASSERT_EQ(got.highlight, want.highlight) << "at " << i << ", " << j;
        ASSERT_EQ(got.shadow, want.shadow) << "at " << i << ", " << j;
        // The planes already equal the reference at this point, so these properties hold the
        // reference to account too.
        ASSERT_TRUE(got.highlight == 0 || got.shadow == 0);
        ASSERT_TRUE(got.highlight % 2 == 0 || got.highlight == 255);
        ASSERT_TRUE(got.shadow % 2 == 0 || got.shadow == 255);
        auto w = [&](int32_t u, int32_t v) {
          return int32_t{map[(i + u) * heightPitch + j + v]};
        };
        // Flat means that both slope sums balance, not that the elements are equal: raising (0, 1)
        // and (2, 1) by the same amount keeps a window flat.
        const bool flat =
            w(0, 0) + w(1, 0) + w(2, 0) == w(0, 2) + w(1, 2) + w(2, 2) &&
            w(2, 0) + w(2, 1) + w(2, 2) == w(0, 0) + w(0, 1) + w(0, 2);
        if (flat) {
          ASSERT_EQ(got.highlight, 0);
          ASSERT_EQ(got.shadow, 0);
        }
      }
    }

    // A window's centre takes no part in its own element.
    std::uniform_int_distribution<int32_t> row(0, rows - 1);
    std::uniform_int_distribution<int32_t> column(0, columns - 1);
    std::uniform_int_distribution<int32_t> value(0, 65535);
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t i = row(rng);
      const int32_t j = column(rng);
      std::vector<uint16_t> changed = map;
      // This element is the centre of window (i, j) only and an edge or corner of its neighbours,
      // so just the one plane element is compared below.
      changed[size_t((i + 1) * heightPitch + j + 1)] = uint16_t(value(rng));
      Planes again(rows, columns, planePitch);
      ShadeMap(changed, heightPitch, &again, light);
      ASSERT_EQ(again.At(i, j).highlight, planes.At(i, j).highlight);
      ASSERT_EQ(again.At(i, j).shadow, planes.At(i, j).shadow);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lights, RandomMapTest,
    testing::Values(RandomCase{120, 30, 5}, RandomCase{0, 30, 1},
                    RandomCase{270, 30, 20}, RandomCase{45.5, 30, 7},
                    RandomCase{-150, 30, 0}, RandomCase{33, 90, 3},
                    RandomCase{200, 0, 4}, RandomCase{60, 30, -3}));

// ---------------------------------------------------------------------------
// Reach of the windows and of the writes.

// With columns = pitch - 1 the last column's window takes its third column
// from the first elements of the next three rows. Here those three are F and
// all else 0, so that window is the "last column F" one (highlight 44).
TEST(ShadePlanesReachTest, LastColumnWrapsToTheNextRowsThroughThePitch) {
  const Light light = LightFor(120, 30, 5);
  constexpr int32_t kPitch = 4;
  for (int32_t rows = 1; rows <= 3; ++rows) {
    const int32_t columns = kPitch - 1;
    std::vector<uint16_t> map(HeightMapSize(rows, columns, kPitch), 0);
    const int32_t last = rows - 1;
    // The last column's third element is at (last + u) x 4 + 2 + 2 for u from 0 to 2, which is the
    // start of the row after, hence 1 to 3 here. With one row these are elements 4, 8 and 12, and
    // 12 is the last of the 13 the map holds.
    for (int32_t u = 1; u <= 3; ++u) {
      map[size_t((last + u) * kPitch)] = F;
    }
    Planes planes(rows, columns, columns);
    ShadeMap(map, kPitch, &planes, light);
    EXPECT_EQ(planes.At(last, columns - 1).highlight, 44) << "rows " << rows;
    EXPECT_EQ(planes.At(last, columns - 1).shadow, 0) << "rows " << rows;
    ExpectGuardsUntouched(planes);
  }
}

TEST(ShadePlanesReachTest, NoPositiveCountReadsAndWritesNothing) {
  const Light light = LightFor(120, 30, 5);
  // INT32_MIN is there because a loop that computes rows - 1 before testing the count would
  // overflow.
  const std::array<std::array<int32_t, 2>, 6> counts = {
      {{0, 5}, {5, 0}, {0, 0}, {-1, 5}, {5, -1}, {INT32_MIN, 3}}};
  for (const auto& [rows, columns] : counts) {
    // The planes start 16 bytes in, so stray writes on either side of the origin show up as well.
    std::vector<uint8_t> highlight(64, kGuard);
    std::vector<uint8_t> shadow(64, kGuard);
    // A null height map: any read would fault.
    ShadePlanes(nullptr, highlight.data() + 16, shadow.data() + 16, rows,
                columns, 16, 8, light.lightZTerm, light.lightX, light.lightY,
                light.normalZSquared);
    // An empty block counts as success, not as an error, even with a null height map.
    EXPECT_EQ(ShadeHeightMap(120, 30, 5, nullptr, highlight.data() + 16,
                             shadow.data() + 16, rows, columns, 16, 8),
              kHostOk);
    for (size_t k = 0; k < highlight.size(); ++k) {
      ASSERT_EQ(highlight[k], kGuard) << rows << " x " << columns;
      ASSERT_EQ(shadow[k], kGuard) << rows << " x " << columns;
    }
  }
}

}  // namespace
