#include <cstddef>
#include <cstdint>

#include "blur/blur_passes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "blur/blur_run_order.h"
#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"
#include "blur/reciprocal_divisor_sse2.h"

// The column pass eight columns at a time. Unlike the plain pass, which keeps
// (S1, S2) interleaved per column, the scratch row holds every column's S1 in
// its first `columns` elements and every S2 in the next `columns`, so that
// eight of each load and store without shuffles. The sums are the same
// numbers in the same order of steps, so the quotients are too.
struct ColumnLanes {
  const uint16_t* source;      // intermediate block, row 0, column 0
  uint16_t* destination;       // destination block, row 0, column 0
  int32_t* slopes;             // S1 of column j at j
  int32_t* sums;               // S2 of column j at j
  int32_t columns;             // columns of both blocks; at least 1
  ptrdiff_t sourcePitch;       // intermediate row step, elements
  ptrdiff_t destinationPitch;  // destination row step, elements
  ptrdiff_t lead;              // offset of the lead tap's next row
  ptrdiff_t mid;               // offset of the mid tap's next row
  ptrdiff_t trail;             // offset of the trail tap's next row
  ptrdiff_t out;               // offset of the next output row
  ReciprocalDivisor reciprocal;
};

// An output row's heights from eight sums, columns 0 to 3 and 4 to 7.
// Any divisor: through the reciprocal, then limited.
struct ReciprocalHeights {
  ReciprocalLanes lanes;
  __m128i operator()(__m128i low, __m128i high) const {
    return LimitHeightLanes(DivideLanesByReciprocal(lanes, low),
                            DivideLanesByReciprocal(lanes, high));
  }
};

// d = r^2 of the plan's own radius r: every S2 is a tent sum of
// 16-bit values, at most 65535 d, and the quotient comes from the high
// halves of the products.
template <bool kMoveDown>
struct SquareHeights {
  __m128i multiplier;
  __m128i operator()(__m128i low, __m128i high) const {
    return OrderedHighQuotients<kMoveDown>(multiplier, low, high);
  }
};

// Eight 16-bit values widened to two vectors of four 32-bit ones.
static inline void Widen(const uint16_t* values, __m128i* low, __m128i* high) {
  const __m128i loaded =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
  const __m128i zero = _mm_setzero_si128();
  *low = _mm_unpacklo_epi16(loaded, zero);
  *high = _mm_unpackhi_epi16(loaded, zero);
}

// Flat stretches: where the lead, mid and trail rows hold the same value
// column by column, every change of S1 is 0; where S1 is 0 as well, S2 stays
// as it is and the output is the quotient of the sums carried in. Real
// layers are mostly flat (long runs of clear and of opaque pixels), so most
// steps of eight columns take this way and leave the sums unstored.
static inline bool FlatStep(__m128i slopeLow, __m128i slopeHigh,
                            const uint16_t* lead, const uint16_t* mid,
                            const uint16_t* trail) {
  const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mid));
  const __m128i differ = _mm_or_si128(
      _mm_or_si128(slopeLow, slopeHigh),
      _mm_or_si128(
          _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lead)),
                        middle),
          _mm_xor_si128(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(trail)),
              middle)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) ==
         0xFFFF;
}

