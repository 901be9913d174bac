// Each vectorised form of the row pass, as the job installs it, against the
// plain one, byte for byte, on random maps: every radius, line lengths on
// both sides of the wide/narrow boundary and across every lane remainder,
// every placement the plans allow at the ends, and guards around every
// buffer and slack in every row; and the column pass in pieces, in every
// form, against the whole pass (the whole column pass's checks:
// blur_columns_check_test). A form this build or this processor lacks is
// skipped, saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "blur/blur_passes.h"
#include "blur/blur_run_order.h"
#include "blur/blur_span_plan.h"
#include "render/cpu_support.h"
#include "tests/support/kernel_check.h"

namespace {

using kernel_check::Form;
using kernel_check::GuardedBuffer;

constexpr int32_t kSlack = 5;     // extra elements at the end of each row
constexpr uint8_t kMark8 = 0xA7;  // in the guards and slack of the 8-bit map
constexpr uint16_t kMark16 = 0xA5A7;
constexpr int32_t kMark32 = 0x5A5A5A5A;

using RowsFunction = void (*)(const BlurSpanPlan*, const uint8_t*, uint16_t*,
                              int32_t, int32_t, int32_t, int32_t);

std::vector<Form<RowsFunction>> RowForms() {
  return kernel_check::InstalledForms(&BevelKernels::blurRows);
}

// One span of a pass: M source elements, the destination placed o after the
// source's start and ending e after its end, radius r.
struct Span {
  int32_t length, offset, endOffset, radius;
  int32_t Outputs() const { return length - offset + endOffset; }
};

// Source lengths for radius r: short ones, both sides of 2r, every remainder
// of eight past it, and lines that cross the row kernel's blocks.
std::vector<int32_t> LengthsFor(int32_t r) {
  std::vector<int32_t> lengths = {1, 2, 3, r, 2 * r - 1, 2 * r};
  for (int32_t k = 1; k <= 17; ++k) {
    lengths.push_back(2 * r + k);
  }
  for (int32_t n : {97, 255, 511, 512, 513, 600, 1031}) {
    if (n > 2 * r + 17) {
      lengths.push_back(n);
    }
  }
  return lengths;
}

// Placements at the ends: the extremes the plans allow and the common one.
std::vector<Span> SpansFor(int32_t r, int32_t length) {
  std::vector<Span> spans;
  for (int32_t o : {-(r - 1), -1, 0, 1, r}) {
    for (int32_t e : {-(r - 1), 0, 1, r - 1}) {
      const Span span{length, o, e, r};
      if (span.Outputs() > 0) {
        spans.push_back(span);
      }
    }
  }
  return spans;
}

BlurSpanPlan PlanOf(const Span& span) {
  BlurSpanPlan plan{};
  PlanBlurSpan(0, span.length, span.offset, span.length + span.endOffset,
               span.radius, &plan);
  return plan;
}

// Row pass: `lines` rows of M source bytes with the slack after each, into
// rows of N outputs plus slack, both maps inside guards; the divisor is r^2
// unless given.
size_t RowMismatchesOf(RowsFunction form, const Span& span, int32_t lines,
                       const GuardedBuffer<uint8_t>& source,
                       int32_t divisor = 0) {
  const BlurSpanPlan plan = PlanOf(span);
  const int32_t sourcePitch = span.length + kSlack;
  const int32_t outPitch = span.Outputs() + kSlack;
  const size_t outSize = static_cast<size_t>(lines) * outPitch;
  GuardedBuffer<uint16_t> plain(outSize, kMark16);
  GuardedBuffer<uint16_t> fast(outSize, kMark16);
  if (divisor == 0) {
    divisor = span.radius * span.radius;
  }
  BlurRowsPlain(&plan, source.data(), plain.data(), lines, sourcePitch,
                2 * outPitch, divisor);
  form(&plan, source.data(), fast.data(), lines, sourcePitch, 2 * outPitch,
       divisor);
  return plain.Mismatches(fast) + fast.SpoiltGuards();
}

// Rows of random bytes, of 0 and 255 runs, or saturated, with random slack
// after each (a pass that read it would give other bytes).
size_t RowMismatches(RowsFunction form, const Span& span, int32_t lines,
                     std::mt19937* random, int32_t divisor = 0) {
  const int32_t sourcePitch = span.length + kSlack;
  GuardedBuffer<uint8_t> source(static_cast<size_t>(lines) * sourcePitch,
                                kMark8);
  std::uniform_int_distribution<int32_t> byte(0, 255);
  std::uniform_int_distribution<int32_t> kind(0, 3);
  for (int32_t y = 0; y < lines; ++y) {
    const int32_t pattern = kind(*random);
    for (int32_t x = 0; x < sourcePitch; ++x) {
      int32_t value = byte(*random);
      if (pattern == 1) {
        value = value < 128 ? 0 : 255;
      } else if (pattern == 2 && x < span.length) {
        value = 255;
      }
      source[static_cast<size_t>(y) * sourcePitch + x] =
          static_cast<uint8_t>(value);
    }
  }
  return RowMismatchesOf(form, span, lines, source, divisor);
}

// The plain steps too: the pieces are held to the whole pass in every form.
std::vector<Form<BlurColumnStepsForm>> ColumnStepForms() {
  BevelKernels plain{};
  ChooseBevelKernels(KernelForm::kPlain, &plain);
  std::vector<Form<BlurColumnStepsForm>> forms = {
      {"Plain", plain.blurColumns, std::string()}};
  for (const auto& form :
       kernel_check::InstalledForms(&BevelKernels::blurColumns)) {
    forms.push_back(form);
  }
  return forms;
}

class BlurRowsCheck : public testing::TestWithParam<Form<RowsFunction>> {};

TEST_P(BlurRowsCheck, MatchesThePlainPassEverywhere) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7101);
  for (int32_t r = 2; r <= 50; ++r) {
    for (const int32_t length : LengthsFor(r)) {
      for (const Span& span : SpansFor(r, length)) {
        EXPECT_EQ(RowMismatches(GetParam().function, span, 3, &random), 0u)
            << "r " << r << ", M " << length << ", o " << span.offset << ", e "
            << span.endOffset;
      }
    }
  }
}

