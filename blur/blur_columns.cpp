#include <cstddef>
#include <cstdint>

#include "blur/blur_height_map.h"
#include "blur/blur_passes.h"
#include "blur/blur_run_order.h"
#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

// Where the walk down all columns stands. The taps are row offsets, in
// elements, from the intermediate block's first row; a tap's row pointer is
// formed only while the tap is inside, so no pointer strays past the block.
struct ColumnWalk {
  const uint16_t* source;      // intermediate block, row 0, column 0
  uint16_t* destination;       // destination block, row 0, column 0
  int32_t* sums;               // (S1, S2) of column j at 2j and 2j + 1
  int32_t columns;             // columns of both blocks; at least 1
  ptrdiff_t sourcePitch;       // intermediate row step, elements
  ptrdiff_t destinationPitch;  // destination row step, elements
  ptrdiff_t lead;              // offset of the lead tap's next row
  ptrdiff_t mid;               // offset of the mid tap's next row
  ptrdiff_t trail;             // offset of the trail tap's next row
  ptrdiff_t out;               // offset of the next output row
  ReciprocalDivisor reciprocal;
};

// Every column's S1 and S2 after one step, the output row written when asked.
// S2 <= 65280 * 2500 = 163,200,000 < 2^31 is the dividend itself: the
// intermediate values already carry the factor 256.
template <bool kLead, bool kMid, bool kTrail, bool kWrite>
static inline int32_t* ColumnsStep(int32_t* pair, int32_t* pairsEnd,
                                   const uint16_t* lead, const uint16_t* mid,
                                   const uint16_t* trail, uint16_t* out,
                                   const ReciprocalDivisor& reciprocal) {
  for (; pair != pairsEnd; pair += 2) {
    int32_t slope = pair[0];
    if constexpr (kLead) {
      slope += *lead++;
    }
    if constexpr (kMid) {
      slope -= 2 * *mid++;
    }
    if constexpr (kTrail) {
      slope += *trail++;
    }
    const int32_t sum = pair[1] + slope;
    pair[0] = slope;
    pair[1] = sum;
    if constexpr (kWrite) {
      *out++ = LimitHeight(DivideByReciprocal(reciprocal, sum));
    }
  }
  return pair;
}

// One run of `count` like steps over all columns, row by row.
template <bool kLead, bool kMid, bool kTrail, bool kWrite>
static void ColumnRun(ColumnWalk* walk, int32_t count) {
  int32_t* const pairsEnd = walk->sums + 2 * walk->columns;
  for (int32_t step = 0; step < count; ++step) {
    const uint16_t* lead = kLead ? walk->source + walk->lead : nullptr;
    const uint16_t* mid = kMid ? walk->source + walk->mid : nullptr;
    const uint16_t* trail = kTrail ? walk->source + walk->trail : nullptr;
    uint16_t* out = kWrite ? walk->destination + walk->out : nullptr;
    ColumnsStep<kLead, kMid, kTrail, kWrite>(walk->sums, pairsEnd, lead, mid,
                                             trail, out, walk->reciprocal);
    if constexpr (kLead) {
      walk->lead += walk->sourcePitch;
    }
    if constexpr (kMid) {
      walk->mid += walk->sourcePitch;
    }
    if constexpr (kTrail) {
      walk->trail += walk->sourcePitch;
    }
    if constexpr (kWrite) {
      walk->out += walk->destinationPitch;
    }
  }
}

// Steps with no tap inside and no output change only S2, by S1 each.
static void ColumnIdle(ColumnWalk* walk, int32_t count) {
  if (count <= 0) {
    return;
  }
  int32_t* const pairsEnd = walk->sums + 2 * walk->columns;
  for (int32_t* pair = walk->sums; pair != pairsEnd; pair += 2) {
    pair[1] += pair[0] * count;
  }
}

