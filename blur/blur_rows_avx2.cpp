// The row pass two lines at a time in 256-bit lanes. This file alone is
// compiled for AVX2. Everything in it has internal linkage, and it calls only
// functions defined elsewhere (the SSE2 and plain passes, the plan's walk),
// never an inline function of a shared header: a copy of one compiled here
// would carry 256-bit instructions, and the linker could keep that copy for
// every caller.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "blur/blur_lanes_256.h"
#include "blur/blur_quotients_body.h"

// AVX2 shuffles, shifts and unpacks stay within each 128-bit half, so each
// half works as the SSE2 pass does on eight outputs of one line: the low half
// on a line, the high half on the next one, with their own running sums.
// Both lines share the plan, so the same steps, blocks and tails serve both.
// The SSE2 pass's notes (blur_rows_sse2.cpp) hold for each half: the same
// sums of D in the same order, so the same quotients.
namespace {

constexpr int32_t kBlock = 512;     // outputs per block
constexpr int32_t kMaxRadius = 50;  // 2..50
constexpr int32_t kWindow = kBlock + 2 * kMaxRadius + 16;

struct RowGeometry {
  int32_t radius;   // r, 2..50
  int32_t before;   // steps before the first output, o + r - 1: 0..2r-1
  int32_t outputs;  // N
  int32_t length;   // M, the source elements of a line
};

RowGeometry NarrowGeometry(const BlurSpanPlan& plan) {
  RowGeometry geometry;
  geometry.radius = plan.skipLeadMid + plan.outLeadMid;
  geometry.before = plan.preload + plan.skipLeadMid;
  geometry.outputs = plan.outLead + plan.outLeadMid + plan.outMiddle +
                     plan.outMidTrail + plan.outTrail;
  geometry.length =
      geometry.before + plan.outLead + plan.outLeadMid + plan.outMiddle;
  return geometry;
}

int32_t ElementAt(const uint8_t* line, int32_t length, int32_t k) {
  return k >= 0 && k < length ? line[k] : 0;
}

__m256i PrefixSum16(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
  return _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
}

__m256i PrefixSum32(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  return _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
}

// d = r^2 of 4 to kMaxSmallTentDivisor, in single precision, as
// SmallTentLanes does: the odd outputs into the high halves of the lanes of
// the even ones before them.
struct SmallTentQuotient {
  __m256 scale;  // fl(256 / d)
  __m256 half;   // fl(1 / (2d))

  __m256i Divide(__m256i sums) const {
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sums), scale), half));
  }
  __m256i Heights(__m256i even, __m256i odd) const {
    return _mm256_or_si256(Divide(even), _mm256_slli_epi32(Divide(odd), 16));
  }
};

// d = r^2 of 49 to 2500 from the high halves of the products with
// M = ceil(2^(32 + k) / d), as InterleavedHighQuotients does: for k = 8 the
// factor 256 is the product's own, for k = 0 the sums move up by 8 bits.
template <bool kMoveUp>
struct SquareTentQuotient {
  __m256i multiplier;

  __m256i Heights(__m256i even, __m256i odd) const {
    if constexpr (kMoveUp) {
      even = _mm256_slli_epi32(even, 8);
      odd = _mm256_slli_epi32(odd, 8);
    }
    const auto times = [this](__m256i x) {
      return _mm256_castsi256_ps(_mm256_mul_epu32(x, multiplier));
    };
    const __m256 a02 = times(even);
    const __m256 a13 = times(_mm256_srli_epi64(even, 32));
    const __m256 b02 = times(odd);
    const __m256 b13 = times(_mm256_srli_epi64(odd, 32));
    const auto high = [](__m256 a, __m256 b) {
      return _mm256_castps_si256(
          _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    // In each half outputs 0, 4, 2, 6 and 1, 5, 3, 7: paired into
    // 0 1 4 5 2 3 6 7, then the middle two 32-bit lanes swapped.
    const __m256i pairs =
        _mm256_or_si256(high(a02, a13), _mm256_slli_epi32(high(b02, b13), 16));
    return _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0));
  }
};

uint32_t SquareMultiplier(int32_t divisor, int32_t k) {
  const uint64_t scale = uint64_t{1} << (32 + k);
  const uint64_t d = static_cast<uint64_t>(divisor);
  return static_cast<uint32_t>((scale + d - 1) / d);
}

// Eight steps of each line: the heights of their outputs, in order; the
// carries move on to each half's last S1 and S2.
template <typename Quotient>
__m256i OutputsOfChange(__m256i change, const Quotient& quotient,
                        __m256i* slopeCarry, __m256i* sumCarry) {
  const __m256i slopes = _mm256_add_epi16(*slopeCarry, PrefixSum16(change));
  const __m256i pairs = _mm256_madd_epi16(slopes, _mm256_set1_epi16(1));
  const __m256i oddSums = _mm256_add_epi32(*sumCarry, PrefixSum32(pairs));
  const __m256i evenSums =
      _mm256_sub_epi32(oddSums, _mm256_srai_epi32(slopes, 16));
  const __m256i lastSlope = _mm256_shufflehi_epi16(slopes, 0xFF);
  *slopeCarry = _mm256_unpackhi_epi64(lastSlope, lastSlope);
  *sumCarry = _mm256_shuffle_epi32(oddSums, 0xFF);
  return quotient.Heights(evenSums, oddSums);
}