// Divisors other than r^2: below it the quotients pass the height limit,
// above it they do not reach it.
TEST_P(BlurRowsCheck, MatchesThePlainPassForOtherDivisors) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7104);
  for (const int32_t r : {2, 3, 6, 7, 20, 50}) {
    for (const int32_t divisor : {2, r * r / 2, r * r - 1, r * r + 1, 2500}) {
      for (const int32_t length : {2 * r + 1, 2 * r + 8, 97, 600}) {
        for (const Span& span : SpansFor(r, length)) {
          EXPECT_EQ(
              RowMismatches(GetParam().function, span, 3, &random, divisor), 0u)
              << "r " << r << ", d " << divisor << ", M " << length << ", o "
              << span.offset << ", e " << span.endOffset;
        }
      }
    }
  }
}

// Lines that are mostly flat, as layers are: element x of a terrain whose
// runs are `run` elements long, moved on by `phase`. Flat stretches begin and
// end at every place in a block of steps; the narrow dips leave, for r > 16,
// blocks whose trail, mid and lead bytes are all equal while a dip between
// the mid and the lead taps holds S1 away from 0; the saw ends in a flat
// stretch.
struct Terrain {
  const char* name;
  uint8_t (*at)(int32_t x, int32_t run, int32_t phase);
};

uint8_t Noise(int32_t x) {
  return static_cast<uint8_t>((static_cast<uint32_t>(x) * 2654435761u) >> 24);
}

constexpr Terrain kTerrains[] = {
    {"0 and 255",
     [](int32_t x, int32_t run, int32_t phase) -> uint8_t {
       return (x + phase) / run % 2 != 0 ? 255 : 0;
     }},
    {"37 and 200",
     [](int32_t x, int32_t run, int32_t phase) -> uint8_t {
       return (x + phase) / run % 2 != 0 ? 37 : 200;
     }},
    {"90 between noise",
     [](int32_t x, int32_t run, int32_t phase) -> uint8_t {
       return (x + phase) / run % 2 != 0 ? 90 : Noise(x);
     }},
    {"dips in 255",
     [](int32_t x, int32_t run, int32_t phase) -> uint8_t {
       return (x + phase) % (run + 1) == 0 ? 17 : 255;
     }},
    {"a saw into 120",
     [](int32_t x, int32_t run, int32_t phase) -> uint8_t {
       return x < run + phase ? static_cast<uint8_t>(5 * x) : 120;
     }},
};

// Seven lines of a terrain: as AVX2 pairs, the terrain beside noise both
// ways round, beside itself moved on by half a chunk (one line flat where
// the other is not, or flat at another height), and beside itself; the last
// line alone.
size_t TerrainMismatches(RowsFunction form, const Span& span,
                         const Terrain& terrain, int32_t run, int32_t phase,
                         int32_t divisor = 0) {
  constexpr int32_t kLines = 7;
  const int32_t sourcePitch = span.length + kSlack;
  GuardedBuffer<uint8_t> source(static_cast<size_t>(kLines) * sourcePitch,
                                kMark8);
  for (int32_t y = 0; y < kLines; ++y) {
    for (int32_t x = 0; x < sourcePitch; ++x) {
      uint8_t value = terrain.at(x, run, phase);
      if (y == 1 || y == 2 || x >= span.length) {
        value = Noise(x + 1000 * y);
      } else if (y == 5) {
        value = terrain.at(x, run, phase + 8);
      }
      source[static_cast<size_t>(y) * sourcePitch + x] = value;
    }
  }
  return RowMismatchesOf(form, span, kLines, source, divisor);
}

