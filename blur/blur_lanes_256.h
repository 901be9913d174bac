// The blur passes' operations on 256-bit lanes: sixteen 16-bit or eight
// 32-bit lanes. Included only by the files compiled for AVX2; everything here
// has internal linkage. AVX2 shuffles, unpacks and packs stay within each
// 128-bit half, so each half works as the 128-bit lanes do: a block of
// sixteen 16-bit columns widens into `low` (columns 0-3 | 8-11) and `high`
// (columns 4-7 | 12-15), and the pack of the two gives columns 0-15 in order.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The tails' copies are kept out of line: they run once a row.
#if defined(__GNUC__)
#define BLUR_LANES_NOINLINE __attribute__((noinline))
#else
#define BLUR_LANES_NOINLINE
#endif

namespace {

struct Lanes256 {
  using Int = __m256i;

  static constexpr int32_t kColumns = 16;  // 16-bit columns a block
  // The column pass's last 1 to 15 columns are stepped as a block on the
  // stack: they stay in 256-bit code (in a 32-bit build, legacy SSE code run
  // after it would run slower).
  static constexpr bool kPlainTail = false;
  // The column pass's steps a block takes at once, with its sums in
  // registers between them: four measured faster with sixteen vector
  // registers (1.3 to 1.5 times at 4K), and slower with the eight of a
  // 32-bit build, which keeps one.
#if defined(__i386__)
  static constexpr int32_t kStepRows = 1;
#else
  static constexpr int32_t kStepRows = 4;
#endif

  static Int Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  static void Store(void* p, Int v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
  static Int Zero() { return _mm256_setzero_si256(); }
  static Int Set32(int32_t v) { return _mm256_set1_epi32(v); }
  static Int Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static Int Or(Int a, Int b) { return _mm256_or_si256(a, b); }
  static Int And(Int a, Int b) { return _mm256_and_si256(a, b); }
  static Int Xor(Int a, Int b) { return _mm256_xor_si256(a, b); }
  static Int Add32(Int a, Int b) { return _mm256_add_epi32(a, b); }
  static Int Sub32(Int a, Int b) { return _mm256_sub_epi32(a, b); }
  static Int Add16(Int a, Int b) { return _mm256_add_epi16(a, b); }
  static Int Sub16(Int a, Int b) { return _mm256_sub_epi16(a, b); }
  static bool IsZero(Int v) { return _mm256_testz_si256(v, v) != 0; }

  static Int WidenLow16(Int v) { return _mm256_unpacklo_epi16(v, Zero()); }
  static Int WidenHigh16(Int v) { return _mm256_unpackhi_epi16(v, Zero()); }

  static Int MultiplyEven(Int a, Int b) { return _mm256_mul_epu32(a, b); }
  static Int OddDown(Int v) { return _mm256_srli_epi64(v, 32); }
  static Int OddUp(Int v) { return _mm256_slli_epi64(v, 32); }
  static Int OddLanes(Int v) {
    return _mm256_and_si256(v, _mm256_set_epi32(-1, 0, -1, 0, -1, 0, -1, 0));
  }
  static Int OddOf(Int a, Int b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a),
                                                 _mm256_castsi256_ps(b),
                                                 _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static Int SwapMiddle32(Int v) {
    return _mm256_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));
  }
  static Int ShiftRight32(Int v, __m128i count) {
    return _mm256_srl_epi32(v, count);
  }
  static Int ShiftRight64(Int v, __m128i count) {
    return _mm256_srl_epi64(v, count);
  }
  static Int Down8(Int v) { return _mm256_srli_epi32(v, 8); }
  static Int Up8(Int v) { return _mm256_slli_epi32(v, 8); }
  static Int Up16(Int v) { return _mm256_slli_epi32(v, 16); }
  static Int Pack32To16(Int a, Int b) { return _mm256_packs_epi32(a, b); }
  static Int Min16(Int a, Int b) { return _mm256_min_epi16(a, b); }
  static Int SubSaturatedUnsigned16(Int a, Int b) {
    return _mm256_subs_epu16(a, b);
  }

