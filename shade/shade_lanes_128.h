// The shading loop's operations on 128-bit lanes: eight windows a block.
// Included only by the files of one width (shade_planes_sse2.cpp, the
// estimate's set-up and the levels' check), each of which keeps its own copy:
// everything here has internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// A block's steps are left to the compiler to inline (see
// shade_planes_body.h).
#define SHADE_BLOCK_INLINE inline

namespace {

struct Lanes128 {
  using Int = __m128i;  // eight 16-bit or four 32-bit lanes
  using Float = __m128;
  using Double = __m128d;  // the double steps of half an Int's 32-bit lanes

  static constexpr int32_t kWindows = 8;  // windows a block
  // A row's last 0 to 7 windows take the plain loop's steps one at a time.
  static constexpr bool kPlainTail = true;

  static Int Load(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Int Zero() { return _mm_setzero_si128(); }
  static Int Set16(int16_t v) { return _mm_set1_epi16(v); }
  // The first 16-bit lane in every lane.
  static Int BroadcastFirst16(Int v) {
    const __m128i low = _mm_shufflelo_epi16(v, 0);
    return _mm_unpacklo_epi64(low, low);
  }
  static Int Or(Int a, Int b) { return _mm_or_si128(a, b); }
  static Int Xor(Int a, Int b) { return _mm_xor_si128(a, b); }
  static Int And(Int a, Int b) { return _mm_and_si128(a, b); }
  static Int AndNot(Int a, Int b) { return _mm_andnot_si128(a, b); }
  static Int Add32(Int a, Int b) { return _mm_add_epi32(a, b); }
  static Int Sub32(Int a, Int b) { return _mm_sub_epi32(a, b); }
  static Int Equal32(Int a, Int b) { return _mm_cmpeq_epi32(a, b); }
  // Within each 128-bit half, as every width's unpacks and packs.
  static Int WidenLow16(Int v) { return _mm_unpacklo_epi16(v, Zero()); }
  static Int WidenHigh16(Int v) { return _mm_unpackhi_epi16(v, Zero()); }
  static Int Pack32To16(Int a, Int b) { return _mm_packs_epi32(a, b); }
  static Int Pack16To8(Int a, Int b) { return _mm_packs_epi16(a, b); }
  static Int PackUnsigned16To8(Int a, Int b) { return _mm_packus_epi16(a, b); }
  static Int AddSaturated16(Int a, Int b) { return _mm_adds_epi16(a, b); }
  static Int SubSaturated16(Int a, Int b) { return _mm_subs_epi16(a, b); }
  static bool IsZero(Int v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, Zero())) == 0xFFFF;
  }
  static bool AllOnes(Int v) { return _mm_movemask_epi8(v) == 0xFFFF; }

  // A block's two planes, packed as each half's shadow bytes then its
  // highlight bytes, stored; and a block of zeros into one plane.
  static void StorePlanes(Int planes, uint8_t* shadow, uint8_t* highlight) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(shadow), planes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(highlight),
                     _mm_srli_si128(planes, 8));
  }
  static void StoreZeros(uint8_t* plane) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(plane), Zero());
  }

  static Float SetFloat(float v) { return _mm_set1_ps(v); }
  static Float ToFloat(Int v) { return _mm_cvtepi32_ps(v); }
  static Float Add(Float a, Float b) { return _mm_add_ps(a, b); }
  static Float Sub(Float a, Float b) { return _mm_sub_ps(a, b); }
  static Float Mul(Float a, Float b) { return _mm_mul_ps(a, b); }
  static Float Max(Float a, Float b) { return _mm_max_ps(a, b); }
  static Float ReciprocalSqrt(Float v) { return _mm_rsqrt_ps(v); }
  static Int Truncate(Float v) { return _mm_cvttps_epi32(v); }

  static Double SetDouble(double v) { return _mm_set1_pd(v); }
  static Double ZeroDouble() { return _mm_setzero_pd(); }
  // The low and the high half of the 32-bit lanes as doubles, and of an
  // all-ones or all-zeros mask as 64-bit masks.
  static Double LowDoubles(Int v) { return _mm_cvtepi32_pd(v); }
  static Double HighDoubles(Int v) {
    return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0x0E));
  }
  static Double LowMask(Int v) {
    return _mm_castsi128_pd(_mm_unpacklo_epi32(v, v));
  }
  static Double HighMask(Int v) {
    return _mm_castsi128_pd(_mm_unpackhi_epi32(v, v));
  }
  static Double Add(Double a, Double b) { return _mm_add_pd(a, b); }
  static Double Mul(Double a, Double b) { return _mm_mul_pd(a, b); }
  static Double Div(Double a, Double b) { return _mm_div_pd(a, b); }
  static Double Sqrt(Double v) { return _mm_sqrt_pd(v); }
  static Double And(Double a, Double b) { return _mm_and_pd(a, b); }
  static Double AndNot(Double a, Double b) { return _mm_andnot_pd(a, b); }
  static Double AtMost(Double a, Double b) { return _mm_cmple_pd(a, b); }
  // The two halves truncated and joined back into the 32-bit lanes.
  static Int TruncateHalves(Double low, Double high) {
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
  }
};

}  // namespace