TEST_P(BlurRowsCheck, MatchesThePlainPassOnFlatStretches) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  for (int32_t r = 2; r <= 50; ++r) {
    // Two blocks of outputs, the second one short.
    const Span span{600, r % 3 - 1, 0, r};
    for (const Terrain& terrain : kTerrains) {
      for (const int32_t run : {1, 2, 7, 15, 16, 17, 33, r, 2 * r + 17, 300}) {
        for (int32_t phase = 0; phase < 16; ++phase) {
          EXPECT_EQ(
              TerrainMismatches(GetParam().function, span, terrain, run, phase),
              0u)
              << terrain.name << ", r " << r << ", run " << run << ", phase "
              << phase;
        }
      }
    }
  }
}

// The same through the quotients of other divisors, limited or not.
TEST_P(BlurRowsCheck, MatchesThePlainPassOnFlatStretchesForOtherDivisors) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  for (const int32_t r : {2, 6, 7, 20, 50}) {
    const Span span{200, 0, 0, r};
    for (const int32_t divisor : {2, r * r - 1, r * r + 1, 2500}) {
      for (const Terrain& terrain : kTerrains) {
        for (const int32_t run : {3, 16, 2 * r + 17}) {
          for (int32_t phase = 0; phase < 16; phase += 5) {
            EXPECT_EQ(TerrainMismatches(GetParam().function, span, terrain, run,
                                        phase, divisor),
                      0u)
                << terrain.name << ", r " << r << ", d " << divisor << ", run "
                << run << ", phase " << phase;
          }
        }
      }
    }
  }
}

// A pass with nothing to do writes nothing, in any form.
TEST_P(BlurRowsCheck, NothingToDoWritesNothing) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  const Span span{40, 0, 0, 4};
  const BlurSpanPlan plan = PlanOf(span);
  const std::vector<uint8_t> bytes(400, 200);
  std::vector<uint16_t> out(400, 7);
  GetParam().function(&plan, bytes.data(), out.data(), 0, 40, 80, 16);
  GetParam().function(&plan, bytes.data(), out.data(), -1, 40, 80, 16);
  EXPECT_EQ(out, std::vector<uint16_t>(400, 7));
}

// A random intermediate block for a span (`columns` columns and kSlack more
// in each row) and the plain pass's output over it, run whole.
struct WholeColumnPass {
  std::vector<uint16_t> source;
  GuardedBuffer<uint16_t> whole;
};

WholeColumnPass WholeColumnPassOf(const BlurSpanPlan& plan, const Span& span,
                                  int32_t columns, std::mt19937* random) {
  std::uniform_int_distribution<int32_t> height(0, 65280);
  const int32_t pitch = columns + kSlack;
  WholeColumnPass pass{
      std::vector<uint16_t>(static_cast<size_t>(span.length) * pitch),
      GuardedBuffer<uint16_t>(static_cast<size_t>(span.Outputs()) * pitch,
                              kMark16)};
  for (uint16_t& value : pass.source) {
    value = static_cast<uint16_t>(height(*random));
  }
  std::vector<int32_t> scratch(2 * static_cast<size_t>(columns));
  BlurColumnsPlain(&plan, pass.source.data(), pass.whole.data(), scratch.data(),
                   columns, 2 * pitch, 2 * pitch, span.radius * span.radius);
  return pass;
}

// The column pass run in pieces, cut at every step or at every few steps,
// against the plain pass run whole: the same outputs, and nothing written
// outside them. Each piece reads only the rows BlurSpanStepsWithin allows
// for the rows before its end: the rows past them hold other values, which
// change the outputs if a piece reads them.
class BlurColumnStepsCheck
    : public testing::TestWithParam<Form<BlurColumnStepsForm>> {};