  // The row pass: two lines at once, the low half on the first, the high
  // half on the second, each half with its own running sums. Both lines
  // share the plan, so the same steps, blocks and tails serve both.
  static constexpr int32_t kLines = 2;
  struct Bytes {
    __m128i first;   // sixteen bytes of the first line
    __m128i second;  // and of the second
  };
  static Bytes LoadBytes(const uint8_t* const* lines, ptrdiff_t at) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[0] + at)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[1] + at))};
  }
  static bool SameBytes(const Bytes& t, const Bytes& m, const Bytes& l) {
    const __m128i first = _mm_and_si128(_mm_cmpeq_epi8(t.first, m.first),
                                        _mm_cmpeq_epi8(m.first, l.first));
    const __m128i second = _mm_and_si128(_mm_cmpeq_epi8(t.second, m.second),
                                         _mm_cmpeq_epi8(m.second, l.second));
    return _mm_movemask_epi8(_mm_and_si128(first, second)) == 0xFFFF;
  }
  static Int WidenFirst8(const Bytes& b) {
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(b.first, b.second));
  }
  static Int WidenLast8(const Bytes& b) {
    return _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(b.first, b.second));
  }
  static Int Widen8(const uint8_t* const* lines, ptrdiff_t at) {
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lines[0] + at)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lines[1] + at))));
  }
  static Int PrefixSum16(Int x) {
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
    x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
    return _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
  }
  static Int PrefixSum32(Int x) {
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
    return _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  }
  static Int PairSums(Int x) {
    return _mm256_madd_epi16(x, _mm256_set1_epi16(1));
  }
  static Int OddOf16(Int x) { return _mm256_srai_epi32(x, 16); }
  static Int Last16(Int x) {
    const __m256i last = _mm256_shufflehi_epi16(x, 0xFF);
    return _mm256_unpackhi_epi64(last, last);
  }
  static Int Last32(Int x) { return _mm256_shuffle_epi32(x, 0xFF); }
  static Int SlopeCarry(const int32_t* slopes) {
    return _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(slopes[1])),
                            _mm_set1_epi16(static_cast<int16_t>(slopes[0])));
  }
  static Int SumCarry(const int32_t* sums) {
    return _mm256_set_m128i(_mm_set1_epi32(sums[1]), _mm_set1_epi32(sums[0]));
  }
  static Int Interleave16(Int x) {
    return _mm256_unpacklo_epi16(x, _mm256_srli_si256(x, 8));
  }
  static void StoreOutputs(uint16_t* const* outs, ptrdiff_t at, Int heights) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outs[0] + at),
                     _mm256_castsi256_si128(heights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outs[1] + at),
                     _mm256_extracti128_si256(heights, 1));
  }
  static void StoreFirst(uint16_t* const* outs, ptrdiff_t at, Int heights,
                         int32_t count) {
    alignas(32) uint16_t last[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(last), heights);
    const size_t bytes = static_cast<size_t>(count) * sizeof(last[0]);
    std::memcpy(outs[0] + at, last, bytes);
    std::memcpy(outs[1] + at, last + 8, bytes);
  }

  using Float = __m256;
  static Float SetFloat(float v) { return _mm256_set1_ps(v); }
  static Float ToFloat(Int v) { return _mm256_cvtepi32_ps(v); }
  static Float Add(Float a, Float b) { return _mm256_add_ps(a, b); }
  static Float Mul(Float a, Float b) { return _mm256_mul_ps(a, b); }
  static Int Truncate(Float v) { return _mm256_cvttps_epi32(v); }

  // Sixteen 32-bit sums between column order (columns 0-7, 8-15) and the
  // lanes' order (columns 0-3 | 8-11, 4-7 | 12-15): the same exchange of
  // halves either way.
  static void ExchangeHalves(int32_t* values) {
    const __m256i a = Load(values);
    const __m256i b = Load(values + 8);
    Store(values, _mm256_permute2x128_si256(a, b, 0x20));
    Store(values + 8, _mm256_permute2x128_si256(a, b, 0x31));
  }

  // 2 to 64 bytes, whole elements, without a library call: two moves of the
  // widest size that fits, overlapping where the count is not that size.
  BLUR_LANES_NOINLINE static void CopyFewBytes(const void* source, void* target,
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
};

}  // namespace
