// Each vectorised form of the column pass, as the job installs it, against
// the plain one, byte for byte, on random maps: every radius, columns that fill
// no block, part of one and many (every remainder of eight and of sixteen),
// short and tall spans on both sides of the wide/narrow boundary, every
// placement the plans allow at the ends, divisors other than r^2, and guards
// around every buffer and in the slack of every row. A form this build or this
// processor lacks is skipped, saying so.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "blur/blur_passes.h"
#include "blur/blur_run_order.h"
#include "blur/blur_span_plan.h"
#include "tests/support/kernel_check.h"

namespace {

using kernel_check::Form;
using kernel_check::GuardedBuffer;

constexpr int32_t kSlack = 3;  // extra elements at the end of each row
constexpr uint16_t kMark16 = 0xA5A7;
constexpr int32_t kMark32 = 0x5A5A5A5A;

// The column pass the job installs runs in pieces: a check of the whole
// pass runs every step of the plan in one piece.
using ColumnsFunction = BlurColumnStepsForm;

void WholePass(ColumnsFunction steps, const BlurSpanPlan* plan,
               const uint16_t* intermediate, uint16_t* destination,
               int32_t* scratchRow, int32_t columns, int32_t intermediatePitch,
               int32_t destinationPitch, int32_t divisor) {
  steps(plan, 0, BlurSpanSteps(*plan), intermediate, 0, destination, 0,
        scratchRow, columns, intermediatePitch, destinationPitch, divisor);
}

std::vector<Form<ColumnsFunction>> ColumnForms() {
  return kernel_check::InstalledForms(&BevelKernels::blurColumns);
}

class BlurColumnPassCheck
    : public testing::TestWithParam<Form<ColumnsFunction>> {};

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
size_t MismatchesOn(ColumnsFunction form, const Case& c,
                    const GuardedBuffer<uint16_t>& source);

size_t ColumnMismatches(ColumnsFunction form, const Case& c,
                        std::mt19937* random) {
  const int32_t pitch = c.columns + kSlack;
  GuardedBuffer<uint16_t> source(static_cast<size_t>(c.length) * pitch,
                                 kMark16);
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
      source[static_cast<size_t>(y) * pitch + x] = static_cast<uint16_t>(value);
    }
  }
  return MismatchesOn(form, c, source);
}

// The two passes on the rows of `source` (pitch c.columns + kSlack).
size_t MismatchesOn(ColumnsFunction form, const Case& c,
                    const GuardedBuffer<uint16_t>& source) {
  BlurSpanPlan plan{};
  PlanBlurSpan(0, c.length, c.offset, c.length + c.endOffset, c.radius, &plan);
  const int32_t pitch = c.columns + kSlack;
  const size_t outSize = static_cast<size_t>(c.Outputs()) * pitch;
  GuardedBuffer<uint16_t> plain(outSize, kMark16);
  GuardedBuffer<uint16_t> fast(outSize, kMark16);
  // The scratch row as the job hands it: larger than 2 x columns and dirty;
  // what lies past 2 x columns must stay.
  std::vector<int32_t> plainScratch(4 * static_cast<size_t>(c.columns),
                                    kMark32);
  GuardedBuffer<int32_t> scratch(4 * static_cast<size_t>(c.columns), kMark32);
  const int32_t divisor = c.divisor != 0 ? c.divisor : c.radius * c.radius;
  BlurColumnsPlain(&plan, source.data(), plain.data(), plainScratch.data(),
                   c.columns, 2 * pitch, 2 * pitch, divisor);
  WholePass(form, &plan, source.data(), fast.data(), scratch.data(), c.columns,
            2 * pitch, 2 * pitch, divisor);
  size_t mismatches = plain.Mismatches(fast) + fast.SpoiltGuards();
  // The scratch row's layout differs between the forms; its bounds do not.
  for (size_t i = 2 * static_cast<size_t>(c.columns); i < scratch.size(); ++i) {
    mismatches += scratch[i] != kMark32;
  }
  return mismatches + scratch.SpoiltGuards();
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

// Every radius, every column length up to 2r + 17 (short ones, both sides
// of 2r and every remainder of eight past it) and every placement, with
// widths that cover every remainder of the lanes' blocks and more than one
// block.
TEST_P(BlurColumnPassCheck, MatchesThePlainOneEverywhere) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7102);
  for (int32_t r = 2; r <= 50; ++r) {
    std::vector<int32_t> lengths = {1, 2, 3, r, 2 * r - 1, 2 * r};
    for (int32_t k = 1; k <= 17; ++k) {
      lengths.push_back(2 * r + k);
    }
    for (const int32_t length : lengths) {
      for (const Case& c : PlacementsOf(r, length, 0, 0)) {
        Case sized = c;
        sized.columns = 1 + (r + length + c.offset) % 23;
        EXPECT_EQ(ColumnMismatches(GetParam().function, sized, &random), 0u)
            << Describe(sized);
      }
    }
  }
}

