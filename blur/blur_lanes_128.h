// The blur passes' operations on 128-bit lanes: eight 16-bit or four 32-bit
// lanes. Included only by the files of one width (the SSE2 passes and the
// lanes' checks), each of which keeps its own copy: everything here has
// internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Lanes128 {
  using Int = __m128i;

  static constexpr int32_t kColumns = 8;  // 16-bit columns a block
  // The column pass's last 0 to 7 columns take the plain steps one by one.
  static constexpr bool kPlainTail = true;
  // The column pass's steps a block takes at once: one, all eight vector
  // registers of a 32-bit build and the sixteen of a 64-bit one alike.
  static constexpr int32_t kStepRows = 1;
  // The row pass's lines at once: one.
  static constexpr int32_t kLines = 1;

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
  static Int Add16(Int a, Int b) { return _mm_add_epi16(a, b); }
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

  // The row pass: sixteen source bytes of its line, and what is made of
  // them.
  using Bytes = __m128i;
  static Bytes LoadBytes(const uint8_t* const* lines, ptrdiff_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[0] + at));
  }
  static bool SameBytes(Bytes t, Bytes m, Bytes l) {
    return _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(t, m),
                                           _mm_cmpeq_epi8(m, l))) == 0xFFFF;
  }
  static Int WidenFirst8(Bytes b) { return _mm_unpacklo_epi8(b, Zero()); }
  static Int WidenLast8(Bytes b) { return _mm_unpackhi_epi8(b, Zero()); }
  // Eight bytes of the line from `at` on, widened.
  static Int Widen8(const uint8_t* const* lines, ptrdiff_t at) {
    return _mm_unpacklo_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lines[0] + at)),
        Zero());
  }
  // Inclusive prefix sums of the 16-bit and of the 32-bit lanes.
  static Int PrefixSum16(Int x) {
    x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    return _mm_add_epi16(x, _mm_slli_si128(x, 8));
  }
  static Int PrefixSum32(Int x) {
    x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
    return _mm_add_epi32(x, _mm_slli_si128(x, 8));
  }
  // Sums of neighbouring 16-bit pairs in 32-bit lanes, exactly.
  static Int PairSums(Int x) { return _mm_madd_epi16(x, _mm_set1_epi16(1)); }
  // The high, odd 16-bit lane of each 32-bit lane, signed.
  static Int OddOf16(Int x) { return _mm_srai_epi32(x, 16); }
  // The last 16-bit and 32-bit lane in every lane.
  static Int Last16(Int x) {
    const __m128i last = _mm_shufflehi_epi16(x, 0xFF);
    return _mm_unpackhi_epi64(last, last);
  }
  static Int Last32(Int x) { return _mm_shuffle_epi32(x, 0xFF); }
  // The line's running S1 in every 16-bit lane, its S2 in every 32-bit one.
  static Int SlopeCarry(const int32_t* slopes) {
    return _mm_set1_epi16(static_cast<int16_t>(slopes[0]));
  }
  static Int SumCarry(const int32_t* sums) { return _mm_set1_epi32(sums[0]); }
  // Sixteen-bit lanes 0 4 1 5 2 6 3 7.
  static Int Interleave16(Int x) {
    return _mm_unpacklo_epi16(x, _mm_srli_si128(x, 8));
  }
  // Eight outputs of the line from `at` on, or the first `count` of them.
  static void StoreOutputs(uint16_t* const* outs, ptrdiff_t at, Int heights) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outs[0] + at), heights);
  }
  static void StoreFirst(uint16_t* const* outs, ptrdiff_t at, Int heights,
                         int32_t count) {
    alignas(16) uint16_t last[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), heights);
    std::memcpy(outs[0] + at, last,
                static_cast<size_t>(count) * sizeof(last[0]));
  }

  using Float = __m128;
  static Float SetFloat(float v) { return _mm_set1_ps(v); }
  static Float ToFloat(Int v) { return _mm_cvtepi32_ps(v); }
  static Float Add(Float a, Float b) { return _mm_add_ps(a, b); }
  static Float Mul(Float a, Float b) { return _mm_mul_ps(a, b); }
  static Int Truncate(Float v) { return _mm_cvttps_epi32(v); }
};

}  // namespace
