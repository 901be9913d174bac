// The AVX2 column pass against the plain one, byte for byte, on random maps:
// every radius, columns that fill no block, part of one and many (every
// remainder of sixteen), short and tall spans on both sides of the
// wide/narrow boundary, every placement the plans allow at the ends,
// divisors other than r^2, and guard elements around every buffer and in
// the slack of every row. Skipped, with a message, on a processor or system
// without AVX2.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"
#include "blur/blur_span_plan.h"
#include "render/cpu_support.h"

namespace {

constexpr int32_t kGuard = 40;  // guard elements before and after a buffer
constexpr int32_t kSlack = 3;   // extra elements at the end of each row
constexpr uint16_t kGuard16 = 0xA5A7;
constexpr int32_t kGuard32 = 0x5A5A5A5A;

#define SKIP_WITHOUT_AVX2()                                            \
  if (!CpuSupportsAvx2()) {                                            \
    GTEST_SKIP() << "this processor or operating system has no AVX2: " \
                    "the AVX2 forms cannot run here";                  \
  }

// One column span: M source rows, the destination placed o rows after the
// source's start and ending e rows after its end, radius r, `columns`
// columns, divisor d (r^2 when 0).
struct Case {
  int32_t length, offset, endOffset, radius, columns, divisor;
  int32_t Outputs() const { return length - offset + endOffset; }
};

std::string Describe(const Case& c) {
  return "r " + std::to_string(c.radius) + ", M " + std::to_string(c.length) +
         ", o " + std::to_string(c.offset) + ", e " +
         std::to_string(c.endOffset) + ", columns " +
         std::to_string(c.columns) + ", d " + std::to_string(c.divisor);
}

// Mismatching elements between the two passes: in the destination with its
// guards and slack, and outside the first 2 x columns of the scratch row
// (whose layout differs between the forms). Some rows hold values above the
// row pass's 65280, up to 65535, so the height limit has work to do.
int32_t ColumnMismatches(const Case& c, std::mt19937* random) {
  BlurSpanPlan plan{};
  PlanBlurSpan(0, c.length, c.offset, c.length + c.endOffset, c.radius, &plan);
  const int32_t pitch = c.columns + kSlack;
  std::vector<uint16_t> source(
      static_cast<size_t>(c.length) * pitch + 2 * kGuard, kGuard16);
  std::uniform_int_distribution<int32_t> height(0, 65280);
  std::uniform_int_distribution<int32_t> kind(0, 6);
  for (int32_t y = 0; y < c.length; ++y) {
    const int32_t pattern = kind(*random);
    for (int32_t x = 0; x < pitch; ++x) {
      int32_t value = height(*random);
      if (pattern == 1) {
        value = value < 32640 ? 0 : 65280;
      } else if (pattern == 2 && x < c.columns) {
        value = 65280;
      } else if (pattern == 3 && x < c.columns) {
        value = 65535;
      } else if (pattern == 4) {
        value += value / 256;  // 0 to 65535
      } else if (pattern == 5 && x < c.columns) {
        value = 0;
      }
      source[kGuard + static_cast<size_t>(y) * pitch + x] =
          static_cast<uint16_t>(value);
    }
  }
  const size_t outSize = static_cast<size_t>(c.Outputs()) * pitch + 2 * kGuard;
  std::vector<uint16_t> plain(outSize, kGuard16);
  std::vector<uint16_t> avx2 = plain;
  // The scratch row as the job hands it: larger than 2 x columns and dirty.
  std::vector<int32_t> plainScratch(
      4 * static_cast<size_t>(c.columns) + 2 * kGuard, kGuard32);
  std::vector<int32_t> avx2Scratch = plainScratch;
  const int32_t divisor = c.divisor != 0 ? c.divisor : c.radius * c.radius;
  BlurColumnsPlain(&plan, source.data() + kGuard, plain.data() + kGuard,
                   plainScratch.data() + kGuard, c.columns, 2 * pitch,
                   2 * pitch, divisor);
  BlurColumnsAvx2(&plan, source.data() + kGuard, avx2.data() + kGuard,
                  avx2Scratch.data() + kGuard, c.columns, 2 * pitch, 2 * pitch,
                  divisor);
  int32_t mismatches = 0;
  for (size_t i = 0; i < outSize; ++i) {
    mismatches += plain[i] != avx2[i];
  }
  for (size_t i = 0; i < avx2Scratch.size(); ++i) {
    const bool used = i >= static_cast<size_t>(kGuard) &&
                      i < static_cast<size_t>(kGuard + 2 * c.columns);
    mismatches += !used && avx2Scratch[i] != kGuard32;
  }
  return mismatches;
}

// The placements at the ends: the extremes the plans allow and the common.
std::vector<Case> PlacementsOf(int32_t r, int32_t length, int32_t columns,
                               int32_t divisor) {
  std::vector<Case> cases;
  for (int32_t o : {-(r - 1), -1, 0, 1, r}) {
    for (int32_t e : {-(r - 1), 0, 1, r - 1}) {
      const Case c{length, o, e, r, columns, divisor};
      if (c.Outputs() > 0) {
        cases.push_back(c);
      }
    }
  }
  return cases;
}

TEST(BlurAvx2Check, ColumnPassMatchesThePlainOneForEveryRadius) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(8101);
  for (int32_t r = 2; r <= 50; ++r) {
    // Wide (2r >= M) and narrow spans, from a few rows to far past 2r.
    for (const int32_t length :
         {1, 2, r, 2 * r - 1, 2 * r, 2 * r + 1, 2 * r + 7, 2 * r + 40}) {
      for (const Case& c : PlacementsOf(r, length, 0, 0)) {
        Case sized = c;
        // A block and a tail, and the tail alone.
        sized.columns = 1 + (r * 7 + length + c.offset + c.endOffset) % 47;
        EXPECT_EQ(ColumnMismatches(sized, &random), 0) << Describe(sized);
      }
    }
  }
}

