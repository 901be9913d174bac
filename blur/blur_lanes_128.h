// The blur passes' operations on 128-bit lanes: eight 16-bit or four 32-bit
// lanes. Included only by the files of one width (the SSE2 passes and the
// lanes' checks), each of which keeps its own copy: everything here has
// internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace {

struct Lanes128 {
  using Int = __m128i;

  static constexpr int32_t kColumns = 8;  // 16-bit columns a block
  // The column pass's last 0 to 7 columns take the plain steps one by one.
  static constexpr bool kPlainTail = true;
  // The column pass's steps a block takes at once: one, all eight vector
  // registers of a 32-bit build and the sixteen of a 64-bit one alike.
  static constexpr int32_t kStepRows = 1;

  static Int Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
  static void Store(void* p, Int v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
  }
  static Int Zero() { return _mm_setzero_si128(); }
  static Int Set32(int32_t v) { return _mm_set1_epi32(v); }
  static Int Set16(int16_t v) { return _mm_set1_epi16(v); }
  static Int Or(Int a, Int b) { return _mm_or_si128(a, b); }
  static Int And(Int a, Int b) { return _mm_and_si128(a, b); }
  static Int Xor(Int a, Int b) { return _mm_xor_si128(a, b); }
  static Int Add32(Int a, Int b) { return _mm_add_epi32(a, b); }
  static Int Sub32(Int a, Int b) { return _mm_sub_epi32(a, b); }
  static Int Sub16(Int a, Int b) { return _mm_sub_epi16(a, b); }
  static bool IsZero(Int v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, Zero())) == 0xFFFF;
  }

  // 16-bit values widened to 32-bit lanes, the low and the high four of
  // each 128-bit half.
  static Int WidenLow16(Int v) { return _mm_unpacklo_epi16(v, Zero()); }
  static Int WidenHigh16(Int v) { return _mm_unpackhi_epi16(v, Zero()); }

  // The 64-bit products of the even 32-bit lanes of a and b, unsigned.
  static Int MultiplyEven(Int a, Int b) { return _mm_mul_epu32(a, b); }
  // Each 64-bit lane's high 32 bits into its low ones, and back.
  static Int OddDown(Int v) { return _mm_srli_epi64(v, 32); }
  static Int OddUp(Int v) { return _mm_slli_epi64(v, 32); }
  // The odd 32-bit lanes of v, the even ones cleared.
  static Int OddLanes(Int v) {
    return _mm_and_si128(v, _mm_set_epi32(-1, 0, -1, 0));
  }
  // The odd 32-bit lanes of a, then of b, within each 128-bit half.
  static Int OddOf(Int a, Int b) {
    return _mm_castps_si128(_mm_shuffle_ps(
        _mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  // 32-bit lanes 0 2 1 3 of each 128-bit half.
  static Int SwapMiddle32(Int v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));
  }
  static Int ShiftRight32(Int v, __m128i count) {
    return _mm_srl_epi32(v, count);
  }
  static Int ShiftRight64(Int v, __m128i count) {
    return _mm_srl_epi64(v, count);
  }
  static Int Down8(Int v) { return _mm_srli_epi32(v, 8); }
  static Int Up8(Int v) { return _mm_slli_epi32(v, 8); }
  static Int Up16(Int v) { return _mm_slli_epi32(v, 16); }
  // Signed packs and limits within each 128-bit half.
  static Int Pack32To16(Int a, Int b) { return _mm_packs_epi32(a, b); }
  static Int Min16(Int a, Int b) { return _mm_min_epi16(a, b); }
  static Int SubSaturatedUnsigned16(Int a, Int b) {
    return _mm_subs_epu16(a, b);
  }

  using Float = __m128;
  static Float SetFloat(float v) { return _mm_set1_ps(v); }
  static Float ToFloat(Int v) { return _mm_cvtepi32_ps(v); }
  static Float Add(Float a, Float b) { return _mm_add_ps(a, b); }
  static Float Mul(Float a, Float b) { return _mm_mul_ps(a, b); }
  static Int Truncate(Float v) { return _mm_cvttps_epi32(v); }
};

}  // namespace
