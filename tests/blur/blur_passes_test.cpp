#include "blur/blur_passes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blur/blur_height_map.h"
#include "blur/blur_span_plan.h"
#include "tests/blur/tent_reference.h"

namespace {

BlurSpanPlan Plan(int32_t n, int32_t r) {
  BlurSpanPlan plan{};
  PlanBlurSpan(0, n, 0, n, r, &plan);
  return plan;
}

// The plain passes through their one entry, with the plan's variant forced:
// a wide plan whose counts are those of a narrow one runs either way.
BlurSpanPlan Variant(const BlurSpanPlan& plan, bool wide) {
  BlurSpanPlan variant = plan;
  variant.wide = wide;
  return variant;
}

void RowsWide(const std::vector<uint8_t>& source, std::vector<uint16_t>* out,
              int32_t lines, int32_t n, const BlurSpanPlan& p, int32_t r) {
  const BlurSpanPlan plan = Variant(p, true);
  BlurRowsPlain(&plan, source.data(), out->data(), lines, n, 2 * n, r * r);
}

void RowsNarrow(const std::vector<uint8_t>& source, std::vector<uint16_t>* out,
                int32_t lines, int32_t n, const BlurSpanPlan& p, int32_t r) {
  const BlurSpanPlan plan = Variant(p, false);
  BlurRowsPlain(&plan, source.data(), out->data(), lines, n, 2 * n, r * r);
}

void ColumnsWide(const std::vector<uint16_t>& source,
                 std::vector<uint16_t>* out, int32_t* scratch, int32_t columns,
                 const BlurSpanPlan& p, int32_t r) {
  const BlurSpanPlan plan = Variant(p, true);
  BlurColumnsPlain(&plan, source.data(), out->data(), scratch, columns,
                   2 * columns, 2 * columns, r * r);
}

void ColumnsNarrow(const std::vector<uint16_t>& source,
                   std::vector<uint16_t>* out, int32_t* scratch,
                   int32_t columns, const BlurSpanPlan& p, int32_t r) {
  const BlurSpanPlan plan = Variant(p, false);
  BlurColumnsPlain(&plan, source.data(), out->data(), scratch, columns,
                   2 * columns, 2 * columns, r * r);
}

// Intermediate values as a row pass leaves them: 256 times a byte at most.
std::vector<uint16_t> RandomHeights(size_t count, std::mt19937* random) {
  std::uniform_int_distribution<int32_t> height(0, 65280);
  std::vector<uint16_t> values(count);
  for (uint16_t& v : values) {
    v = static_cast<uint16_t>(height(*random));
  }
  return values;
}

// With n = 2r the plan is wide, yet its counts are those of a narrow plan,
// so both variants of each pass run it and must give the same tent.
TEST(BlurPasses, WideAndNarrowAgreeWhereBothApply) {
  std::mt19937 random(5501);
  std::uniform_int_distribution<int32_t> byte(0, 255);
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t n = 2 * r;
    const int32_t across = 5;
    const BlurSpanPlan plan = Plan(n, r);
    ASSERT_TRUE(plan.wide);
    ASSERT_EQ(plan.outMiddle, 0);

    std::vector<uint8_t> rowSource(static_cast<size_t>(across) * n);
    for (uint8_t& x : rowSource) {
      x = static_cast<uint8_t>(byte(random));
    }
    std::vector<uint16_t> wide(rowSource.size()), narrow(rowSource.size());
    RowsWide(rowSource, &wide, across, n, plan, r);
    RowsNarrow(rowSource, &narrow, across, n, plan, r);
    const ReferenceMaps rows =
        ReferenceBlur(rowSource, across, n, 0, 0, across, n, r);
    EXPECT_EQ(wide, rows.intermediate) << "rows, r " << r;
    EXPECT_EQ(narrow, rows.intermediate) << "rows, r " << r;

    // The columns of an n-row intermediate: the reference's column tent of
    // a map whose rows are already intermediate values.
    const std::vector<uint16_t> columnSource =
        RandomHeights(static_cast<size_t>(n) * across, &random);
    std::vector<int32_t> scratch(2 * across);
    std::vector<uint16_t> wideColumns(columnSource.size());
    std::vector<uint16_t> narrowColumns(columnSource.size());
    ColumnsWide(columnSource, &wideColumns, scratch.data(), across, plan, r);
    ColumnsNarrow(columnSource, &narrowColumns, scratch.data(), across, plan,
                  r);
    std::vector<uint16_t> expected(columnSource.size());
    for (int32_t x = 0; x < across; ++x) {
      const auto element = [&](int32_t y) {
        return columnSource[static_cast<size_t>(y) * across + x];
      };
      for (int32_t y = 0; y < n; ++y) {
        expected[static_cast<size_t>(y) * across + x] =
            LimitReference(TentSum(element, n, r, y) / (r * r));
      }
    }
    EXPECT_EQ(wideColumns, expected) << "columns, r " << r;
    EXPECT_EQ(narrowColumns, expected) << "columns, r " << r;
  }
}

