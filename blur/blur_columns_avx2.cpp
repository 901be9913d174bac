// The column pass sixteen columns at a time in 256-bit lanes. This file alone
// is compiled for AVX2. Everything in it has internal linkage, and it calls
// only functions defined elsewhere (the plain pass, the reciprocal's
// preparation), never an inline function of a shared header: a copy of one
// compiled here would carry 256-bit instructions, and the linker could keep
// that copy for every caller.
#include <cstddef>
#include <cstdint>

#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "blur/blur_run_order.h"
#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

namespace {

// AVX2 shuffles, unpacks and packs stay within each 128-bit half, so each
// half works as the SSE2 pass does on eight columns: a block of sixteen
// 16-bit columns widens into `low` (columns 0-3 | 8-11) and `high` (columns
// 4-7 | 12-15), and the pack of the two quotient vectors gives columns 0-15
// in order. The scratch row holds every column's S1 in its first `columns`
// elements and S2 in the next `columns`, a block's in the widened order;
// the last 1 to 15 columns (the tail) keep theirs in column order.
struct ColumnLanes {
  const uint16_t* source;      // intermediate block, row 0, column 0
  uint16_t* destination;       // destination block, row 0, column 0
  int32_t* slopes;             // S1
  int32_t* sums;               // S2
  int32_t columns;             // columns of both blocks; at least 1
  int32_t blocked;             // columns in whole blocks of sixteen
  ptrdiff_t sourcePitch;       // intermediate row step, elements
  ptrdiff_t destinationPitch;  // destination row step, elements
  ptrdiff_t lead;              // offset of the lead tap's next row
  ptrdiff_t mid;               // offset of the mid tap's next row
  ptrdiff_t trail;             // offset of the trail tap's next row
  ptrdiff_t out;               // offset of the next output row
};

inline __m256i Load(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline void Store(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Sixteen heights from the sums of columns 0-3 | 8-11 (low) and 4-7 | 12-15
// (high), in column order, for any divisor of 2 or more: the reciprocal
// division of reciprocal_divisor_sse2.h in every lane (the unsigned
// multiplier M = m + 2^32 and the high halves shifted by s), for sums of 0
// to 2^31 - 1, then limited to kMaxHeight.
struct ReciprocalHeights {
  __m256i multiplier;  // M in every lane
  __m128i shift;       // s

  __m256i Quotients(__m256i sums) const {
    const __m256i even = _mm256_mul_epu32(sums, multiplier);
    const __m256i odd =
        _mm256_mul_epu32(_mm256_srli_epi64(sums, 32), multiplier);
    const __m256i high =
        _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    return _mm256_srl_epi32(high, shift);
  }

  // Every quotient is at least 0: its minimum with kMaxHeight fits the
  // unsigned 16-bit pack unchanged.
  __m256i operator()(__m256i low, __m256i high) const {
    const __m256i limit = _mm256_set1_epi32(kMaxHeight);
    return _mm256_packus_epi32(_mm256_min_epu32(Quotients(low), limit),
                               _mm256_min_epu32(Quotients(high), limit));
  }
};

// d = r^2 of a narrow plan's radius, at most kMaxSquareDivisor: every sum is
// at most 65535 d, and the quotient is the high half of the product with
// M = ceil(2^(32 + k) / d), k = 0 for d <= 256 and 8 above, moved down by k
// (the proof is the SSE2 pass's, in reciprocal_divisor_sse2.h). Each
// quotient is at most 65535, so the odd columns' go into the high halves of
// the even columns' lanes and the saturating step takes off the excess over
// kMaxHeight.
constexpr int32_t kMaxSquareDivisor = 4096;

template <bool kMoveDown>
struct SquareHeights {
  __m256i multiplier;  // M in every lane

  __m256i operator()(__m256i low, __m256i high) const {
    const auto times = [this](__m256i x) {
      return _mm256_castsi256_ps(_mm256_mul_epu32(x, multiplier));
    };
    const __m256 low02 = times(low);
    const __m256 low13 = times(_mm256_srli_epi64(low, 32));
    const __m256 high02 = times(high);
    const __m256 high13 = times(_mm256_srli_epi64(high, 32));
    // In each half: columns 0, 2, 4, 6 and 1, 3, 5, 7 of its eight.
    __m256i even = _mm256_castps_si256(
        _mm256_shuffle_ps(low02, high02, _MM_SHUFFLE(3, 1, 3, 1)));
    __m256i odd = _mm256_castps_si256(
        _mm256_shuffle_ps(low13, high13, _MM_SHUFFLE(3, 1, 3, 1)));
    if constexpr (kMoveDown) {
      even = _mm256_srli_epi32(even, 8);
      odd = _mm256_srli_epi32(odd, 8);
    }
    const __m256i heights = _mm256_or_si256(even, _mm256_slli_epi32(odd, 16));
    return _mm256_sub_epi16(
        heights,
        _mm256_subs_epu16(heights, _mm256_set1_epi16(static_cast<int16_t>(
                                       static_cast<uint16_t>(kMaxHeight)))));
  }
};

// The heights of steps that write none.
struct NoHeights {
  __m256i operator()(__m256i, __m256i) const { return _mm256_setzero_si256(); }
};

uint32_t SquareMultiplier(int32_t divisor, int32_t k) {
  const uint64_t scale = uint64_t{1} << (32 + k);
  const uint64_t d = static_cast<uint64_t>(divisor);
  return static_cast<uint32_t>((scale + d - 1) / d);
}

// Sixteen 16-bit values as 32-bit lanes: columns 0-3 | 8-11 and 4-7 | 12-15.
inline void Widen(const uint16_t* values, __m256i* low, __m256i* high) {
  const __m256i loaded = Load(values);
  const __m256i zero = _mm256_setzero_si256();
  *low = _mm256_unpacklo_epi16(loaded, zero);
  *high = _mm256_unpackhi_epi16(loaded, zero);
}

// Flat stretches: where the lead, mid and trail rows of a block hold the same
// value column by column, every change of S1 is 0; where S1 is 0 as well,
// S2 stays as it is, and each output row is the quotient of the sums the
// block carries in. Real layers are mostly flat (long runs of clear and of
// opaque pixels), so most blocks take this way: one quotient for all their
// rows, and the sums neither changed nor stored.
template <int32_t kRows>
inline bool FlatTaps(const uint16_t* lead, const uint16_t* mid,
                     const uint16_t* trail, ptrdiff_t sourcePitch) {
  __m256i differ = _mm256_setzero_si256();
  for (int32_t k = 0; k < kRows; ++k) {
    const __m256i middle = Load(mid + k * sourcePitch);
    differ = _mm256_or_si256(
        differ, _mm256_or_si256(
                    _mm256_xor_si256(Load(lead + k * sourcePitch), middle),
                    _mm256_xor_si256(Load(trail + k * sourcePitch), middle)));
  }
  return _mm256_testz_si256(differ, differ) != 0;
}

inline bool BothZero(__m256i a, __m256i b) {
  const __m256i either = _mm256_or_si256(a, b);
  return _mm256_testz_si256(either, either) != 0;
}

// One step of sixteen columns whose S1 and S2 lie at slopes[0..15] and
// sums[0..15] in the widened order: S1 takes the taps, S2 += S1, and the
// heights are written to out[0..15] when asked. S2 <= 65280 * 2500 < 2^31 is
// the dividend itself.
template <bool kLead, bool kMid, bool kTrail, bool kWrite, typename Heights>
inline void BlockStep(const Heights& heights, int32_t* slopes, int32_t* sums,
                      const uint16_t* lead, const uint16_t* mid,
                      const uint16_t* trail, uint16_t* out) {
  __m256i slopeLow = Load(slopes);
  __m256i slopeHigh = Load(slopes + 8);
  if constexpr (kLead && kMid && kTrail && kWrite) {
    if (BothZero(slopeLow, slopeHigh) && FlatTaps<1>(lead, mid, trail, 0)) {
      Store(out, heights(Load(sums), Load(sums + 8)));
      return;
    }
  }
  __m256i low;
  __m256i high;
  if constexpr (kLead) {
    Widen(lead, &low, &high);
    slopeLow = _mm256_add_epi32(slopeLow, low);
    slopeHigh = _mm256_add_epi32(slopeHigh, high);
  }
  if constexpr (kMid) {
    Widen(mid, &low, &high);
    slopeLow = _mm256_sub_epi32(slopeLow, _mm256_add_epi32(low, low));
    slopeHigh = _mm256_sub_epi32(slopeHigh, _mm256_add_epi32(high, high));
  }
  if constexpr (kTrail) {
    Widen(trail, &low, &high);
    slopeLow = _mm256_add_epi32(slopeLow, low);
    slopeHigh = _mm256_add_epi32(slopeHigh, high);
  }
  const __m256i sumLow = _mm256_add_epi32(Load(sums), slopeLow);
  const __m256i sumHigh = _mm256_add_epi32(Load(sums + 8), slopeHigh);
  Store(slopes, slopeLow);
  Store(slopes + 8, slopeHigh);
  Store(sums, sumLow);
  Store(sums + 8, sumHigh);
  if constexpr (kWrite) {
    Store(out, heights(sumLow, sumHigh));
  }
}

// kRows like steps of one block of sixteen columns, down rows one pitch
// apart from lead, mid, trail and out, with S1 and S2 kept in registers
// between them: the scratch row is read and written once for all kRows.
template <bool kLead, bool kMid, bool kTrail, bool kWrite, int32_t kRows,
          typename Heights>
inline void BlockSteps(const Heights& heights, int32_t* slopes, int32_t* sums,
                       const uint16_t* lead, const uint16_t* mid,
                       const uint16_t* trail, uint16_t* out,
                       ptrdiff_t sourcePitch, ptrdiff_t outPitch) {
  __m256i slopeLow = Load(slopes);
  __m256i slopeHigh = Load(slopes + 8);
  __m256i sumLow = Load(sums);
  __m256i sumHigh = Load(sums + 8);
  if constexpr (kLead && kMid && kTrail && kWrite) {
    if (BothZero(slopeLow, slopeHigh) &&
        FlatTaps<kRows>(lead, mid, trail, sourcePitch)) {
      const __m256i same = heights(sumLow, sumHigh);
      for (int32_t k = 0; k < kRows; ++k) {
        Store(out + k * outPitch, same);
      }
      return;
    }
  }
  for (int32_t k = 0; k < kRows; ++k) {
    __m256i low;
    __m256i high;
    if constexpr (kLead) {
      Widen(lead + k * sourcePitch, &low, &high);
      slopeLow = _mm256_add_epi32(slopeLow, low);
      slopeHigh = _mm256_add_epi32(slopeHigh, high);
    }
    if constexpr (kMid) {
      Widen(mid + k * sourcePitch, &low, &high);
      slopeLow = _mm256_sub_epi32(slopeLow, _mm256_add_epi32(low, low));
      slopeHigh = _mm256_sub_epi32(slopeHigh, _mm256_add_epi32(high, high));
    }
    if constexpr (kTrail) {
      Widen(trail + k * sourcePitch, &low, &high);
      slopeLow = _mm256_add_epi32(slopeLow, low);
      slopeHigh = _mm256_add_epi32(slopeHigh, high);
    }
    sumLow = _mm256_add_epi32(sumLow, slopeLow);
    sumHigh = _mm256_add_epi32(sumHigh, slopeHigh);
    if constexpr (kWrite) {
      Store(out + k * outPitch, heights(sumLow, sumHigh));
    }
  }
  Store(slopes, slopeLow);
  Store(slopes + 8, slopeHigh);
  Store(sums, sumLow);
  Store(sums + 8, sumHigh);
}

// Copies of 1 to 16 elements without a library call: two moves of the
// widest size that fits, overlapping where the count is not that size. Kept
// out of line, as the tails are: they run once a row.
#if defined(__GNUC__)
#define AVX2_NOINLINE __attribute__((noinline))
#else
#define AVX2_NOINLINE
#endif

// 2 to 64 bytes, whole elements.
AVX2_NOINLINE void CopyFewBytes(const void* source, void* target,
                                size_t bytes) {
  const uint8_t* from = static_cast<const uint8_t*>(source);
  uint8_t* to = static_cast<uint8_t*>(target);
  if (bytes >= 32) {
    const __m256i a = Load(from);
    const __m256i b = Load(from + bytes - 32);
    Store(to, a);
    Store(to + bytes - 32, b);
  } else if (bytes >= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + bytes - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + bytes - 16), b);
  } else if (bytes >= 8) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    const __m128i b =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + bytes - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + bytes - 8), b);
  } else if (bytes >= 4) {
    const __m128i a = _mm_loadu_si32(from);
    const __m128i b = _mm_loadu_si32(from + bytes - 4);
    _mm_storeu_si32(to, a);
    _mm_storeu_si32(to + bytes - 4, b);
  } else if (bytes >= 2) {
    to[0] = from[0];
    to[1] = from[1];
  }
}