__m256i ChangeOf(__m256i trail, __m256i mid, __m256i lead) {
  return _mm256_sub_epi16(_mm256_add_epi16(lead, trail),
                          _mm256_add_epi16(mid, mid));
}

// Eight bytes of each line from p and q, widened: p's in the low half.
__m256i Widened(const uint8_t* p, const uint8_t* q) {
  const __m128i both =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
  return _mm256_cvtepu8_epi16(both);
}

void StorePair(uint16_t* first, uint16_t* second, __m256i heights) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(first),
                   _mm256_castsi256_si128(heights));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(second),
                   _mm256_extracti128_si256(heights, 1));
}

// The steps before the first output of one line, from centre 1 - r on.
void StepsBefore(const uint8_t* line, const RowGeometry& geometry,
                 int32_t* slope, int32_t* sum) {
  const int32_t radius = geometry.radius;
  int32_t centre = 1 - radius;
  for (int32_t step = 0; step < geometry.before; ++step, ++centre) {
    *slope += ElementAt(line, geometry.length, centre + radius - 1) -
              2 * ElementAt(line, geometry.length, centre - 1) +
              ElementAt(line, geometry.length, centre - radius - 1);
    *sum += *slope;
  }
}

// A block's source elements from `start` (span of them) of one line: the
// line itself where they lie inside it, else a copy with zeros outside.
const uint8_t* BlockSource(const uint8_t* line, int32_t length, int32_t start,
                           int32_t span, uint8_t* window) {
  if (start >= 0 && start + span <= length) {
    return line + start;
  }
  std::memset(window, 0, static_cast<size_t>(span));
  const int32_t from = start < 0 ? 0 : start;
  const int32_t to = start + span < length ? start + span : length;
  if (to > from) {
    std::memcpy(window + (from - start), line + from,
                static_cast<size_t>(to - from));
  }
  return window;
}