TEST_P(BlurColumnPassCheck, CoversEveryLaneRemainder) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7103);
  for (const int32_t r : {2, 5, 20, 50}) {
    for (const int32_t length : {2 * r - 1, 2 * r, 2 * r + 1, 2 * r + 9}) {
      for (int32_t columns = 1; columns <= 41; ++columns) {
        const Case c{length, 0, 0, r, columns, 0};
        EXPECT_EQ(ColumnMismatches(GetParam().function, c, &random), 0u)
            << Describe(c);
      }
    }
  }
}

TEST_P(BlurColumnPassCheck, MatchesThePlainOneForEveryRadius) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8101);
  for (int32_t r = 2; r <= 50; ++r) {
    // Wide (2r >= M) and narrow spans, from a few rows to far past 2r.
    for (const int32_t length :
         {1, 2, r, 2 * r - 1, 2 * r, 2 * r + 1, 2 * r + 7, 2 * r + 40}) {
      for (const Case& c : PlacementsOf(r, length, 0, 0)) {
        Case sized = c;
        // A block and a tail, and the tail alone.
        sized.columns = 1 + (r * 7 + length + c.offset + c.endOffset) % 47;
        EXPECT_EQ(ColumnMismatches(GetParam().function, sized, &random), 0u)
            << Describe(sized);
      }
    }
  }
}

// Maps as layers give them, mostly flat: each column's rows in runs of one
// value (0, 65280 or any) of random lengths, so that blocks of columns go
// flat and leave it at every row and every column; and a ripple of period r
// down some columns, whose taps are all equal while S1 is not 0, so a flat
// stretch must not be taken from the taps alone.
TEST_P(BlurColumnPassCheck, MatchesThePlainOneOnFlatStretches) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8105);
  std::uniform_int_distribution<int32_t> height(0, 65280);
  std::uniform_int_distribution<int32_t> kind(0, 9);
  for (const int32_t r : {2, 3, 5, 8, 20, 50}) {
    std::uniform_int_distribution<int32_t> run(1, 3 * r);
    for (const int32_t length : {2 * r + 1, 2 * r + 9, 6 * r + 13}) {
      for (const int32_t columns : {16, 37, 64, 83}) {
        const Case c{length, 0, 0, r, columns, 0};
        const int32_t pitch = columns + kSlack;
        GuardedBuffer<uint16_t> source(static_cast<size_t>(length) * pitch,
                                       kMark16);
        // Columns go in groups of 1 to 20 that share their runs.
        for (int32_t x = 0; x < pitch;) {
          const int32_t group = 1 + height(random) % 20;
          const bool ripple = kind(random) == 0;
          std::vector<uint16_t> period(static_cast<size_t>(r));
          for (uint16_t& value : period) {
            value = static_cast<uint16_t>(height(random));
          }
          int32_t left = 0;
          uint16_t value = 0;
          for (int32_t y = 0; y < length; ++y) {
            if (left == 0) {
              const int32_t k = kind(random);
              value = static_cast<uint16_t>(k < 4   ? 0
                                            : k < 8 ? 65280
                                                    : height(random));
              left = run(random);
            }
            --left;
            const uint16_t at =
                ripple ? period[static_cast<size_t>(y % r)] : value;
            for (int32_t i = x; i < x + group && i < pitch; ++i) {
              source[static_cast<size_t>(y) * pitch + i] = at;
            }
          }
          x += group;
        }
        EXPECT_EQ(MismatchesOn(GetParam().function, c, source), 0u)
            << Describe(c);
      }
    }
  }
}