// 1 to 16 elements of a tail.
template <typename Element>
inline void CopyFew(const Element* from, Element* to, int32_t count) {
  CopyFewBytes(from, to, static_cast<size_t>(count) * sizeof(Element));
}

// Sixteen sums between column order (columns 0-7, 8-15) and the widened
// order (columns 0-3 | 8-11, 4-7 | 12-15): the same exchange of halves
// either way.
inline void ExchangeHalves(int32_t* values) {
  const __m256i a = Load(values);
  const __m256i b = Load(values + 8);
  Store(values, _mm256_permute2x128_si256(a, b, 0x20));
  Store(values + 8, _mm256_permute2x128_si256(a, b, 0x31));
}

// The tail's step: its 1 to 15 columns, whose sums the scratch row keeps in
// column order, copied into a zero-padded block on the stack, stepped there
// as a block, and copied back. The padding lanes take zero taps from zero
// sums, so their quotients are 0 and unused.
template <bool kLead, bool kMid, bool kTrail, bool kWrite, typename Heights>
void TailStep(const ColumnLanes& walk, const Heights& heights,
              const uint16_t* lead, const uint16_t* mid, const uint16_t* trail,
              uint16_t* out) {
  const int32_t first = walk.blocked;
  const int32_t count = walk.columns - first;
  alignas(32) int32_t slopes[16] = {};
  alignas(32) int32_t sums[16] = {};
  alignas(32) uint16_t taps[3][16] = {};
  alignas(32) uint16_t heightsOut[16];
  CopyFew(walk.slopes + first, slopes, count);
  CopyFew(walk.sums + first, sums, count);
  ExchangeHalves(slopes);
  ExchangeHalves(sums);
  if constexpr (kLead) {
    CopyFew(lead + first, taps[0], count);
  }
  if constexpr (kMid) {
    CopyFew(mid + first, taps[1], count);
  }
  if constexpr (kTrail) {
    CopyFew(trail + first, taps[2], count);
  }
  BlockStep<kLead, kMid, kTrail, kWrite>(heights, slopes, sums, taps[0],
                                         taps[1], taps[2], heightsOut);
  ExchangeHalves(slopes);
  ExchangeHalves(sums);
  CopyFew(slopes, walk.slopes + first, count);
  CopyFew(sums, walk.sums + first, count);
  if constexpr (kWrite) {
    CopyFew(heightsOut, out + first, count);
  }
}