// The narrow middle: all three taps, four columns per iteration, then the
// remaining 0 to 3 columns one by one.
static void ColumnMiddleByFour(ColumnWalk* walk, int32_t count) {
  const int32_t quads = walk->columns / 4;
  const ReciprocalDivisor& reciprocal = walk->reciprocal;
  int32_t* const pairsEnd = walk->sums + 2 * walk->columns;
  for (int32_t step = 0; step < count; ++step) {
    const uint16_t* lead = walk->source + walk->lead;
    const uint16_t* mid = walk->source + walk->mid;
    const uint16_t* trail = walk->source + walk->trail;
    uint16_t* out = walk->destination + walk->out;
    int32_t* pair = walk->sums;
    for (int32_t quad = 0; quad < quads; ++quad) {
      const int32_t slope0 = pair[0] + lead[0] - 2 * mid[0] + trail[0];
      const int32_t slope1 = pair[2] + lead[1] - 2 * mid[1] + trail[1];
      const int32_t slope2 = pair[4] + lead[2] - 2 * mid[2] + trail[2];
      const int32_t slope3 = pair[6] + lead[3] - 2 * mid[3] + trail[3];
      const int32_t sum0 = pair[1] + slope0;
      const int32_t sum1 = pair[3] + slope1;
      const int32_t sum2 = pair[5] + slope2;
      const int32_t sum3 = pair[7] + slope3;
      pair[0] = slope0;
      pair[1] = sum0;
      pair[2] = slope1;
      pair[3] = sum1;
      pair[4] = slope2;
      pair[5] = sum2;
      pair[6] = slope3;
      pair[7] = sum3;
      out[0] = LimitHeight(DivideByReciprocal(reciprocal, sum0));
      out[1] = LimitHeight(DivideByReciprocal(reciprocal, sum1));
      out[2] = LimitHeight(DivideByReciprocal(reciprocal, sum2));
      out[3] = LimitHeight(DivideByReciprocal(reciprocal, sum3));
      pair += 8;
      lead += 4;
      mid += 4;
      trail += 4;
      out += 4;
    }
    ColumnsStep<true, true, true, true>(pair, pairsEnd, lead, mid, trail, out,
                                        reciprocal);
    walk->lead += walk->sourcePitch;
    walk->mid += walk->sourcePitch;
    walk->trail += walk->sourcePitch;
    walk->out += walk->destinationPitch;
  }
}

// Sets every tap where the walk stands after `first` steps and, at the
// first step, clears the pairs the pass uses. False when there is nothing to
// do: no columns, or no scratch row.
static bool StartColumns(const BlurSpanPlan& plan, int32_t first,
                         const uint16_t* intermediate, int32_t intermediateRow,
                         uint16_t* destination, int32_t destinationRow,
                         int32_t* sums, int32_t columns,
                         int32_t intermediatePitch, int32_t destinationPitch,
                         int32_t divisor, ColumnWalk* walk) {
  if (columns <= 0 || sums == nullptr) {
    return false;
  }
  if (first <= 0) {
    for (int32_t i = 0; i < 2 * columns; ++i) {
      sums[i] = 0;
    }
  }
  const BlurColumnTaps taps =
      BlurColumnTapsAfter(plan, first, intermediateRow, destinationRow,
                          intermediatePitch, destinationPitch);
  *walk = ColumnWalk{intermediate,
                     destination,
                     sums,
                     columns,
                     taps.sourcePitch,
                     taps.destinationPitch,
                     taps.lead,
                     taps.mid,
                     taps.trail,
                     taps.out,
                     PrepareReciprocalDivisor(divisor)};
  return true;
}

// The walk of a row pass, run down every column at once: one step moves each
// column's tent centre from row p - 1 to row p,
//
//   row p-r-1  trail   S1 += x      (leaves the back box)
//   row p-1    mid     S1 -= 2 x    (crosses from the front box to the back)
//   row p+r-1  lead    S1 += x      (enters the front box)
//              then    S2 += S1 = T(p),
//
// for columns j = 0 .. columns-1 of each row in turn, the pair (S1, S2) of
// column j at scratch elements 2j and 2j + 1. So the intermediate and the
// destination are read and written row by row in memory order. Output =
// min(65280, floor(S2 / r^2)).
void BlurColumnStepsPlain(const BlurSpanPlan* plan, int32_t firstStep,
                          int32_t endStep, const uint16_t* intermediate,
                          int32_t intermediateRow, uint16_t* destination,
                          int32_t destinationRow, int32_t* scratchRow,
                          int32_t columns, int32_t intermediatePitch,
                          int32_t destinationPitch, int32_t divisor) {
  ColumnWalk walk;
  if (!StartColumns(*plan, firstStep, intermediate, intermediateRow,
                    destination, destinationRow, scratchRow, columns,
                    intermediatePitch, destinationPitch, divisor, &walk)) {
    return;
  }
  RunBlurSpanPlanSteps(
      *plan, firstStep, endStep,
      [&walk](auto kind, int32_t count) {
        using Kind = decltype(kind);
        if constexpr (Kind::kLead && Kind::kMid && Kind::kTrail) {
          ColumnMiddleByFour(&walk, count);
        } else {
          ColumnRun<Kind::kLead, Kind::kMid, Kind::kTrail, Kind::kWrite>(&walk,
                                                                         count);
        }
      },
      [&walk](int32_t count) { ColumnIdle(&walk, count); });
}