TEST(BlurAvx2Check, ColumnPassMatchesThePlainOneOnEveryWidth) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(8102);
  std::vector<int32_t> widths;
  for (int32_t columns = 1; columns <= 50; ++columns) {
    widths.push_back(columns);
  }
  for (const int32_t columns : {63, 64, 65, 127, 255, 256, 257, 1931}) {
    widths.push_back(columns);
  }
  for (const int32_t r : {2, 3, 6, 7, 16, 17, 20, 50}) {
    for (const int32_t length : {2 * r - 1, 2 * r + 1, 2 * r + 9}) {
      for (const int32_t columns : widths) {
        const Case c{length, 1, 1, r, columns, 0};
        EXPECT_EQ(ColumnMismatches(c, &random), 0) << Describe(c);
      }
    }
  }
}

// Tall and short blocks: hundreds of rows through a few columns, a few rows
// through many.
TEST(BlurAvx2Check, ColumnPassMatchesThePlainOneOnTallAndShortBlocks) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(8103);
  const Case cases[] = {{700, 1, 1, 5, 1, 0},   {700, -4, 4, 5, 2, 0},
                        {901, 0, 0, 20, 3, 0},  {600, 50, 49, 50, 17, 0},
                        {1100, 1, 1, 2, 33, 0}, {3, 0, 1, 2, 600, 0},
                        {5, 1, 1, 3, 333, 0},   {12, 0, 0, 6, 1000, 0},
                        {1, 0, 0, 2, 99, 0},    {2, -1, 1, 50, 250, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnMismatches(c, &random), 0) << Describe(c);
  }
}

// Divisors other than r^2 take the reciprocal's lanes: below r^2 the
// quotients pass the height limit, above it they stay under it.
TEST(BlurAvx2Check, ColumnPassMatchesThePlainOneForOtherDivisors) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(8104);
  for (const int32_t r : {2, 3, 6, 7, 16, 17, 20, 50}) {
    for (const int32_t divisor :
         {2, 3, r * r / 2, r * r - 1, r * r + 1, 2500, 4097, 65536}) {
      for (const int32_t length : {r, 2 * r + 1, 2 * r + 8}) {
        for (const Case& c : PlacementsOf(r, length, 0, divisor)) {
          Case sized = c;
          sized.columns = 1 + (length + divisor + c.offset) % 37;
          EXPECT_EQ(ColumnMismatches(sized, &random), 0) << Describe(sized);
        }
      }
    }
  }
}

// Divisors below 2 go to the plain pass; nothing to do writes nothing.
TEST(BlurAvx2Check, ColumnPassEdgeArgumentsAsThePlainOne) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(8105);
  for (const int32_t divisor : {1, -1, -7}) {
    const Case c{30, 0, 0, 4, 21, divisor};
    EXPECT_EQ(ColumnMismatches(c, &random), 0) << Describe(c);
  }
  BlurSpanPlan plan{};
  PlanBlurSpan(0, 40, 0, 40, 4, &plan);
  const std::vector<uint16_t> heights(400, 1000);
  std::vector<uint16_t> out(400, 7);
  std::vector<int32_t> scratch(16, 99);
  BlurColumnsAvx2(&plan, heights.data(), out.data(), scratch.data(), 0, 8, 8,
                  16);
  BlurColumnsAvx2(&plan, heights.data(), out.data(), scratch.data(), -3, 8, 8,
                  16);
  BlurColumnsAvx2(&plan, heights.data(), out.data(), nullptr, 4, 8, 8, 16);
  EXPECT_EQ(out, std::vector<uint16_t>(400, 7));
  EXPECT_EQ(scratch, std::vector<int32_t>(16, 99));
}

}  // namespace