// One step over every column, the output row written when asked.
template <bool kLead, bool kMid, bool kTrail, bool kWrite, typename Heights>
inline void ColumnLanesStep(const ColumnLanes& walk, const Heights& heights,
                            const uint16_t* lead, const uint16_t* mid,
                            const uint16_t* trail, uint16_t* out) {
  int32_t j = 0;
  for (; j < walk.blocked; j += 16) {
    BlockStep<kLead, kMid, kTrail, kWrite>(
        heights, walk.slopes + j, walk.sums + j, kLead ? lead + j : nullptr,
        kMid ? mid + j : nullptr, kTrail ? trail + j : nullptr,
        kWrite ? out + j : nullptr);
  }
  if (j < walk.columns) {
    TailStep<kLead, kMid, kTrail, kWrite>(walk, heights, lead, mid, trail, out);
  }
}

// One run of `count` like steps over all columns, row by row. A tap's row
// pointer is formed only while the tap is inside, as in the plain pass.
// Steps go kStepRows at a time where the run has them, each block taking
// all of them at once; a step's rows are the same either way. Four rows
// measured faster with sixteen vector registers (1.3 to 1.5 times at 4K),
// and slower with the eight of a 32-bit build, which keeps one.
#if defined(__i386__)
constexpr int32_t kStepRows = 1;
#else
constexpr int32_t kStepRows = 4;
#endif