TEST_P(BlurColumnPassCheck, MatchesThePlainOneOnEveryWidth) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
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
        EXPECT_EQ(ColumnMismatches(GetParam().function, c, &random), 0u)
            << Describe(c);
      }
    }
  }
}

// Tall and short blocks: hundreds of rows through a few columns, a few rows
// through many.
TEST_P(BlurColumnPassCheck, MatchesThePlainOneOnTallAndShortBlocks) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8103);
  const Case cases[] = {{700, 1, 1, 5, 1, 0},   {700, -4, 4, 5, 2, 0},
                        {901, 0, 0, 20, 3, 0},  {600, 50, 49, 50, 17, 0},
                        {1100, 1, 1, 2, 33, 0}, {3, 0, 1, 2, 600, 0},
                        {5, 1, 1, 3, 333, 0},   {12, 0, 0, 6, 1000, 0},
                        {1, 0, 0, 2, 99, 0},    {2, -1, 1, 50, 250, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnMismatches(GetParam().function, c, &random), 0u)
        << Describe(c);
  }
}

// Divisors other than r^2 take the reciprocal's lanes: below r^2 the
// quotients pass the height limit, above it they stay under it.
TEST_P(BlurColumnPassCheck, MatchesThePlainOneForOtherDivisors) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8104);
  for (const int32_t r : {2, 3, 6, 7, 16, 17, 20, 50}) {
    for (const int32_t divisor :
         {2, 3, r * r / 2, r * r - 1, r * r + 1, 2500, 4097, 65536}) {
      for (const int32_t length : {r, 2 * r + 1, 2 * r + 8}) {
        for (const Case& c : PlacementsOf(r, length, 0, divisor)) {
          Case sized = c;
          sized.columns = 1 + (length + divisor + c.offset) % 37;
          EXPECT_EQ(ColumnMismatches(GetParam().function, sized, &random), 0u)
              << Describe(sized);
        }
      }
    }
  }
}

// Divisors below 2 go to the plain pass; nothing to do writes nothing.
TEST_P(BlurColumnPassCheck, EdgeArgumentsAsThePlainOne) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(8105);
  for (const int32_t divisor : {1, -1, -7}) {
    const Case c{30, 0, 0, 4, 21, divisor};
    EXPECT_EQ(ColumnMismatches(GetParam().function, c, &random), 0u)
        << Describe(c);
  }
  BlurSpanPlan plan{};
  PlanBlurSpan(0, 40, 0, 40, 4, &plan);
  const std::vector<uint16_t> heights(400, 1000);
  std::vector<uint16_t> out(400, 7);
  std::vector<int32_t> scratch(16, 99);
  const ColumnsFunction form = GetParam().function;
  WholePass(form, &plan, heights.data(), out.data(), scratch.data(), 0, 8, 8,
            16);
  WholePass(form, &plan, heights.data(), out.data(), scratch.data(), -3, 8, 8,
            16);
  WholePass(form, &plan, heights.data(), out.data(), nullptr, 4, 8, 8, 16);
  EXPECT_EQ(out, std::vector<uint16_t>(400, 7));
  EXPECT_EQ(scratch, std::vector<int32_t>(16, 99));
}

INSTANTIATE_TEST_SUITE_P(Forms, BlurColumnPassCheck,
                         testing::ValuesIn(ColumnForms()),
                         kernel_check::FormName<ColumnsFunction>);

}  // namespace