TEST_P(BlurColumnStepsCheck, PiecesWriteWhatTheWholePassWrites) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7105);
  for (const int32_t r : {2, 3, 5, 8, 20, 50}) {
    for (const int32_t length : {2 * r - 1, 2 * r, 2 * r + 1, 2 * r + 9, 97}) {
      for (const Span& span : SpansFor(r, length)) {
        const BlurSpanPlan plan = PlanOf(span);
        const int32_t columns = 11;
        const int32_t pitch = columns + kSlack;
        const WholeColumnPass pass =
            WholeColumnPassOf(plan, span, columns, &random);
        const std::vector<uint16_t>& source = pass.source;
        const GuardedBuffer<uint16_t>& whole = pass.whole;
        const size_t outSize = whole.size();
        const int32_t total = BlurSpanSteps(plan);
        for (const int32_t piece : {1, 2, 3, 7, r, total}) {
          GuardedBuffer<uint16_t> pieces(outSize, kMark16);
          GuardedBuffer<int32_t> scratch(2 * columns, kMark32);
          // The rows a piece may not read yet hold other values.
          std::vector<uint16_t> rows(source.size(), 12345);
          int32_t available = 0;
          for (int32_t step = 0; step < total;) {
            const int32_t end = step + piece < total ? step + piece : total;
            // Rows are made available until the walk can reach `end`.
            while (available < length &&
                   BlurSpanStepsWithin(plan, available) < end) {
              std::copy_n(
                  source.begin() + static_cast<ptrdiff_t>(available) * pitch,
                  pitch,
                  rows.begin() + static_cast<ptrdiff_t>(available) * pitch);
              ++available;
            }
            GetParam().function(&plan, step, end, rows.data(), 0, pieces.data(),
                                0, scratch.data(), columns, 2 * pitch,
                                2 * pitch, r * r);
            step = end;
          }
          EXPECT_EQ(whole.Mismatches(pieces) + scratch.SpoiltGuards(), 0u)
              << "r " << r << ", M " << length << ", o " << span.offset
              << ", e " << span.endOffset << ", pieces of " << piece;
        }
      }
    }
  }
}

// Each piece given only a window of the rows: the intermediate rows from the
// trail tap's next row to the last one available, the output rows its steps
// write, each between guards. A piece that forms a row address from the
// block's first row instead of the window's reads the guards, and one that
// writes past its rows spoils them.
TEST_P(BlurColumnStepsCheck,
       PiecesOnWindowsOfTheRowsWriteWhatTheWholePassWrites) {
  KERNEL_CHECK_SKIP_MISSING(GetParam());
  std::mt19937 random(7106);
  for (const int32_t r : {2, 3, 5, 20, 50}) {
    for (const int32_t length : {2 * r + 1, 2 * r + 9, 97}) {
      for (const Span& span : SpansFor(r, length)) {
        const BlurSpanPlan plan = PlanOf(span);
        const int32_t columns = 19;
        const int32_t pitch = columns + kSlack;
        const WholeColumnPass pass =
            WholeColumnPassOf(plan, span, columns, &random);
        const std::vector<uint16_t>& source = pass.source;
        const GuardedBuffer<uint16_t>& whole = pass.whole;
        const size_t outSize = whole.size();
        const int32_t total = BlurSpanSteps(plan);
        for (const int32_t piece : {1, 4, 9, r}) {
          GuardedBuffer<uint16_t> pieces(outSize, kMark16);
          std::vector<int32_t> scratch(2 * columns);
          size_t spoilt = 0;
          for (int32_t step = 0; step < total;) {
            const int32_t end = step + piece < total ? step + piece : total;
            const BlurSpanPosition at = BlurSpanPositionAfter(plan, step);
            const BlurSpanPosition after = BlurSpanPositionAfter(plan, end);
            const auto rowsOf = [pitch](int32_t rows) {
              return static_cast<size_t>(rows) * static_cast<size_t>(pitch);
            };
            GuardedBuffer<uint16_t> window(rowsOf(after.lead - at.trail),
                                           kMark16);
            std::copy_n(
                source.begin() + static_cast<ptrdiff_t>(rowsOf(at.trail)),
                window.size(), window.data());
            GuardedBuffer<uint16_t> out(rowsOf(after.out - at.out), kMark16);
            GetParam().function(&plan, step, end, window.data(), at.trail,
                                out.data(), at.out, scratch.data(), columns,
                                2 * pitch, 2 * pitch, r * r);
            std::copy_n(out.data(), out.size(), pieces.data() + rowsOf(at.out));
            spoilt += window.SpoiltGuards() + out.SpoiltGuards();
            step = end;
          }
          EXPECT_EQ(whole.Mismatches(pieces) + spoilt, 0u)
              << "r " << r << ", M " << length << ", o " << span.offset
              << ", e " << span.endOffset << ", pieces of " << piece;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, BlurColumnStepsCheck,
                         testing::ValuesIn(ColumnStepForms()),
                         kernel_check::FormName<BlurColumnStepsForm>);

INSTANTIATE_TEST_SUITE_P(Forms, BlurRowsCheck, testing::ValuesIn(RowForms()),
                         kernel_check::FormName<RowsFunction>);

}  // namespace