template <bool kLead, bool kMid, bool kTrail, bool kWrite, typename Heights>
void ColumnLanesRun(ColumnLanes* walk, const Heights& heights, int32_t count) {
  int32_t step = 0;
  for (; kStepRows > 1 && step + kStepRows <= count; step += kStepRows) {
    const uint16_t* lead = kLead ? walk->source + walk->lead : nullptr;
    const uint16_t* mid = kMid ? walk->source + walk->mid : nullptr;
    const uint16_t* trail = kTrail ? walk->source + walk->trail : nullptr;
    uint16_t* out = kWrite ? walk->destination + walk->out : nullptr;
    for (int32_t j = 0; j < walk->blocked; j += 16) {
      BlockSteps<kLead, kMid, kTrail, kWrite, kStepRows>(
          heights, walk->slopes + j, walk->sums + j, kLead ? lead + j : nullptr,
          kMid ? mid + j : nullptr, kTrail ? trail + j : nullptr,
          kWrite ? out + j : nullptr, walk->sourcePitch,
          walk->destinationPitch);
    }
    if (walk->blocked < walk->columns) {
      for (int32_t k = 0; k < kStepRows; ++k) {
        TailStep<kLead, kMid, kTrail, kWrite>(
            *walk, heights, kLead ? lead + k * walk->sourcePitch : nullptr,
            kMid ? mid + k * walk->sourcePitch : nullptr,
            kTrail ? trail + k * walk->sourcePitch : nullptr,
            kWrite ? out + k * walk->destinationPitch : nullptr);
      }
    }
    if constexpr (kLead) {
      walk->lead += kStepRows * walk->sourcePitch;
    }
    if constexpr (kMid) {
      walk->mid += kStepRows * walk->sourcePitch;
    }
    if constexpr (kTrail) {
      walk->trail += kStepRows * walk->sourcePitch;
    }
    if constexpr (kWrite) {
      walk->out += kStepRows * walk->destinationPitch;
    }
  }
  for (; step < count; ++step) {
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

// Steps with no tap inside and no output change only S2, by S1 each; the
// order of the elements does not matter.
void ColumnLanesIdle(ColumnLanes* walk, int32_t count) {
  if (count <= 0) {
    return;
  }
  for (int32_t j = 0; j < walk->columns; ++j) {
    walk->sums[j] += walk->slopes[j] * count;
  }
}

template <typename Heights>
void RunColumns(const BlurSpanPlan& plan, int32_t firstStep, int32_t endStep,
                ColumnLanes* walk, const Heights& heights) {
  RunBlurSpanPlanSteps(
      plan, firstStep, endStep,
      [walk, &heights](auto kind, int32_t count) {
        using Kind = decltype(kind);
        if constexpr (Kind::kWrite) {
          ColumnLanesRun<Kind::kLead, Kind::kMid, Kind::kTrail, true>(
              walk, heights, count);
        } else {
          // Steps that write nothing need no divisor: one copy of them
          // serves every kind of heights.
          ColumnLanesRun<Kind::kLead, Kind::kMid, Kind::kTrail, false>(
              walk, NoHeights{}, count);
        }
      },
      [walk](int32_t count) { ColumnLanesIdle(walk, count); });
}

}  // namespace

void BlurColumnStepsAvx2(const BlurSpanPlan* plan, int32_t firstStep,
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
  const BlurColumnTaps taps =
      BlurColumnTapsAfter(*plan, firstStep, intermediateRow, destinationRow,
                          intermediatePitch, destinationPitch);
  ColumnLanes walk{
      intermediate, destination,   scratchRow,       scratchRow + columns,
      columns,      columns & ~15, taps.sourcePitch, taps.destinationPitch,
      taps.lead,    taps.mid,      taps.trail,       taps.out};
  // Only a narrow plan tells its radius, and so bounds S2 by 65535 r^2.
  const int32_t radius = plan->wide ? 0 : plan->skipLeadMid + plan->outLeadMid;
  if (divisor <= kMaxSquareDivisor && divisor == radius * radius) {
    if (divisor > 256) {
      RunColumns(*plan, firstStep, endStep, &walk,
                 SquareHeights<true>{_mm256_set1_epi32(
                     static_cast<int32_t>(SquareMultiplier(divisor, 8)))});
    } else {
      RunColumns(*plan, firstStep, endStep, &walk,
                 SquareHeights<false>{_mm256_set1_epi32(
                     static_cast<int32_t>(SquareMultiplier(divisor, 0)))});
    }
  } else {
    const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(divisor);
    RunColumns(*plan, firstStep, endStep, &walk,
               ReciprocalHeights{_mm256_set1_epi32(reciprocal.multiplier),
                                 _mm_cvtsi32_si128(reciprocal.shift)});
  }
}

void BlurColumnsAvx2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor) {
  BlurColumnStepsAvx2(plan, 0, BlurSpanSteps(*plan), intermediate, 0,
                      destination, 0, scratchRow, columns, intermediatePitch,
                      destinationPitch, divisor);
}

#else  // no AVX2 target: the plain pass

void BlurColumnStepsAvx2(const BlurSpanPlan* plan, int32_t firstStep,
                         int32_t endStep, const uint16_t* intermediate,
                         int32_t intermediateRow, uint16_t* destination,
                         int32_t destinationRow, int32_t* scratchRow,
                         int32_t columns, int32_t intermediatePitch,
                         int32_t destinationPitch, int32_t divisor) {
  BlurColumnStepsPlain(plan, firstStep, endStep, intermediate, intermediateRow,
                       destination, destinationRow, scratchRow, columns,
                       intermediatePitch, destinationPitch, divisor);
}

void BlurColumnsAvx2(const BlurSpanPlan* plan, const uint16_t* intermediate,
                     uint16_t* destination, int32_t* scratchRow,
                     int32_t columns, int32_t intermediatePitch,
                     int32_t destinationPitch, int32_t divisor) {
  BlurColumnsPlain(plan, intermediate, destination, scratchRow, columns,
                   intermediatePitch, destinationPitch, divisor);
}

#endif