// The narrow middle goes four at a time: every remainder of outputs along a
// row and of columns in a column pass, from a fresh, dirty scratch row.
TEST(BlurPasses, NarrowMiddleCoversEveryRemainder) {
  std::mt19937 random(5502);
  const int32_t r = 3;
  for (int32_t n = 2 * r + 1; n <= 2 * r + 9; ++n) {
    const BlurSpanPlan plan = Plan(n, r);
    ASSERT_FALSE(plan.wide);
    for (int32_t columns = 1; columns <= 9; ++columns) {
      const std::vector<uint16_t> source =
          RandomHeights(static_cast<size_t>(n) * columns, &random);
      std::vector<int32_t> scratch(2 * columns, -12345);
      std::vector<uint16_t> out(source.size());
      ColumnsNarrow(source, &out, scratch.data(), columns, plan, r);
      int32_t mismatches = 0;
      for (int32_t x = 0; x < columns; ++x) {
        const auto element = [&](int32_t y) {
          return source[static_cast<size_t>(y) * columns + x];
        };
        for (int32_t y = 0; y < n; ++y) {
          mismatches += out[static_cast<size_t>(y) * columns + x] !=
                        LimitReference(TentSum(element, n, r, y) / (r * r));
        }
      }
      EXPECT_EQ(mismatches, 0) << "n " << n << ", columns " << columns;
    }
    std::vector<uint8_t> rowSource(static_cast<size_t>(n));
    for (uint8_t& x : rowSource) {
      x = static_cast<uint8_t>(random() & 0xFF);
    }
    std::vector<uint16_t> out(rowSource.size());
    RowsNarrow(rowSource, &out, 1, n, plan, r);
    EXPECT_EQ(out, ReferenceBlur(rowSource, 1, n, 0, 0, 1, n, r).intermediate)
        << "row of " << n;
  }
}

// Without a scratch row, or without columns or lines, a pass writes nothing
// and leaves the scratch row alone.
TEST(BlurPasses, NothingToDoWritesNothing) {
  const int32_t r = 4;
  const std::vector<uint16_t> source(200, 1000);
  const std::vector<uint8_t> bytes(200, 200);
  for (const int32_t n : {5, 12}) {
    const BlurSpanPlan plan = Plan(n, r);
    std::vector<uint16_t> out(200, 7);
    ColumnsWide(source, &out, nullptr, 4, plan, r);
    ColumnsNarrow(source, &out, nullptr, 4, plan, r);
    std::vector<int32_t> scratch(8, 99);
    ColumnsWide(source, &out, scratch.data(), 0, plan, r);
    ColumnsNarrow(source, &out, scratch.data(), 0, plan, r);
    ColumnsWide(source, &out, scratch.data(), -3, plan, r);
    ColumnsNarrow(source, &out, scratch.data(), -3, plan, r);
    RowsWide(bytes, &out, 0, n, plan, r);
    RowsNarrow(bytes, &out, 0, n, plan, r);
    RowsWide(bytes, &out, -2, n, plan, r);
    RowsNarrow(bytes, &out, -2, n, plan, r);
    EXPECT_EQ(out, std::vector<uint16_t>(200, 7)) << "n " << n;
    EXPECT_EQ(scratch, std::vector<int32_t>(8, 99)) << "n " << n;
  }
}

}  // namespace