// One step over every column: S1 takes the taps, S2 += S1, the output row is
// written when asked. S2 <= 65280 * 2500 < 2^31 is the dividend itself.
template <bool kLead, bool kMid, bool kTrail, bool kWrite, typename Heights>
static void ColumnLanesStep(const ColumnLanes& walk, const Heights& heights,
                            const uint16_t* lead, const uint16_t* mid,
                            const uint16_t* trail, uint16_t* out) {
  int32_t* const slopes = walk.slopes;
  int32_t* const sums = walk.sums;
  const int32_t columns = walk.columns;
  int32_t j = 0;
  for (; j + 8 <= columns; j += 8) {
    __m128i slopeLow = _mm_loadu_si128(reinterpret_cast<__m128i*>(slopes + j));
    __m128i slopeHigh =
        _mm_loadu_si128(reinterpret_cast<__m128i*>(slopes + j + 4));
    if constexpr (kLead && kMid && kTrail && kWrite) {
      if (FlatStep(slopeLow, slopeHigh, lead + j, mid + j, trail + j)) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + j),
            heights(_mm_loadu_si128(reinterpret_cast<__m128i*>(sums + j)),
                    _mm_loadu_si128(reinterpret_cast<__m128i*>(sums + j + 4))));
        continue;
      }
    }
    __m128i low;
    __m128i high;
    if constexpr (kLead) {
      Widen(lead + j, &low, &high);
      slopeLow = _mm_add_epi32(slopeLow, low);
      slopeHigh = _mm_add_epi32(slopeHigh, high);
    }
    if constexpr (kMid) {
      Widen(mid + j, &low, &high);
      slopeLow = _mm_sub_epi32(slopeLow, _mm_add_epi32(low, low));
      slopeHigh = _mm_sub_epi32(slopeHigh, _mm_add_epi32(high, high));
    }
    if constexpr (kTrail) {
      Widen(trail + j, &low, &high);
      slopeLow = _mm_add_epi32(slopeLow, low);
      slopeHigh = _mm_add_epi32(slopeHigh, high);
    }
    const __m128i sumLow = _mm_add_epi32(
        _mm_loadu_si128(reinterpret_cast<__m128i*>(sums + j)), slopeLow);
    const __m128i sumHigh = _mm_add_epi32(
        _mm_loadu_si128(reinterpret_cast<__m128i*>(sums + j + 4)), slopeHigh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slopes + j), slopeLow);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slopes + j + 4), slopeHigh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j), sumLow);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 4), sumHigh);
    if constexpr (kWrite) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                       heights(sumLow, sumHigh));
    }
  }
  // The last 0 to 7 columns one by one.
  for (; j < columns; ++j) {
    int32_t slope = slopes[j];
    if constexpr (kLead) {
      slope += lead[j];
    }
    if constexpr (kMid) {
      slope -= 2 * mid[j];
    }
    if constexpr (kTrail) {
      slope += trail[j];
    }
    const int32_t sum = sums[j] + slope;
    slopes[j] = slope;
    sums[j] = sum;
    if constexpr (kWrite) {
      out[j] = LimitHeight(DivideByReciprocal(walk.reciprocal, sum));
    }
  }
}

// One run of `count` like steps over all columns, row by row. A tap's row
// pointer is formed only while the tap is inside, as in the plain pass.
template <bool kLead, bool kMid, bool kTrail, bool kWrite, typename Heights>
static void ColumnLanesRun(ColumnLanes* walk, const Heights& heights,
                           int32_t count) {
  for (int32_t step = 0; step < count; ++step) {
    const uint16_t* lead = kLead ? walk->source + walk->lead : nullptr;
    const uint16_t* mid = kMid ? walk->source + walk->mid : nullptr;
    const uint16_t* trail = kTrail ? walk->source + walk->trail : nullptr;
    uint16_t* out = kWrite ? walk->destination + walk->out : nullptr;
    ColumnLanesStep<kLead, kMid, kTrail, kWrite>(*walk, heights, lead, mid,
                                                 trail, out);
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
static void ColumnLanesIdle(ColumnLanes* walk, int32_t count) {
  if (count <= 0) {
    return;
  }
  for (int32_t j = 0; j < walk->columns; ++j) {
    walk->sums[j] += walk->slopes[j] * count;
  }
}

void BlurColumnStepsSse2(const BlurSpanPlan* plan, int32_t firstStep,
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
  ColumnLanes walk{intermediate,
                   destination,
                   scratchRow,
                   scratchRow + columns,
                   columns,
                   taps.sourcePitch,
                   taps.destinationPitch,
                   taps.lead,
                   taps.mid,
                   taps.trail,
                   taps.out,
                   reciprocal};
  const auto run = [&walk, plan, firstStep, endStep](const auto& heights) {
    RunBlurSpanPlanSteps(
        *plan, firstStep, endStep,
        [&walk, &heights](auto kind, int32_t count) {
          using Kind = decltype(kind);
          ColumnLanesRun<Kind::kLead, Kind::kMid, Kind::kTrail, Kind::kWrite>(
              &walk, heights, count);
        },
        [&walk](int32_t count) { ColumnLanesIdle(&walk, count); });
  };
  // Only a narrow plan tells its radius, and so bounds S2 by 65535 r^2.
  const int32_t radius = plan->wide ? 0 : NarrowPlanRadius(*plan);
  if (divisor <= kMaxHighProductDivisor && divisor == radius * radius) {
    const HighProductLanes lanes = PrepareHighProductLanes(divisor);
    if (lanes.k == 0) {
      run(SquareHeights<false>{lanes.multiplier});
    } else {
      run(SquareHeights<true>{lanes.multiplier});
    }
  } else {
    run(ReciprocalHeights{PrepareReciprocalLanes(reciprocal)});
  }
}

void BlurColumnsSse2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor) {
  BlurColumnStepsSse2(plan, 0, BlurSpanSteps(*plan), intermediate, 0,
                      destination, 0, scratchRow, columns, intermediatePitch,
                      destinationPitch, divisor);
}

#endif
