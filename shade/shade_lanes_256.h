// The shading loop's operations on 256-bit lanes: sixteen windows a block.
// Included only by shade_planes_avx2.cpp, the one file compiled for AVX2;
// everything here has internal linkage. AVX2 unpacks and packs stay within
// each 128-bit half, so each half works as the 128-bit lanes' eight windows:
// sixteen windows widen into `low` (windows 0-3 | 8-11) and `high` (windows
// 4-7 | 12-15), and the packs of the two give windows 0-15 in order within
// each half; one qword permute puts each plane's sixteen bytes together.
#pragma once

#include <immintrin.h>

#include <cstdint>

// A block's steps are inlined into the row loop on every build (see
// shade_planes_body.h).
#if defined(__GNUC__)
#define SHADE_BLOCK_INLINE inline __attribute__((always_inline))
#else
#define SHADE_BLOCK_INLINE inline
#endif

namespace {

struct Lanes256 {
  using Int = __m256i;  // sixteen 16-bit or eight 32-bit lanes
  using Float = __m256;
  using Double = __m256d;  // the double steps of half an Int's 32-bit lanes

  static constexpr int32_t kWindows = 16;  // windows a block
  // A row's last 1 to 15 windows are shaded as a block on the stack: they
  // stay in 256-bit code (in a 32-bit build, legacy SSE code run after it
  // would run slower).
  static constexpr bool kPlainTail = false;

  static Int Load(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Int Zero() { return _mm256_setzero_si256(); }
  static Int Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static Int BroadcastFirst16(Int v) {
    return _mm256_broadcastw_epi16(_mm256_castsi256_si128(v));
  }
  static Int Or(Int a, Int b) { return _mm256_or_si256(a, b); }
  static Int Xor(Int a, Int b) { return _mm256_xor_si256(a, b); }
  static Int And(Int a, Int b) { return _mm256_and_si256(a, b); }
  static Int AndNot(Int a, Int b) { return _mm256_andnot_si256(a, b); }
  static Int Add32(Int a, Int b) { return _mm256_add_epi32(a, b); }
  static Int Sub32(Int a, Int b) { return _mm256_sub_epi32(a, b); }
  static Int Equal32(Int a, Int b) { return _mm256_cmpeq_epi32(a, b); }
  static Int WidenLow16(Int v) { return _mm256_unpacklo_epi16(v, Zero()); }
  static Int WidenHigh16(Int v) { return _mm256_unpackhi_epi16(v, Zero()); }
  static Int Pack32To16(Int a, Int b) { return _mm256_packs_epi32(a, b); }
  static Int Pack16To8(Int a, Int b) { return _mm256_packs_epi16(a, b); }
  static Int PackUnsigned16To8(Int a, Int b) {
    return _mm256_packus_epi16(a, b);
  }
  static Int AddSaturated16(Int a, Int b) { return _mm256_adds_epi16(a, b); }
  static Int SubSaturated16(Int a, Int b) { return _mm256_subs_epi16(a, b); }
  static bool IsZero(Int v) { return _mm256_testz_si256(v, v) != 0; }
  static bool AllOnes(Int v) { return _mm256_movemask_epi8(v) == -1; }

  // Each half holds its eight shadow bytes, then its eight highlight bytes.
  static void StorePlanes(Int planes, uint8_t* shadow, uint8_t* highlight) {
    const __m256i ordered = _mm256_permute4x64_epi64(planes, 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shadow),
                     _mm256_castsi256_si128(ordered));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(highlight),
                     _mm256_extracti128_si256(ordered, 1));
  }
  static void StoreZeros(uint8_t* plane) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane), _mm_setzero_si128());
  }

  static Float SetFloat(float v) { return _mm256_set1_ps(v); }
  static Float ToFloat(Int v) { return _mm256_cvtepi32_ps(v); }
  static Float Add(Float a, Float b) { return _mm256_add_ps(a, b); }
  static Float Sub(Float a, Float b) { return _mm256_sub_ps(a, b); }
  static Float Mul(Float a, Float b) { return _mm256_mul_ps(a, b); }
  static Float Max(Float a, Float b) { return _mm256_max_ps(a, b); }
  static Float ReciprocalSqrt(Float v) { return _mm256_rsqrt_ps(v); }
  static Int Truncate(Float v) { return _mm256_cvttps_epi32(v); }

  static Double SetDouble(double v) { return _mm256_set1_pd(v); }
  static Double ZeroDouble() { return _mm256_setzero_pd(); }
  static Double LowDoubles(Int v) {
    return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
  }
  static Double HighDoubles(Int v) {
    return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
  }
  static Double LowMask(Int v) {
    return _mm256_castsi256_pd(
        _mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)));
  }
  static Double HighMask(Int v) {
    return _mm256_castsi256_pd(
        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
  }
  static Double Add(Double a, Double b) { return _mm256_add_pd(a, b); }
  static Double Mul(Double a, Double b) { return _mm256_mul_pd(a, b); }
  static Double Div(Double a, Double b) { return _mm256_div_pd(a, b); }
  static Double Sqrt(Double v) { return _mm256_sqrt_pd(v); }
  static Double And(Double a, Double b) { return _mm256_and_pd(a, b); }
  static Double AndNot(Double a, Double b) { return _mm256_andnot_pd(a, b); }
  static Double AtMost(Double a, Double b) {
    return _mm256_cmp_pd(a, b, _CMP_LE_OS);
  }
  static Int TruncateHalves(Double low, Double high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm256_cvttpd_epi32(low)),
        _mm256_cvttpd_epi32(high), 1);
  }
};

}  // namespace
