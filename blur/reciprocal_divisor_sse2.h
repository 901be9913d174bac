// The reciprocal division of reciprocal_divisor.h, four lanes at a time, and
// the 16-bit height store of eight quotients, for the SSE2 passes.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>

#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

// A reciprocal spread over four lanes. SSE2 multiplies only unsigned 32 x 32
// into 64 bits, so the signed multiplier m is kept as M = m + 2^32.
struct ReciprocalLanes {
  __m128i multiplier;  // M = m + 2^32 in every lane, 2^31..2^32-1
  __m128i shift;       // s, as a shift count
};

// For a reciprocal prepared for a divisor of 2 to 2^22, where m lies in
// -2^31..-1 (r^2 of the passes is 4..2500).
inline ReciprocalLanes PrepareReciprocalLanes(const ReciprocalDivisor& scalar) {
  return ReciprocalLanes{_mm_set1_epi32(scalar.multiplier),
                         _mm_cvtsi32_si128(scalar.shift)};
}

// n / d for four dividends n of 0 to 2^31 - 1, the same quotients as
// DivideByReciprocal. For n >= 0 the signed high product of m and n is
// floor(M n / 2^32) - n, so the scalar's h + n is floor(M n / 2^32), which
// lies in 0..n: its arithmetic shift is the logical one, n >> 31 is 0, and a
// positive divisor's sign g is 0. What is left is (M n) >> 32 >> s.
// reciprocal_lanes_test divides every dividend of every pass this way.
inline __m128i DivideLanesByReciprocal(const ReciprocalLanes& reciprocal,
                                       __m128i dividends) {
  // Products of lanes 0 and 2, then of lanes 1 and 3, 64 bits each.
  const __m128i even = _mm_mul_epu32(dividends, reciprocal.multiplier);
  const __m128i odd =
      _mm_mul_epu32(_mm_srli_epi64(dividends, 32), reciprocal.multiplier);
  // The high halves back into lanes 0 to 3.
  const __m128i high =
      _mm_or_si128(_mm_srli_epi64(even, 32),
                   _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
  return _mm_srl_epi32(high, reciprocal.shift);
}

// The row pass's quotient floor(256 n / d) for four tent sums n of 0 to
// 2^24 - 1, the same as DivideLanesByReciprocal of n << 8 where that is
// defined: the shift by 8 folds into the product's, since (M 256 n) >> 32 >> s
// and (M n) >> (24 + s) are both floor(M n / 2^(24 + s)). M n < 2^56 and the
// quotient is below 2^32, so each 64-bit product's shift leaves it alone in
// the low half. reciprocal_lanes_test checks it on every tent sum of every
// row pass.
struct TentLanes {
  __m128i multiplier;  // M = m + 2^32 in every lane
  __m128i shift;       // 24 + s, as a shift count
};

inline TentLanes PrepareTentLanes(const ReciprocalDivisor& scalar) {
  return TentLanes{_mm_set1_epi32(scalar.multiplier),
                   _mm_cvtsi32_si128(24 + scalar.shift)};
}

inline __m128i DivideTentLanes(const TentLanes& lanes, __m128i sums) {
  const __m128i even =
      _mm_srl_epi64(_mm_mul_epu32(sums, lanes.multiplier), lanes.shift);
  const __m128i odd = _mm_srl_epi64(
      _mm_mul_epu32(_mm_srli_epi64(sums, 32), lanes.multiplier), lanes.shift);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// The same quotient in single precision for the small divisors d = r^2 of
// r = 2 to 6 (kMaxSmallTentDivisor), for tent sums n of 0 to 255 d. The true
// quotient 256 n / d is k + j / d with 0 <= j < d and k <= 65280. With
// c = fl(256 / d), n exact (below 2^24) and rounding to nearest (relative
// error at most u = 2^-24 a step), fl(fl(n c) + b) lies within
// 3.1 u (65280 + 1) < 0.0121 of 256 n / d + b; with b = fl(1 / (2d)), off
// 1/(2d) by at most 2^-27, it lies above k and below k + 1 as long as
// 0.0121 < 1 / (2d), that is d <= 41. Its truncation is k.
// reciprocal_lanes_test checks it on every tent sum of every radius up to
// kMaxSmallTentDivisor.
constexpr int32_t kMaxSmallTentDivisor = 36;

struct SmallTentLanes {
  __m128 scale;  // fl(256 / d)
  __m128 half;   // fl(1 / (2d))
};

inline SmallTentLanes PrepareSmallTentLanes(int32_t divisor) {
  return SmallTentLanes{_mm_set1_ps(static_cast<float>(256.0 / divisor)),
                        _mm_set1_ps(static_cast<float>(0.5 / divisor))};
}

inline __m128i DivideSmallTentLanes(const SmallTentLanes& lanes, __m128i sums) {
  return _mm_cvttps_epi32(
      _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sums), lanes.scale), lanes.half));
}

