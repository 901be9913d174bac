// The column pass in lanes, written once over a vocabulary of lanes L
// (blur_lanes_128.h, blur_lanes_256.h): a block of L::kColumns columns at a
// time. Included after its vocabulary by the files
// of one width: everything here has internal linkage, and it calls no inline
// function of a shared header but the plain steps' division, which only the
// 128-bit width reaches (its L::kPlainTail).
//
// Unlike the plain pass, which keeps (S1, S2) interleaved per column, the
// scratch row holds every column's S1 in its first `columns` elements and
// every S2 in the next `columns`, a block's in the lanes' order (columns
// 0-3 | 8-11, 4-7 | 12-15 of sixteen in 256-bit lanes), so that a block's
// load and store without shuffles; the last columns outside whole blocks
// (the tail) keep theirs in column order. The sums are the same numbers in
// the same order of steps, so the quotients are too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blur/blur_passes.h"
#include "blur/blur_quotients_body.h"
#include "blur/blur_run_order.h"
#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

namespace {

struct ColumnLanes {
  const uint16_t* source;      // intermediate block, row 0, column 0
  uint16_t* destination;       // destination block, row 0, column 0
  int32_t* slopes;             // S1
  int32_t* sums;               // S2
  int32_t columns;             // columns of both blocks; at least 1
  int32_t blocked;             // columns in whole blocks
  ptrdiff_t sourcePitch;       // intermediate row step, elements
  ptrdiff_t destinationPitch;  // destination row step, elements
  ptrdiff_t lead;              // offset of the lead tap's next row
  ptrdiff_t mid;               // offset of the mid tap's next row
  ptrdiff_t trail;             // offset of the trail tap's next row
  ptrdiff_t out;               // offset of the next output row
  ReciprocalDivisor reciprocal;
};

// An output row's heights from a block's sums, columns 0 to 3 (low) and 4 to
// 7 (high) of each 128-bit half, in column order.
//
// Any divisor: through the reciprocal, then limited.
template <typename L>
struct ReciprocalHeights {
  ReciprocalLanes<L> lanes;
  typename L::Int operator()(typename L::Int low, typename L::Int high) const {
    return LimitHeightLanes<L>(DivideLanesByReciprocal<L>(lanes, low),
                               DivideLanesByReciprocal<L>(lanes, high));
  }
};

// d = r^2 of the plan's own radius r: every S2 is a tent sum of 16-bit
// values, at most 65535 d, and the quotient comes from the high halves of
// the products.
template <typename L, bool kMoveDown>
struct SquareHeights {
  typename L::Int multiplier;
  typename L::Int operator()(typename L::Int low, typename L::Int high) const {
    return OrderedHighQuotients<L, kMoveDown>(multiplier, low, high);
  }
};

// The heights of steps that write none: one copy of those steps serves
// every kind of heights.
template <typename L>
struct NoHeights {
  typename L::Int operator()(typename L::Int, typename L::Int) const {
    return L::Zero();
  }
};

// A block of 16-bit values widened to two vectors of 32-bit ones.
template <typename L>
inline void Widen(const uint16_t* values, typename L::Int* low,
                  typename L::Int* high) {
  const auto loaded = L::Load(values);
  *low = L::WidenLow16(loaded);
  *high = L::WidenHigh16(loaded);
}

// Flat stretches: where the lead, mid and trail rows of a block hold the same
// value column by column, every change of S1 is 0; where S1 is 0 as well,
// S2 stays as it is, and each output row is the quotient of the sums the
// block carries in. Real layers are mostly flat (long runs of clear and of
// opaque pixels), so most blocks take this way: one quotient for all their
// rows, and the sums neither changed nor stored.
template <typename L, int32_t kRows>
inline bool FlatSteps(typename L::Int slopeLow, typename L::Int slopeHigh,
                      const uint16_t* lead, const uint16_t* mid,
                      const uint16_t* trail, ptrdiff_t sourcePitch) {
  auto differ = L::Or(slopeLow, slopeHigh);
  for (int32_t k = 0; k < kRows; ++k) {
    const auto middle = L::Load(mid + k * sourcePitch);
    differ =
        L::Or(differ, L::Or(L::Xor(L::Load(lead + k * sourcePitch), middle),
                            L::Xor(L::Load(trail + k * sourcePitch), middle)));
  }
  return L::IsZero(differ);
}

// kRows like steps of one block, down rows one pitch apart from lead, mid,
// trail and out, with S1 and S2 (at slopes[0..] and sums[0..], the lanes'
// order) kept in registers between them: the scratch row is read and written
// once for all kRows. S1 takes the taps, S2 += S1, and the heights are
// written when asked. S2 <= 65280 * 2500 < 2^31 is the dividend itself.
template <typename L, bool kLead, bool kMid, bool kTrail, bool kWrite,
          int32_t kRows, typename Heights>
inline void BlockSteps(const Heights& heights, int32_t* slopes, int32_t* sums,
                       const uint16_t* lead, const uint16_t* mid,
                       const uint16_t* trail, uint16_t* out,
                       ptrdiff_t sourcePitch, ptrdiff_t outPitch) {
  constexpr int32_t kHalf = L::kColumns / 2;
  auto slopeLow = L::Load(slopes);
  auto slopeHigh = L::Load(slopes + kHalf);
  if constexpr (kLead && kMid && kTrail && kWrite) {
    if (FlatSteps<L, kRows>(slopeLow, slopeHigh, lead, mid, trail,
                            sourcePitch)) {
      const auto same = heights(L::Load(sums), L::Load(sums + kHalf));
      for (int32_t k = 0; k < kRows; ++k) {
        L::Store(out + k * outPitch, same);
      }
      return;
    }
  }
  // The sums are loaded past the flat test: with eight vector registers,
  // held across it, they measured slower.
  auto sumLow = L::Load(sums);
  auto sumHigh = L::Load(sums + kHalf);
  for (int32_t k = 0; k < kRows; ++k) {
    typename L::Int low;
    typename L::Int high;
    if constexpr (kLead) {
      Widen<L>(lead + k * sourcePitch, &low, &high);
      slopeLow = L::Add32(slopeLow, low);
      slopeHigh = L::Add32(slopeHigh, high);
    }
    if constexpr (kMid) {
      Widen<L>(mid + k * sourcePitch, &low, &high);
      slopeLow = L::Sub32(slopeLow, L::Add32(low, low));
      slopeHigh = L::Sub32(slopeHigh, L::Add32(high, high));
    }
    if constexpr (kTrail) {
      Widen<L>(trail + k * sourcePitch, &low, &high);
      slopeLow = L::Add32(slopeLow, low);
      slopeHigh = L::Add32(slopeHigh, high);
    }
    sumLow = L::Add32(sumLow, slopeLow);
    sumHigh = L::Add32(sumHigh, slopeHigh);
    if constexpr (kWrite) {
      L::Store(out + k * outPitch, heights(sumLow, sumHigh));
    }
  }
  L::Store(slopes, slopeLow);
  L::Store(slopes + kHalf, slopeHigh);
  L::Store(sums, sumLow);
  L::Store(sums + kHalf, sumHigh);
}

// The tail's step: its columns one by one, as the plain pass steps them.
// Out of line, one copy for every kind of heights: it runs once a row.
template <bool kLead, bool kMid, bool kTrail, bool kWrite>
BLUR_NOINLINE void PlainTailStep(const ColumnLanes& walk, const uint16_t* lead,
                                 const uint16_t* mid, const uint16_t* trail,
                                 uint16_t* out) {
  for (int32_t j = walk.blocked; j < walk.columns; ++j) {
    int32_t slope = walk.slopes[j];
    if constexpr (kLead) {
      slope += lead[j];
    }
    if constexpr (kMid) {
      slope -= 2 * mid[j];
    }
    if constexpr (kTrail) {
      slope += trail[j];
    }
    const int32_t sum = walk.sums[j] + slope;
    walk.slopes[j] = slope;
    walk.sums[j] = sum;
    if constexpr (kWrite) {
      out[j] = LimitHeight(DivideByReciprocal(walk.reciprocal, sum));
    }
  }
}

// The tail's step as a block: its columns, whose sums the scratch row keeps
// in column order, copied into a zero-padded block on the stack, stepped
// there as a block, and copied back. The padding lanes take zero taps from
// zero sums, so their quotients are 0 and unused.
template <typename L, bool kLead, bool kMid, bool kTrail, bool kWrite,
          typename Heights>
void BlockTailStep(const ColumnLanes& walk, const Heights& heights,
                   const uint16_t* lead, const uint16_t* mid,
                   const uint16_t* trail, uint16_t* out) {
  constexpr int32_t kColumns = L::kColumns;
  const int32_t first = walk.blocked;
  const size_t count = static_cast<size_t>(walk.columns - first);
  alignas(32) int32_t slopes[kColumns] = {};
  alignas(32) int32_t sums[kColumns] = {};
  alignas(32) uint16_t taps[3][kColumns] = {};
  alignas(32) uint16_t heightsOut[kColumns];
  L::CopyFewBytes(walk.slopes + first, slopes, count * sizeof(int32_t));
  L::CopyFewBytes(walk.sums + first, sums, count * sizeof(int32_t));
  L::ExchangeHalves(slopes);
  L::ExchangeHalves(sums);
  if constexpr (kLead) {
    L::CopyFewBytes(lead + first, taps[0], count * sizeof(uint16_t));
  }
  if constexpr (kMid) {
    L::CopyFewBytes(mid + first, taps[1], count * sizeof(uint16_t));
  }
  if constexpr (kTrail) {
    L::CopyFewBytes(trail + first, taps[2], count * sizeof(uint16_t));
  }
  BlockSteps<L, kLead, kMid, kTrail, kWrite, 1>(
      heights, slopes, sums, taps[0], taps[1], taps[2], heightsOut, 0, 0);
  L::ExchangeHalves(slopes);
  L::ExchangeHalves(sums);
  L::CopyFewBytes(slopes, walk.slopes + first, count * sizeof(int32_t));
  L::CopyFewBytes(sums, walk.sums + first, count * sizeof(int32_t));
  if constexpr (kWrite) {
    L::CopyFewBytes(heightsOut, out + first, count * sizeof(uint16_t));
  }
}

// One step of the tail, the columns past the whole blocks.
template <typename L, bool kLead, bool kMid, bool kTrail, bool kWrite,
          typename Heights>
inline void TailStep(const ColumnLanes& walk, const Heights& heights,
                     const uint16_t* lead, const uint16_t* mid,
                     const uint16_t* trail, uint16_t* out) {
  if constexpr (L::kPlainTail) {
    PlainTailStep<kLead, kMid, kTrail, kWrite>(walk, lead, mid, trail, out);
  } else {
    BlockTailStep<L, kLead, kMid, kTrail, kWrite>(walk, heights, lead, mid,
                                                  trail, out);
  }
}

// kRows like steps over every column, the output rows written when asked.
// The walk's fields are read once, into locals: the stores of the sums
// could otherwise change them, for all the compiler knows, and it would
// read them again for every block.
template <typename L, bool kLead, bool kMid, bool kTrail, bool kWrite,
          int32_t kRows, typename Heights>
inline void ColumnLanesSteps(const ColumnLanes& walk, const Heights& heights,
                             const uint16_t* lead, const uint16_t* mid,
                             const uint16_t* trail, uint16_t* out) {
  int32_t* const slopes = walk.slopes;
  int32_t* const sums = walk.sums;
  const int32_t blocked = walk.blocked;
  const ptrdiff_t sourcePitch = walk.sourcePitch;
  const ptrdiff_t destinationPitch = walk.destinationPitch;
  for (int32_t j = 0; j < blocked; j += L::kColumns) {
    BlockSteps<L, kLead, kMid, kTrail, kWrite, kRows>(
        heights, slopes + j, sums + j, kLead ? lead + j : nullptr,
        kMid ? mid + j : nullptr, kTrail ? trail + j : nullptr,
        kWrite ? out + j : nullptr, sourcePitch, destinationPitch);
  }
  if (blocked == walk.columns) {
    return;
  }
  for (int32_t k = 0; k < kRows; ++k) {
    TailStep<L, kLead, kMid, kTrail, kWrite>(
        walk, heights, kLead ? lead + k * sourcePitch : nullptr,
        kMid ? mid + k * sourcePitch : nullptr,
        kTrail ? trail + k * sourcePitch : nullptr,
        kWrite ? out + k * destinationPitch : nullptr);
  }
}

// One run of `count` like steps over all columns, row by row, L::kStepRows
// at a time where the run has them; a step's rows are the same either way.
// A tap's row pointer is formed only while the tap is inside, as in the
// plain pass.
template <typename L, bool kLead, bool kMid, bool kTrail, bool kWrite,
          int32_t kRows, typename Heights>
void ColumnLanesRunBy(ColumnLanes* walk, const Heights& heights,
                      int32_t steps) {
  for (int32_t step = 0; step < steps; step += kRows) {
    const uint16_t* lead = kLead ? walk->source + walk->lead : nullptr;
    const uint16_t* mid = kMid ? walk->source + walk->mid : nullptr;
    const uint16_t* trail = kTrail ? walk->source + walk->trail : nullptr;
    uint16_t* out = kWrite ? walk->destination + walk->out : nullptr;
    ColumnLanesSteps<L, kLead, kMid, kTrail, kWrite, kRows>(
        *walk, heights, lead, mid, trail, out);
    if constexpr (kLead) {
      walk->lead += kRows * walk->sourcePitch;
    }
    if constexpr (kMid) {
      walk->mid += kRows * walk->sourcePitch;
    }
    if constexpr (kTrail) {
      walk->trail += kRows * walk->sourcePitch;
    }
    if constexpr (kWrite) {
      walk->out += kRows * walk->destinationPitch;
    }
  }
}

template <typename L, bool kLead, bool kMid, bool kTrail, bool kWrite,
          typename Heights>
void ColumnLanesRun(ColumnLanes* walk, const Heights& heights, int32_t count) {
  constexpr int32_t kRows = L::kStepRows;
  int32_t whole = 0;
  if constexpr (kRows > 1) {
    whole = count - count % kRows;
    ColumnLanesRunBy<L, kLead, kMid, kTrail, kWrite, kRows>(walk, heights,
                                                            whole);
  }
  ColumnLanesRunBy<L, kLead, kMid, kTrail, kWrite, 1>(walk, heights,
                                                      count - whole);
}

// Steps with no tap inside and no output change only S2, by S1 each; the
// order of the elements does not matter.
inline void ColumnLanesIdle(ColumnLanes* walk, int32_t count) {
  if (count <= 0) {
    return;
  }
  for (int32_t j = 0; j < walk->columns; ++j) {
    walk->sums[j] += walk->slopes[j] * count;
  }
}

// The plan's runs with the given heights; kNarrowOnly for heights that only
// a narrow plan takes, whose wide-only runs are then not compiled.
template <typename L, bool kNarrowOnly, typename Heights>
void RunColumns(const BlurSpanPlan& plan, int32_t firstStep, int32_t endStep,
                ColumnLanes* walk, const Heights& heights) {
  RunBlurSpanPlanSteps<kNarrowOnly>(
      plan, firstStep, endStep,
      [walk, &heights](auto kind, int32_t count) {
        using Kind = decltype(kind);
        if constexpr (Kind::kWrite) {
          ColumnLanesRun<L, Kind::kLead, Kind::kMid, Kind::kTrail, true>(
              walk, heights, count);
        } else {
          ColumnLanesRun<L, Kind::kLead, Kind::kMid, Kind::kTrail, false>(
              walk, NoHeights<L>{}, count);
        }
      },
      [walk](int32_t count) { ColumnLanesIdle(walk, count); });
}

// The column pass in pieces in lanes L, with the contract of
// BlurColumnStepsPlain.
template <typename L>
void BlurColumnStepsInLanes(const BlurSpanPlan* plan, int32_t firstStep,
                            int32_t endStep, const uint16_t* intermediate,
                            int32_t intermediateRow, uint16_t* destination,
                            int32_t destinationRow, int32_t* scratchRow,
                            int32_t columns, int32_t intermediatePitch,
                            int32_t destinationPitch, int32_t divisor) {
  // The lanes divide by r^2 of 4 or more; anything smaller goes plain.
  if (divisor < 2) {
    BlurColumnStepsPlain(plan, firstStep, endStep, intermediate,
                         intermediateRow, destination, destinationRow,
                         scratchRow, columns, intermediatePitch,
                         destinationPitch, divisor);
    return;
  }
  if (columns <= 0 || scratchRow == nullptr) {
    return;
  }
  if (firstStep <= 0) {
    for (int32_t i = 0; i < 2 * columns; ++i) {
      scratchRow[i] = 0;
    }
  }
  const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(divisor);
  const BlurColumnTaps taps =
      BlurColumnTapsAfter(*plan, firstStep, intermediateRow, destinationRow,
                          intermediatePitch, destinationPitch);
  ColumnLanes walk{intermediate,     destination,
                   scratchRow,       scratchRow + columns,
                   columns,          columns - columns % L::kColumns,
                   taps.sourcePitch, taps.destinationPitch,
                   taps.lead,        taps.mid,
                   taps.trail,       taps.out,
                   reciprocal};
  // Only a narrow plan tells its radius, and so bounds S2 by 65535 r^2: the
  // quotients from the high halves serve narrow plans alone.
  const int32_t radius = plan->wide ? 0 : plan->skipLeadMid + plan->outLeadMid;
  if (divisor <= kMaxHighProductDivisor && divisor == radius * radius) {
    const HighProductLanes<L> lanes = HighProductLanesOf<L>(divisor);
    if (lanes.k == 0) {
      RunColumns<L, true>(*plan, firstStep, endStep, &walk,
                          SquareHeights<L, false>{lanes.multiplier});
    } else {
      RunColumns<L, true>(*plan, firstStep, endStep, &walk,
                          SquareHeights<L, true>{lanes.multiplier});
    }
  } else {
    RunColumns<L, false>(
        *plan, firstStep, endStep, &walk,
        ReciprocalHeights<L>{ReciprocalLanesOf<L>(reciprocal)});
  }
}

}  // namespace

// The form of one width, `name`, over lanes L: the entry every width's file
// defines, with the contract of BlurColumnStepsPlain (blur_passes.h).
#define BLUR_COLUMN_STEPS_FORM(name, L)                                      \
  void name(const BlurSpanPlan* plan, int32_t firstStep, int32_t endStep,    \
            const uint16_t* intermediate, int32_t intermediateRow,           \
            uint16_t* destination, int32_t destinationRow,                   \
            int32_t* scratchRow, int32_t columns, int32_t intermediatePitch, \
            int32_t destinationPitch, int32_t divisor) {                     \
    BlurColumnStepsInLanes<L>(plan, firstStep, endStep, intermediate,        \
                              intermediateRow, destination, destinationRow,  \
                              scratchRow, columns, intermediatePitch,        \
                              destinationPitch, divisor);                    \
  }