// Two lines: `first` and `second` their first source elements, `out0` and
// `out1` their first outputs.
template <typename Quotient>
void BlurLinePair(const uint8_t* first, const uint8_t* second, uint16_t* out0,
                  uint16_t* out1, const RowGeometry& geometry,
                  const Quotient& quotient) {
  const int32_t radius = geometry.radius;
  int32_t slope0 = 0;
  int32_t sum0 = 0;
  int32_t slope1 = 0;
  int32_t sum1 = 0;
  StepsBefore(first, geometry, &slope0, &sum0);
  StepsBefore(second, geometry, &slope1, &sum1);
  const int32_t centre = 1 - radius + geometry.before;

  __m256i slopeCarry =
      _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(slope1)),
                       _mm_set1_epi16(static_cast<int16_t>(slope0)));
  __m256i sumCarry =
      _mm256_set_m128i(_mm_set1_epi32(sum1), _mm_set1_epi32(sum0));
  uint8_t window0[kWindow];
  uint8_t window1[kWindow];
  for (int32_t block = 0; block < geometry.outputs; block += kBlock) {
    const int32_t count =
        geometry.outputs - block < kBlock ? geometry.outputs - block : kBlock;
    const int32_t chunks = (count + 7) / 8;
    const int32_t start = centre + block - radius - 1;
    const int32_t span = 8 * chunks + 2 * radius;
    const uint8_t* base0 =
        BlockSource(first, geometry.length, start, span, window0);
    const uint8_t* base1 =
        BlockSource(second, geometry.length, start, span, window1);
    uint16_t* target0 = out0 + block;
    uint16_t* target1 = out1 + block;
    const int32_t full = count / 8;
    int32_t chunk = 0;
    // Sixteen flat steps of both lines leave both halves' carries as they
    // are (see the SSE2 pass): their outputs are the quotients of the carried
    // sums, taken when the run begins and stored until a step of either line
    // changes a sum.
    __m256i flatHeights = _mm256_setzero_si256();
    bool flatReady = false;
    // Two chunks at a time read up to 16 chunk + 16 + 2r <= 8 full + 2r.
    for (; chunk + 2 <= full; chunk += 2) {
      const auto at = [&](const uint8_t* base, int32_t offset) {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(base + 8 * chunk + offset));
      };
      const __m128i t0 = at(base0, 0);
      const __m128i t1 = at(base1, 0);
      const __m128i m0 = at(base0, radius);
      const __m128i m1 = at(base1, radius);
      const __m128i l0 = at(base0, 2 * radius);
      const __m128i l1 = at(base1, 2 * radius);
      const __m128i same0 =
          _mm_and_si128(_mm_cmpeq_epi8(t0, m0), _mm_cmpeq_epi8(m0, l0));
      const __m128i same1 =
          _mm_and_si128(_mm_cmpeq_epi8(t1, m1), _mm_cmpeq_epi8(m1, l1));
      if (_mm_movemask_epi8(_mm_and_si128(same0, same1)) == 0xFFFF &&
          _mm256_testz_si256(slopeCarry, slopeCarry)) {
        if (!flatReady) {
          flatHeights = quotient.Heights(sumCarry, sumCarry);
          flatReady = true;
        }
        StorePair(target0 + 8 * chunk, target1 + 8 * chunk, flatHeights);
        StorePair(target0 + 8 * chunk + 8, target1 + 8 * chunk + 8,
                  flatHeights);
        continue;
      }
      flatReady = false;
      StorePair(target0 + 8 * chunk, target1 + 8 * chunk,
                OutputsOfChange(
                    ChangeOf(_mm256_cvtepu8_epi16(_mm_unpacklo_epi64(t0, t1)),
                             _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(m0, m1)),
                             _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(l0, l1))),
                    quotient, &slopeCarry, &sumCarry));
      StorePair(target0 + 8 * chunk + 8, target1 + 8 * chunk + 8,
                OutputsOfChange(
                    ChangeOf(_mm256_cvtepu8_epi16(_mm_unpackhi_epi64(t0, t1)),
                             _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(m0, m1)),
                             _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(l0, l1))),
                    quotient, &slopeCarry, &sumCarry));
    }
    for (; chunk < chunks; ++chunk) {
      const int32_t at = 8 * chunk;
      const __m256i heights = OutputsOfChange(
          ChangeOf(Widened(base0 + at, base1 + at),
                   Widened(base0 + at + radius, base1 + at + radius),
                   Widened(base0 + at + 2 * radius, base1 + at + 2 * radius)),
          quotient, &slopeCarry, &sumCarry);
      if (chunk < full) {
        StorePair(target0 + at, target1 + at, heights);
      } else {
        // The lines' last 1 to 7 outputs; the lanes beyond are not written.
        alignas(32) uint16_t last[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), heights);
        const size_t bytes = static_cast<size_t>(count - at) * sizeof(last[0]);
        std::memcpy(target0 + at, last, bytes);
        std::memcpy(target1 + at, last + 8, bytes);
      }
    }
  }
}

}  // namespace

void BlurRowsAvx2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor) {
  // The lanes here divide only by the plan's own r^2; a wide plan, a radius
  // past the window and any other divisor take the SSE2 pass, as does a
  // last line without a partner.
  const RowGeometry geometry = NarrowGeometry(*plan);
  if (plan->wide || geometry.radius < 2 || geometry.radius > kMaxRadius ||
      divisor != geometry.radius * geometry.radius || lines < 2) {
    BlurRowsSse2(plan, source, intermediate, lines, sourcePitch,
                 intermediatePitch, divisor);
    return;
  }
  // The 16-bit pitch in elements; an odd byte pitch loses its last byte.
  const ptrdiff_t outPitch = intermediatePitch >> 1;
  const int32_t pairs = lines / 2;
  const auto allPairs = [&](const auto& quotient) {
    for (int32_t pair = 0; pair < pairs; ++pair) {
      const ptrdiff_t y = 2 * static_cast<ptrdiff_t>(pair);
      BlurLinePair(source + y * sourcePitch, source + (y + 1) * sourcePitch,
                   intermediate + y * outPitch,
                   intermediate + (y + 1) * outPitch, geometry, quotient);
    }
  };
  if (divisor <= kMaxSmallTentDivisor) {
    allPairs(
        SmallTentQuotient{_mm256_set1_ps(static_cast<float>(256.0 / divisor)),
                          _mm256_set1_ps(static_cast<float>(0.5 / divisor))});
  } else if (divisor > 256) {
    allPairs(SquareTentQuotient<false>{
        _mm256_set1_epi32(static_cast<int32_t>(SquareMultiplier(divisor, 8)))});
  } else {
    allPairs(SquareTentQuotient<true>{
        _mm256_set1_epi32(static_cast<int32_t>(SquareMultiplier(divisor, 0)))});
  }
  if (lines % 2 != 0) {
    const ptrdiff_t y = lines - 1;
    BlurRowsSse2(plan, source + y * sourcePitch, intermediate + y * outPitch, 1,
                 sourcePitch, intermediatePitch, divisor);
  }
}

#else  // no AVX2 target: the plain pass

void BlurRowsAvx2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor) {
  BlurRowsPlain(plan, source, intermediate, lines, sourcePitch,
                intermediatePitch, divisor);
}

#endif