// Quotients that fit 16 bits, for a divisor d of 2 to 4096 and dividends N
// of at most 65535 d, taken straight from the high halves of the 64-bit
// products, so that two shuffles gather eight of them. With
// M = ceil(2^(32 + k) / d) = 2^(32 + k) / d + delta, delta < 1,
//   M N / 2^(32 + k) = N / d + delta N / 2^(32 + k),
// and the excess stays below 65535 d^2 / 2^(32 + k) <= 1 / d: k = 0 for
// d <= 256 (65535 x 2^16 < 2^32), k = 8 above (65535 x 4096^2 < 2^40; M is
// below 2^32 from d = 257 on). N / d has a fraction of at most (d - 1) / d,
// so the excess never reaches the next whole number: the floor is N / d's.
// reciprocal_lanes_test checks every dividend of every radius's r^2, both
// sides of the step of k and the largest divisor, against the definition.
constexpr int32_t kMaxHighProductDivisor = 4096;

struct HighProductLanes {
  __m128i multiplier;  // M in every lane, below 2^32
  int32_t k;           // 0 or 8
};

inline HighProductLanes PrepareHighProductLanes(int32_t divisor) {
  const int32_t k = divisor > 256 ? 8 : 0;
  const uint64_t scale = uint64_t{1} << (32 + k);
  const uint64_t d = static_cast<uint64_t>(divisor);
  return HighProductLanes{_mm_set1_epi32(static_cast<int32_t>(
                              static_cast<uint32_t>((scale + d - 1) / d))),
                          k};
}

// M times every lane of a and of b, as 64-bit products: floor(M x / 2^32)
// of lanes 0 and 2 of x lies in lanes 1 and 3 of x02, that of lanes 1 and 3
// in lanes 1 and 3 of x13.
struct HighProducts {
  __m128 a02;
  __m128 a13;
  __m128 b02;
  __m128 b13;
};

inline HighProducts HighProductsOf(__m128i multiplier, __m128i a, __m128i b) {
  const auto times = [multiplier](__m128i x) {
    return _mm_castsi128_ps(_mm_mul_epu32(x, multiplier));
  };
  return HighProducts{times(a), times(_mm_srli_epi64(a, 32)), times(b),
                      times(_mm_srli_epi64(b, 32))};
}

// Lanes 1 and 3 of a, then of b: the high halves of four products.
inline __m128i HighHalves(__m128 a, __m128 b) {
  return _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

#if defined(__GNUC__)
#define BLUR_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define BLUR_ALWAYS_INLINE inline
#endif

// Eight 16-bit quotients in order from the dividends of outputs 0, 2, 4, 6
// (even) and 1, 3, 5, 7 (odd), each already N with the factor 2^k folded
// into it, so that floor(M N / 2^32) is the quotient itself.
BLUR_ALWAYS_INLINE __m128i InterleavedHighQuotients(__m128i multiplier,
                                                    __m128i even, __m128i odd) {
  const HighProducts p = HighProductsOf(multiplier, even, odd);
  // Outputs 0, 4, 2, 6 and 1, 5, 3, 7: paired into 0 1 4 5 2 3 6 7, then
  // the middle two 32-bit lanes swapped.
  const __m128i pairs = _mm_or_si128(
      HighHalves(p.a02, p.a13), _mm_slli_epi32(HighHalves(p.b02, p.b13), 16));
  return _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight quotients floor(N / d) in order from the dividends N of columns 0 to
// 3 (low) and 4 to 7 (high), each at most 65535 d, limited to kMaxHeight as
// LimitHeight does: for k = 8 the high half is floor(M N / 2^32) and the
// quotient that moved down by 8 bits more. Each is at most 65535, so the odd
// ones go into the high halves of the even ones' lanes, and the unsigned
// saturating step takes the excess over kMaxHeight back off.
template <bool kMoveDown>
BLUR_ALWAYS_INLINE __m128i OrderedHighQuotients(__m128i multiplier, __m128i low,
                                                __m128i high) {
  const HighProducts p = HighProductsOf(multiplier, low, high);
  __m128i even = HighHalves(p.a02, p.b02);  // columns 0, 2, 4, 6
  __m128i odd = HighHalves(p.a13, p.b13);   // columns 1, 3, 5, 7
  if constexpr (kMoveDown) {
    even = _mm_srli_epi32(even, 8);
    odd = _mm_srli_epi32(odd, 8);
  }
  const __m128i heights = _mm_or_si128(even, _mm_slli_epi32(odd, 16));
  return _mm_sub_epi16(
      heights, _mm_subs_epu16(
                   heights, _mm_set1_epi16(static_cast<int16_t>(kMaxHeight))));
}

// Eight quotients of 0 to 2^31 - 1 (four in low, four in high) as 16-bit
// heights, each limited to kMaxHeight as LimitHeight does. SSE2 packs and
// compares 16-bit lanes as signed, so the values are moved down by 2^15
// around the signed pack and minimum and moved back after.
// reciprocal_lanes_test holds it to LimitHeight across the range.
inline __m128i LimitHeightLanes(__m128i low, __m128i high) {
  const __m128i bias = _mm_set1_epi32(0x8000);
  const __m128i packed =
      _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
  const __m128i limited =
      _mm_min_epi16(packed, _mm_set1_epi16(kMaxHeight - 0x8000));
  return _mm_xor_si128(limited, _mm_set1_epi16(-0x8000));
}

#endif  // __SSE2__
