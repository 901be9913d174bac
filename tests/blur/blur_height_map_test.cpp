#include "blur/blur_height_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/blur/tent_reference.h"

namespace {

constexpr uint16_t kUntouched = 0xFFFF;  // above any height the blur writes
constexpr int32_t kScratchGuard = 0x5A5A5A5A;
constexpr int32_t kMargin = 3;  // elements around every block

enum class Pattern { kRandom, kSparse, kSaturated };

std::vector<uint8_t> MakeBlock(Pattern pattern, int32_t rows, int32_t columns,
                               std::mt19937* random) {
  std::vector<uint8_t> block(static_cast<size_t>(rows) * columns, 255);
  std::uniform_int_distribution<int32_t> byte(0, 255);
  std::uniform_int_distribution<int32_t> percent(0, 99);
  for (uint8_t& x : block) {
    if (pattern == Pattern::kRandom) {
      x = static_cast<uint8_t>(byte(*random));
    } else if (pattern == Pattern::kSparse) {
      const int32_t chance = percent(*random);
      x = chance < 3   ? 255
          : chance < 6 ? static_cast<uint8_t>(byte(*random))
                       : 0;
    }
  }
  return block;
}

const char* NameOf(Pattern pattern) {
  switch (pattern) {
    case Pattern::kRandom:
      return "random";
    case Pattern::kSparse:
      return "sparse";
    case Pattern::kSaturated:
      return "saturated";
  }
  return "";
}

// A 16-bit map with kMargin untouched elements around its block.
struct Map16 {
  std::vector<uint16_t> memory;
  int32_t rows = 0, columns = 0, pitch = 0;  // pitch in elements
  Map16(int32_t blockRows, int32_t blockColumns)
      : rows(blockRows),
        columns(blockColumns),
        pitch(blockColumns + 2 * kMargin) {
    memory.assign(static_cast<size_t>(blockRows + 2 * kMargin) * pitch,
                  kUntouched);
  }
  uint16_t* Block() { return memory.data() + kMargin * pitch + kMargin; }
  // Differences from the expected block, and whether the margin held.
  std::string Compare(const std::vector<uint16_t>& expected,
                      const char* name) const {
    std::ostringstream problem;
    int32_t mismatches = 0;
    for (int32_t y = -kMargin; y < rows + kMargin; ++y) {
      for (int32_t x = -kMargin; x < columns + kMargin; ++x) {
        const uint16_t got =
            memory[static_cast<size_t>(y + kMargin) * pitch + x + kMargin];
        const bool inside = y >= 0 && y < rows && x >= 0 && x < columns;
        const uint16_t want =
            inside ? expected[static_cast<size_t>(y) * columns + x]
                   : kUntouched;
        if (got != want && mismatches++ == 0) {
          problem << name << " (" << x << ", " << y << ") is " << got
                  << ", expected " << want << "; ";
        }
      }
    }
    if (mismatches > 1) {
      problem << mismatches << " " << name << " mismatches; ";
    }
    return problem.str();
  }
};

// Runs BlurHeightMap on block (the source's rows x columns, with junk around
// it) and compares both maps with the reference, element by element, and
// the scratch row's guards. Returns "" when all agree.
std::string BlurAgainstReference(Fixed amount, int32_t radius,
                                 const Rect16& source,
                                 const Rect16& destination,
                                 const std::vector<uint8_t>& block) {
  const int32_t sourceRows = source.bottom - source.top;
  const int32_t sourceColumns = source.right - source.left;
  const int32_t rows = destination.bottom - destination.top;
  const int32_t columns = destination.right - destination.left;

  // Junk around the source block: a read outside it shows in the result.
  const int32_t sourcePitch = sourceColumns + 2 * kMargin + 1;
  std::vector<uint8_t> sourceMemory(
      static_cast<size_t>(sourceRows + 2 * kMargin) * sourcePitch, 0xC3);
  for (int32_t y = 0; y < sourceRows; ++y) {
    std::copy_n(block.data() + static_cast<size_t>(y) * sourceColumns,
                sourceColumns,
                sourceMemory.data() +
                    static_cast<size_t>(y + kMargin) * sourcePitch + kMargin);
  }
  Map16 intermediate(sourceRows, columns);
  Map16 height(rows, columns);
  const int32_t guard = 5;
  std::vector<int32_t> scratch(static_cast<size_t>(2 * columns + 2 * guard),
                               kScratchGuard);
  const HostError result =
      BlurHeightMap(amount, &source, &destination,
                    sourceMemory.data() + kMargin * sourcePitch + kMargin,
                    sourcePitch, intermediate.Block(), 2 * intermediate.pitch,
                    height.Block(), 2 * height.pitch, scratch.data() + guard);

  const ReferenceMaps expected = ReferenceBlur(
      block, sourceRows, sourceColumns, destination.left - source.left,
      destination.top - source.top, rows, columns, radius);
  std::string problem =
      intermediate.Compare(expected.intermediate, "intermediate") +
      height.Compare(expected.height, "height");
  for (int32_t i = 0; i < guard; ++i) {
    if (scratch[i] != kScratchGuard ||
        scratch[scratch.size() - 1 - i] != kScratchGuard) {
      problem += "a scratch guard changed; ";
      break;
    }
  }
  if (result != kHostOk) {
    problem += "result " + std::to_string(result) + "; ";
  }
  return problem;
}

Rect16 Block(int32_t top, int32_t left, int32_t rows, int32_t columns) {
  return Rect16{static_cast<int16_t>(top), static_cast<int16_t>(left),
                static_cast<int16_t>(top + rows),
                static_cast<int16_t>(left + columns)};
}

// Every radius, with blocks on both sides of each narrow/wide boundary,
// along the rows and along the columns, on three kinds of map.
class BlurHeightMapAtRadius : public testing::TestWithParam<int32_t> {};

TEST_P(BlurHeightMapAtRadius, MatchesTheTwoTentsOnEveryBoundary) {
  const int32_t r = GetParam();
  std::mt19937 random(static_cast<uint32_t>(4400 + r));
  std::vector<int32_t> lengths = {1,         r - 1, r,         r + 1,
                                  2 * r - 1, 2 * r, 2 * r + 1, 3 * r + 5};
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  lengths.erase(std::remove(lengths.begin(), lengths.end(), 0), lengths.end());
  const int32_t across = 7;  // the other direction's length
  for (const Pattern pattern :
       {Pattern::kRandom, Pattern::kSparse, Pattern::kSaturated}) {
    for (const int32_t n : lengths) {
      for (const bool alongRows : {true, false}) {
        const int32_t rows = alongRows ? across : n;
        const int32_t columns = alongRows ? n : across;
        const Rect16 area = Block(1, 1, rows, columns);
        const std::string problem = BlurAgainstReference(
            r << 16, r, area, area, MakeBlock(pattern, rows, columns, &random));
        EXPECT_EQ(problem, "")
            << NameOf(pattern) << ", " << rows << " x " << columns;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Radii, BlurHeightMapAtRadius, testing::Range(2, 51));

// Destinations that start before or after the source and end before or after
// it, in both directions at once, up to the extremes of the allowed offsets.
// Sources shorter than r bring in the idle and mid-only runs: every pair of
// offsets there; longer ones pair the offsets up.
TEST(BlurHeightMap, PlacesADestinationOffsetFromTheSource) {
  std::mt19937 random(4501);
  struct Offsets {
    int32_t start, end;  // destination minus source, per edge
  };
  for (const int32_t r : {2, 3, 7, 50}) {
    const Offsets offsets[] = {
        {-(r - 1), r - 1}, {r, -(r - 1)}, {-(r - 1), -(r - 1)},
        {r, r - 1},        {1, 0},        {0, 1},
        {-1, 2},           {2, r - 1}};
    const size_t count = std::size(offsets);
    for (const int32_t n : {1, 2, r - 1, r, 2 * r, 2 * r + 1, 3 * r + 6}) {
      for (size_t i = 0; i < count * count; ++i) {
        const Offsets& across = offsets[i % count];
        const Offsets& down = offsets[i / count];
        if (n > r && i / count != (i % count + 3) % count) {
          continue;
        }
        const Rect16 source = Block(60, 60, n + 1, n);
        const Rect16 destination{
            static_cast<int16_t>(source.top + down.start),
            static_cast<int16_t>(source.left + across.start),
            static_cast<int16_t>(source.bottom + down.end),
            static_cast<int16_t>(source.right + across.end)};
        if (destination.bottom <= destination.top ||
            destination.right <= destination.left) {
          continue;
        }
        const std::string problem = BlurAgainstReference(
            r << 16, r, source, destination,
            MakeBlock(Pattern::kRandom, n + 1, n, &random));
        EXPECT_EQ(problem, "")
            << "r " << r << ", n " << n << ", across " << across.start << "/"
            << across.end << ", down " << down.start << "/" << down.end;
      }
    }
  }
}

TEST(BlurHeightMap, RoundsTheAmountToARadius) {
  const struct {
    Fixed amount;
    int32_t radius;
  } cases[] = {
      {0, 2},
      {1, 2},
      {1 << 16, 2},
      {2 << 16, 2},
      {(2 << 16) + 1, 2},
      {(2 << 16) + 2, 3},
      {(3 << 16) - 1, 3},
      {5 << 16, 5},
      {(5 << 16) + 1, 5},
      {(5 << 16) + 2, 6},
      {(5 << 16) + 0x8000, 6},
      {(49 << 16) + 2, 50},
      {50 << 16, 50},
      {(50 << 16) + 1, 50},
      {51 << 16, 50},
      {0x7FFF0000, 50},  // 32767.0: no wrap yet
      {-1, 2},
      {-(5 << 16), 2},
      {INT32_MIN, 2},
      {0x7FFF0002, 2},  // the sum wraps to a negative number
      {INT32_MAX, 2},
  };
  std::mt19937 random(4601);
  const Rect16 area = Block(2, 3, 23, 27);
  const std::vector<uint8_t> block =
      MakeBlock(Pattern::kRandom, 23, 27, &random);
  for (const auto& c : cases) {
    EXPECT_EQ(BlurAgainstReference(c.amount, c.radius, area, area, block), "")
        << "amount " << c.amount << ", radius " << c.radius;
  }
}

// The worked examples, each written out by hand from the filter's
// definition: maps of width x height with pitches of 2 * width + extra bytes,
// and the values expected at the given elements.
enum class Source { kZero, kOpaque, kDot };
enum class Which { kIntermediate, kHeight };
struct Expect {
  Which map;
  int32_t y, xFirst, xLast;  // a run of one row, both ends included
  uint16_t value;
};
struct ExampleSetup {
  int32_t radius, width, height, pitchExtra;
  Source source;
  int32_t dotX, dotY;  // the one 255 of Source::kDot
};
struct Example {
  const char* name;
  ExampleSetup setup;
  std::vector<Expect> expects;  // every other block element is 0
};

TEST(BlurHeightMap, WorkedExamples) {
  using W = Which;
  const Example examples[] = {
      {"opaque row, r 2: 765 * 256 / 4 at the ends",
       {2, 12, 1, 0, Source::kOpaque, 0, 0},
       {{W::kIntermediate, 0, 0, 0, 48960},
        {W::kIntermediate, 0, 1, 10, 65280},
        {W::kIntermediate, 0, 11, 11, 48960},
        // One row tall: twice the intermediate value over 4, truncated.
        {W::kHeight, 0, 0, 0, 24480},
        {W::kHeight, 0, 1, 10, 32640},
        {W::kHeight, 0, 11, 11, 24480}}},
      {"dot in a row, r 5, narrow",
       {5, 21, 1, 0, Source::kDot, 10, 0},
       {{W::kIntermediate, 0, 10, 10, 13056},
        {W::kIntermediate, 0, 9, 9, 10444},
        {W::kIntermediate, 0, 11, 11, 10444},
        {W::kIntermediate, 0, 8, 8, 7833},
        {W::kIntermediate, 0, 12, 12, 7833},
        {W::kIntermediate, 0, 7, 7, 5222},
        {W::kIntermediate, 0, 13, 13, 5222},
        {W::kIntermediate, 0, 6, 6, 2611},
        {W::kIntermediate, 0, 14, 14, 2611},
        // One row tall: the column tent weighs the row by r, r * v / r^2.
        {W::kHeight, 0, 10, 10, 5 * 13056 / 25},
        {W::kHeight, 0, 9, 9, 5 * 10444 / 25},
        {W::kHeight, 0, 11, 11, 5 * 10444 / 25},
        {W::kHeight, 0, 8, 8, 5 * 7833 / 25},
        {W::kHeight, 0, 12, 12, 5 * 7833 / 25},
        {W::kHeight, 0, 7, 7, 5 * 5222 / 25},
        {W::kHeight, 0, 13, 13, 5 * 5222 / 25},
        {W::kHeight, 0, 6, 6, 5 * 2611 / 25},
        {W::kHeight, 0, 14, 14, 5 * 2611 / 25}}},
      {"dot in a map, r 2",
       {2, 9, 9, 0, Source::kDot, 4, 4},
       {{W::kIntermediate, 4, 4, 4, 32640},
        {W::kIntermediate, 4, 3, 3, 16320},
        {W::kIntermediate, 4, 5, 5, 16320},
        {W::kHeight, 4, 4, 4, 16320},
        {W::kHeight, 4, 3, 3, 8160},
        {W::kHeight, 4, 5, 5, 8160},
        {W::kHeight, 3, 4, 4, 8160},
        {W::kHeight, 5, 4, 4, 8160},
        {W::kHeight, 3, 3, 3, 4080},
        {W::kHeight, 3, 5, 5, 4080},
        {W::kHeight, 5, 3, 3, 4080},
        {W::kHeight, 5, 5, 5, 4080}}},
      {"odd pitch 2w + 1: row y at element y * w",
       {2, 10, 3, 1, Source::kDot, 4, 1},
       {{W::kIntermediate, 1, 4, 4, 32640},
        {W::kIntermediate, 1, 3, 3, 16320},
        {W::kIntermediate, 1, 5, 5, 16320},
        {W::kHeight, 1, 4, 4, 16320},
        {W::kHeight, 1, 3, 3, 8160},
        {W::kHeight, 1, 5, 5, 8160},
        {W::kHeight, 0, 4, 4, 8160},
        {W::kHeight, 2, 4, 4, 8160},
        {W::kHeight, 0, 3, 3, 4080},
        {W::kHeight, 0, 5, 5, 4080},
        {W::kHeight, 2, 3, 3, 4080},
        {W::kHeight, 2, 5, 5, 4080}}},
      {"all-zero source, r 7", {7, 30, 20, 0, Source::kZero, 0, 0}, {}},
  };
  for (const Example& example : examples) {
    const ExampleSetup& setup = example.setup;
    const int32_t w = setup.width;
    const int32_t h = setup.height;
    std::vector<uint8_t> source(static_cast<size_t>(w) * h,
                                setup.source == Source::kOpaque ? 255 : 0);
    if (setup.source == Source::kDot) {
      source[static_cast<size_t>(setup.dotY) * w + setup.dotX] = 255;
    }
    // Each 16-bit map: h rows of w elements, plus the slack an odd pitch
    // leaves at the end; the expected values at element y * w + x.
    const size_t size = static_cast<size_t>(w) * h + h;
    std::vector<uint16_t> intermediate(size, 0);
    std::vector<uint16_t> height(size, 0);
    std::vector<uint16_t> expectedIntermediate(size, 0);
    std::vector<uint16_t> expectedHeight(size, 0);
    for (const Expect& expect : example.expects) {
      std::vector<uint16_t>& target = expect.map == Which::kIntermediate
                                          ? expectedIntermediate
                                          : expectedHeight;
      for (int32_t x = expect.xFirst; x <= expect.xLast; ++x) {
        target[static_cast<size_t>(expect.y) * w + x] = expect.value;
      }
    }
    std::vector<int32_t> scratch(static_cast<size_t>(2 * w));
    const Rect16 area = Block(0, 0, h, w);
    const int32_t pitch = 2 * w + setup.pitchExtra;
    EXPECT_EQ(BlurHeightMap(setup.radius << 16, &area, &area, source.data(), w,
                            intermediate.data(), pitch, height.data(), pitch,
                            scratch.data()),
              kHostOk);
    EXPECT_EQ(intermediate, expectedIntermediate) << example.name;
    EXPECT_EQ(height, expectedHeight) << example.name;
  }
}

// An opaque block larger than 2r - 1 in both directions is 65280 wherever the
// whole (2r - 1) x (2r - 1) window lies inside it.
TEST(BlurHeightMap, FullWindowsOfAnOpaqueBlockAreFull) {
  for (const int32_t r : {2, 9, 50}) {
    const int32_t n = 2 * r + 3;
    const std::vector<uint8_t> source(static_cast<size_t>(n) * n, 255);
    std::vector<uint16_t> intermediate(source.size()), height(source.size());
    std::vector<int32_t> scratch(static_cast<size_t>(2 * n));
    const Rect16 area = Block(0, 0, n, n);
    BlurHeightMap(r << 16, &area, &area, source.data(), n, intermediate.data(),
                  2 * n, height.data(), 2 * n, scratch.data());
    int32_t notFull = 0;
    for (int32_t y = r - 1; y <= n - r; ++y) {
      for (int32_t x = r - 1; x <= n - r; ++x) {
        notFull += height[static_cast<size_t>(y) * n + x] != 65280;
      }
    }
    EXPECT_EQ(notFull, 0) << "r " << r;
  }
}

// An empty span in either direction, of either rectangle, writes nothing:
// no map element and no scratch element changes.
TEST(BlurHeightMap, EmptyRectanglesWriteNothing) {
  const Rect16 full = Block(1, 1, 6, 6);
  const struct {
    const char* name;
    Rect16 source, destination;
  } cases[] = {
      {"2 pixels high, 7 wide", {1, 1, 1, 6}, {1, 1, 1, 6}},
      {"1 pixel high, 7 wide", {1, 1, 0, 6}, {1, 1, 0, 6}},
      {"7 high, 2 pixels wide", {1, 1, 6, 1}, {1, 1, 6, 1}},
      {"destination without rows", full, {1, 1, 1, 6}},
      {"destination without columns", full, {1, 1, 6, 1}},
      {"source without rows", {1, 1, 1, 6}, full},
      {"source without columns", {1, 1, 6, 0}, full},
  };
  const std::vector<uint8_t> source(64, 255);
  for (const auto& c : cases) {
    std::vector<uint16_t> intermediate(64, kUntouched), height(64, kUntouched);
    std::vector<int32_t> scratch(32, kScratchGuard);
    EXPECT_EQ(BlurHeightMap(3 << 16, &c.source, &c.destination, source.data(),
                            8, intermediate.data(), 16, height.data(), 16,
                            scratch.data()),
              kHostOk)
        << c.name;
    EXPECT_EQ(intermediate, std::vector<uint16_t>(64, kUntouched)) << c.name;
    EXPECT_EQ(height, std::vector<uint16_t>(64, kUntouched)) << c.name;
    EXPECT_EQ(scratch, std::vector<int32_t>(32, kScratchGuard)) << c.name;
  }
}

}  // namespace
