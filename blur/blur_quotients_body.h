// The blur passes' divisions in lanes, written once over a vocabulary of
// lanes L (blur_lanes_128.h, blur_lanes_256.h) for every width: the
// reciprocal division of reciprocal_divisor.h, the row pass's quotients of
// tent sums, the quotients by r^2 from the high halves of products, and the
// 16-bit height store. Each lane does what a lane of every width does, so
// each proof below covers every width; reciprocal_lanes_test checks them in
// 128-bit lanes. Included after its vocabulary by the files of one width:
// everything here has internal linkage, and the scalar set-up is out of line
// (reciprocal_divisor.cpp).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

#if defined(__GNUC__)
#define BLUR_ALWAYS_INLINE inline __attribute__((always_inline))
#define BLUR_NOINLINE __attribute__((noinline))
#else
#define BLUR_ALWAYS_INLINE inline
#define BLUR_NOINLINE
#endif

namespace {

// A reciprocal spread over the lanes. The lanes multiply only unsigned
// 32 x 32 into 64 bits, so the signed multiplier m is kept as M = m + 2^32.
// For a reciprocal prepared for a divisor of 2 to 2^22, where m lies in
// -2^31..-1 (r^2 of the passes is 4..2500).
template <typename L>
struct ReciprocalLanes {
  typename L::Int multiplier;  // M = m + 2^32 in every lane, 2^31..2^32-1
  __m128i shift;               // s, as a shift count
};

template <typename L>
ReciprocalLanes<L> ReciprocalLanesOf(const ReciprocalDivisor& scalar) {
  return {L::Set32(scalar.multiplier), _mm_cvtsi32_si128(scalar.shift)};
}

// n / d for dividends n of 0 to 2^31 - 1, the same quotients as
// DivideByReciprocal. For n >= 0 the signed high product of m and n is
// floor(M n / 2^32) - n, so the scalar's h + n is floor(M n / 2^32), which
// lies in 0..n: its arithmetic shift is the logical one, n >> 31 is 0, and a
// positive divisor's sign g is 0. What is left is (M n) >> 32 >> s.
// reciprocal_lanes_test divides every dividend of every pass this way.
template <typename L>
inline typename L::Int DivideLanesByReciprocal(
    const ReciprocalLanes<L>& reciprocal, typename L::Int dividends) {
  // Products of the even lanes, then of the odd ones, 64 bits each.
  const auto even = L::MultiplyEven(dividends, reciprocal.multiplier);
  const auto odd =
      L::MultiplyEven(L::OddDown(dividends), reciprocal.multiplier);
  // The high halves back into their lanes.
  const auto high = L::Or(L::OddDown(even), L::OddLanes(odd));
  return L::ShiftRight32(high, reciprocal.shift);
}

// The row pass's quotient floor(256 n / d) for tent sums n of 0 to
// 2^24 - 1, the same as DivideLanesByReciprocal of n << 8 where that is
// defined: the shift by 8 folds into the product's, since (M 256 n) >> 32 >> s
// and (M n) >> (24 + s) are both floor(M n / 2^(24 + s)). M n < 2^56 and the
// quotient is below 2^32, so each 64-bit product's shift leaves it alone in
// the low half. reciprocal_lanes_test checks it on every tent sum of every
// row pass.
template <typename L>
struct TentLanes {
  typename L::Int multiplier;  // M = m + 2^32 in every lane
  __m128i shift;               // 24 + s, as a shift count
};

template <typename L>
TentLanes<L> TentLanesOf(const ReciprocalDivisor& scalar) {
  return {L::Set32(scalar.multiplier), _mm_cvtsi32_si128(24 + scalar.shift)};
}

template <typename L>
inline typename L::Int DivideTentLanes(const TentLanes<L>& lanes,
                                       typename L::Int sums) {
  const auto even =
      L::ShiftRight64(L::MultiplyEven(sums, lanes.multiplier), lanes.shift);
  const auto odd = L::ShiftRight64(
      L::MultiplyEven(L::OddDown(sums), lanes.multiplier), lanes.shift);
  return L::Or(even, L::OddUp(odd));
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

template <typename L>
struct SmallTentLanes {
  typename L::Float scale;  // fl(256 / d)
  typename L::Float half;   // fl(1 / (2d))
};

template <typename L>
SmallTentLanes<L> SmallTentLanesOf(int32_t divisor) {
  const SmallTentDivisor scalar = PrepareSmallTentDivisor(divisor);
  return {L::SetFloat(scalar.scale), L::SetFloat(scalar.half)};
}

template <typename L>
inline typename L::Int DivideSmallTentLanes(const SmallTentLanes<L>& lanes,
                                            typename L::Int sums) {
  return L::Truncate(L::Add(L::Mul(L::ToFloat(sums), lanes.scale), lanes.half));
}

// Quotients that fit 16 bits, for a divisor d of 2 to 4096 and dividends N
// of at most 65535 d, taken straight from the high halves of the 64-bit
// products, so that two shuffles gather a block of them. With
// M = ceil(2^(32 + k) / d) = 2^(32 + k) / d + delta, delta < 1,
//   M N / 2^(32 + k) = N / d + delta N / 2^(32 + k),
// and the excess stays below 65535 d^2 / 2^(32 + k) <= 1 / d: k = 0 for
// d <= 256 (65535 x 2^16 < 2^32), k = 8 above (65535 x 4096^2 < 2^40; M is
// below 2^32 from d = 257 on). N / d has a fraction of at most (d - 1) / d,
// so the excess never reaches the next whole number: the floor is N / d's.
// reciprocal_lanes_test checks every dividend of every radius's r^2, both
// sides of the step of k and the largest divisor, against the definition.
constexpr int32_t kMaxHighProductDivisor = 4096;

template <typename L>
struct HighProductLanes {
  typename L::Int multiplier;  // M in every lane, below 2^32
  int32_t k;                   // 0 or 8
};

template <typename L>
HighProductLanes<L> HighProductLanesOf(int32_t divisor) {
  const SquareDivisor scalar = PrepareSquareDivisor(divisor);
  return {L::Set32(scalar.multiplier), scalar.k};
}

// M times every lane of a and of b, as 64-bit products: floor(M x / 2^32)
// of the even lanes of x lies in the odd lanes of x02, that of the odd lanes
// in the odd lanes of x13.
template <typename L>
struct HighProducts {
  typename L::Int a02;
  typename L::Int a13;
  typename L::Int b02;
  typename L::Int b13;
};

template <typename L>
BLUR_ALWAYS_INLINE HighProducts<L> HighProductsOf(typename L::Int multiplier,
                                                  typename L::Int a,
                                                  typename L::Int b) {
  return {L::MultiplyEven(a, multiplier),
          L::MultiplyEven(L::OddDown(a), multiplier),
          L::MultiplyEven(b, multiplier),
          L::MultiplyEven(L::OddDown(b), multiplier)};
}

// Sixteen-bit quotients in order from the dividends of outputs 0, 2, 4, 6
// (even) and 1, 3, 5, 7 (odd) of each 128-bit half, each already N with the
// factor 2^k folded into it, so that floor(M N / 2^32) is the quotient
// itself.
template <typename L>
BLUR_ALWAYS_INLINE typename L::Int InterleavedHighQuotients(
    typename L::Int multiplier, typename L::Int even, typename L::Int odd) {
  const HighProducts<L> p = HighProductsOf<L>(multiplier, even, odd);
  // Outputs 0, 4, 2, 6 and 1, 5, 3, 7: paired into 0 1 4 5 2 3 6 7, then
  // the middle two 32-bit lanes swapped.
  const auto pairs =
      L::Or(L::OddOf(p.a02, p.a13), L::Up16(L::OddOf(p.b02, p.b13)));
  return L::SwapMiddle32(pairs);
}

// Sixteen-bit quotients floor(N / d) in order from the dividends N of
// columns 0 to 3 (low) and 4 to 7 (high) of each 128-bit half, each at most
// 65535 d, limited to kMaxHeight as LimitHeight does: for k = 8 the high half
// is floor(M N / 2^32) and the quotient that moved down by 8 bits more. Each
// is at most 65535, so the odd ones go into the high halves of the even
// ones' lanes, and the unsigned saturating step takes the excess over
// kMaxHeight back off.
template <typename L, bool kMoveDown>
BLUR_ALWAYS_INLINE typename L::Int OrderedHighQuotients(
    typename L::Int multiplier, typename L::Int low, typename L::Int high) {
  const HighProducts<L> p = HighProductsOf<L>(multiplier, low, high);
  auto even = L::OddOf(p.a02, p.b02);  // columns 0, 2, 4, 6
  auto odd = L::OddOf(p.a13, p.b13);   // columns 1, 3, 5, 7
  if constexpr (kMoveDown) {
    even = L::Down8(even);
    odd = L::Down8(odd);
  }
  const auto heights = L::Or(even, L::Up16(odd));
  return L::Sub16(heights,
                  L::SubSaturatedUnsigned16(
                      heights, L::Set16(static_cast<int16_t>(kMaxHeight))));
}

// Quotients of 0 to 2^31 - 1 (columns 0 to 3 of each 128-bit half in low,
// 4 to 7 in high) as 16-bit heights, each limited to kMaxHeight as
// LimitHeight does. The packs and minimums take 16-bit lanes as signed, so
// the values are moved down by 2^15 around the signed pack and minimum and
// moved back after. reciprocal_lanes_test holds it to LimitHeight across the
// range.
template <typename L>
inline typename L::Int LimitHeightLanes(typename L::Int low,
                                        typename L::Int high) {
  const auto bias = L::Set32(0x8000);
  const auto packed = L::Pack32To16(L::Sub32(low, bias), L::Sub32(high, bias));
  const auto limited =
      L::Min16(packed, L::Set16(static_cast<int16_t>(kMaxHeight - 0x8000)));
  return L::Xor(limited, L::Set16(-0x8000));
}

}  // namespace
