// The shading loop sixteen windows at a time in 256-bit lanes. This file
// alone is compiled for AVX2. Everything in it has internal linkage, and it
// calls only functions defined elsewhere (the estimate's preparation; the
// plain loop where the compiler has no AVX2), never an inline function of a
// shared header: a copy of one compiled here would carry 256-bit instructions,
// and the linker could keep that copy for every caller.
#include "shade/shade_planes_avx2.h"

#include <cstddef>
#include <cstdint>

#include "shade/shade_planes.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "shade/shade_estimate_scalars.h"

// The steps are the SSE2 loop's (shade_planes_sse2.cpp, shade_levels_sse2.h)
// in lanes twice as wide. AVX2 unpacks and packs stay within each 128-bit
// half, so sixteen windows widen into `low` (windows 0-3 | 8-11) and `high`
// (windows 4-7 | 12-15), and the packs of the two give windows 0-15 in order
// within each half; one qword permute puts each plane's sixteen bytes
// together for the stores.
namespace {

// The levels and the block's stores are inlined into the row loop on every
// build: a 32-bit build left to itself calls them, reloading the lights and
// the estimate from memory for every sixteen windows.
#if defined(__GNUC__)
#define AVX2_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define AVX2_ALWAYS_INLINE inline
#endif

// Exactly 1 / 256: the slope sums hold heights 256 times the alpha scale.
constexpr double kScale = 0.00390625;

struct Lights {
  __m256d zTerm;
  __m256d lx;
  __m256d ly;
  __m256d zSquared;
  __m256d scale;
};

struct Estimate {
  bool usable;
  __m256 lx;        // lightX / 2
  __m256 ly;        // lightY / 2
  __m256 zTerm;     // 128 lightZTerm
  __m256 zSquared;  // 65536 normalZSquared
  __m256 margin;
};

inline __m256i Load16(const uint16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The sixteen windows from column j on, as their three rows from column j;
// together they read columns j to j + 17.
struct SixteenWindows {
  const uint16_t* top;
  const uint16_t* middle;
  const uint16_t* bottom;
};

// As in the SSE2 loop: with eight vector registers each half of a block
// loads its own columns afresh rather than keeping the other half's on the
// stack.
inline void LoadRowsAfresh() {
#if defined(__GNUC__) && defined(__i386__)
  asm volatile("" ::: "memory");
#endif
}

// Whether every element the sixteen windows read equals the top row's
// first; that element in every lane of *value.
inline bool Uniform(const SixteenWindows& w, __m256i* value) {
  const __m256i first = Load16(w.top);
  const __m256i all = _mm256_broadcastw_epi16(_mm256_castsi256_si128(first));
  *value = all;
  __m256i differ = _mm256_xor_si256(first, all);
  differ = _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.top + 2), all));
  differ = _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.middle), all));
  differ = _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.middle + 2), all));
  differ = _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.bottom), all));
  differ = _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.bottom + 2), all));
  return _mm256_testz_si256(differ, differ) != 0;
}

// The block after a uniform one of the given value: its first two columns
// were that block's last two, so only columns j + 2 to j + 17 are left.
inline bool StillUniform(const SixteenWindows& w, __m256i value) {
  __m256i differ = _mm256_xor_si256(Load16(w.top + 2), value);
  differ =
      _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.middle + 2), value));
  differ =
      _mm256_or_si256(differ, _mm256_xor_si256(Load16(w.bottom + 2), value));
  return _mm256_testz_si256(differ, differ) != 0;
}

// The plain loop's double steps for four windows (PairDotAndLength and
// ExactPairLevels of the SSE2 loop, four at a time): the same products and
// sums in the same order, a flat lane's length raised by 1 so that no lane
// divides 0 by 0, and level 0 where dot <= 0. Out of range or not a number
// gives INT32_MIN, as TruncateToInt32 does.
AVX2_ALWAYS_INLINE __m128i ExactLevels(__m128i gx, __m128i gy, __m128i flat,
                                       const Lights& light) {
  const __m256d fx = _mm256_mul_pd(_mm256_cvtepi32_pd(gx), light.scale);
  const __m256d fy = _mm256_mul_pd(_mm256_cvtepi32_pd(gy), light.scale);
  const __m256d dot = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(fy, light.ly), _mm256_mul_pd(fx, light.lx)),
      light.zTerm);
  const __m256d raise = _mm256_and_pd(
      _mm256_castsi256_pd(_mm256_cvtepi32_epi64(flat)), _mm256_set1_pd(1.0));
  const __m256d length = _mm256_add_pd(
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(fy, fy), _mm256_mul_pd(fx, fx)),
                    light.zSquared),
      raise);
  const __m256d quotient = _mm256_div_pd(dot, _mm256_sqrt_pd(length));
  const __m256d away = _mm256_cmp_pd(dot, _mm256_setzero_pd(), _CMP_LE_OS);
  // +0.0 where turned away: level 0, as the SSE2 loop's cleared lane.
  return _mm256_cvttpd_epi32(_mm256_andnot_pd(away, quotient));
}

// Eight windows' levels from their slope sums and the mask of flat ones
// (QuadLevels of shade_levels_sse2.h, eight at a time): the single-precision
// estimate where every lane settles, the double steps otherwise.
template <bool kFlatSettles>
AVX2_ALWAYS_INLINE __m256i OctLevels(__m256i gx, __m256i gy, __m256i flat,
                                     const Lights& light,
                                     const Estimate& estimate) {
  if (estimate.usable) {
    const __m256 x = _mm256_cvtepi32_ps(gx);
    const __m256 y = _mm256_cvtepi32_ps(gy);
    const __m256 dot =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(y, estimate.ly),
                                    _mm256_mul_ps(x, estimate.lx)),
                      estimate.zTerm);
    __m256 length =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(y, y), _mm256_mul_ps(x, x)),
                      estimate.zSquared);
    if constexpr (!kFlatSettles) {
      length = _mm256_max_ps(length, _mm256_set1_ps(1.0f));
    }
    const __m256 root = _mm256_rsqrt_ps(length);
    const __m256 step = _mm256_sub_ps(
        _mm256_set1_ps(3.0f), _mm256_mul_ps(length, _mm256_mul_ps(root, root)));
    const __m256 e = _mm256_mul_ps(_mm256_mul_ps(dot, root), step);
    const __m256i whole =
        _mm256_cvttps_epi32(_mm256_sub_ps(e, estimate.margin));
    __m256i settled = _mm256_cmpeq_epi32(
        whole, _mm256_cvttps_epi32(_mm256_add_ps(e, estimate.margin)));
    if constexpr (!kFlatSettles) {
      settled = _mm256_or_si256(settled, flat);
    }
    if (_mm256_movemask_epi8(settled) == -1) {
      return whole;
    }
  }
  const __m128i low =
      ExactLevels(_mm256_castsi256_si128(gx), _mm256_castsi256_si128(gy),
                  _mm256_castsi256_si128(flat), light);
  const __m128i high = ExactLevels(_mm256_extracti128_si256(gx, 1),
                                   _mm256_extracti128_si256(gy, 1),
                                   _mm256_extracti128_si256(flat, 1), light);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight windows (the low or the high lanes of each half, as `widen` picks):
// their levels, and an all-ones lane where gx = gy = 0.
template <bool kFlatSettles, typename Widen>
AVX2_ALWAYS_INLINE __m256i WindowLevels(const SixteenWindows& w, Widen widen,
                                        const Lights& light,
                                        const Estimate& estimate,
                                        __m256i* flat) {
  const auto at = [widen](const uint16_t* row) { return widen(Load16(row)); };
  const __m256i t0 = at(w.top);
  const __m256i t2 = at(w.top + 2);
  const __m256i b0 = at(w.bottom);
  const __m256i b2 = at(w.bottom + 2);
  // Each sum of three is at most 3 x 65535: no overflow.
  const __m256i gx = _mm256_sub_epi32(
      _mm256_add_epi32(_mm256_add_epi32(t0, at(w.middle)), b0),
      _mm256_add_epi32(_mm256_add_epi32(t2, at(w.middle + 2)), b2));
  const __m256i gy = _mm256_sub_epi32(
      _mm256_add_epi32(_mm256_add_epi32(b0, at(w.bottom + 1)), b2),
      _mm256_add_epi32(_mm256_add_epi32(t0, at(w.top + 1)), t2));
  const __m256i zero = _mm256_setzero_si256();
  *flat = _mm256_cmpeq_epi32(_mm256_or_si256(gx, gy), zero);
  // Eight flat windows need no level: the flat lanes are cleared afterwards.
  if (_mm256_movemask_epi8(*flat) == -1) {
    return zero;
  }
  return OctLevels<kFlatSettles>(gx, gy, *flat, light, estimate);
}

// The sixteen windows into both planes; whether any of them is sloped.
template <bool kFlatSettles>
AVX2_ALWAYS_INLINE bool ShadeSixteen(const SixteenWindows& w,
                                     const Lights& light,
                                     const Estimate& estimate,
                                     uint8_t* highlight, uint8_t* shadow) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i flatLow;
  __m256i flatHigh;
  LoadRowsAfresh();
  const __m256i levelsLow = WindowLevels<kFlatSettles>(
      w, [zero](__m256i v) { return _mm256_unpacklo_epi16(v, zero); }, light,
      estimate, &flatLow);
  LoadRowsAfresh();
  const __m256i levelsHigh = WindowLevels<kFlatSettles>(
      w, [zero](__m256i v) { return _mm256_unpackhi_epi16(v, zero); }, light,
      estimate, &flatHigh);
  // shadow = 2 (128 - level) and highlight = 2 level - 254, limited to
  // 0..255 by the unsigned pack, the signed pack and saturating steps
  // keeping every level's order and sign, as in the SSE2 loop.
  const __m256i level = _mm256_packs_epi32(levelsLow, levelsHigh);
  const __m256i twice = _mm256_adds_epi16(level, level);
  const __m256i shadowValues = _mm256_subs_epi16(_mm256_set1_epi16(256), twice);
  const __m256i highlightValues =
      _mm256_subs_epi16(twice, _mm256_set1_epi16(254));
  const __m256i flat16 = _mm256_packs_epi32(flatLow, flatHigh);
  // Each half: its eight shadow bytes, then its eight highlight bytes.
  const __m256i planes =
      _mm256_andnot_si256(_mm256_packs_epi16(flat16, flat16),
                          _mm256_packus_epi16(shadowValues, highlightValues));
  const __m256i ordered = _mm256_permute4x64_epi64(planes, 0xD8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(shadow),
                   _mm256_castsi256_si128(ordered));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(highlight),
                   _mm256_extracti128_si256(ordered, 1));
  return _mm256_movemask_epi8(_mm256_and_si256(flatLow, flatHigh)) != -1;
}

// A copy of 1 to 16 bytes without a call: two moves of the widest size
// that fits, overlapping where the count is not that size.
inline void CopyFewBytes(const uint8_t* from, uint8_t* to, int32_t count) {
  if (count >= 8) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    const __m128i b =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + count - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + count - 8), b);
  } else if (count >= 4) {
    const __m128i a = _mm_loadu_si32(from);
    const __m128i b = _mm_loadu_si32(from + count - 4);
    _mm_storeu_si32(to, a);
    _mm_storeu_si32(to + count - 4, b);
  } else if (count >= 2) {
    const __m128i a = _mm_loadu_si16(from);
    const __m128i b = _mm_loadu_si16(from + count - 2);
    _mm_storeu_si16(to, a);
    _mm_storeu_si16(to + count - 2, b);
  } else if (count == 1) {
    to[0] = from[0];
  }
}

// A row's last 1 to 15 windows: the elements they read (columns j to
// j + count + 1 of the three rows) copied into a block of sixteen windows on
// the stack, each row continued by its last element, shaded there, and the
// first `count` of each plane copied out. The windows past the count read
// heights like any others and are dropped. The tail stays in 256-bit code:
// in a 32-bit build, legacy SSE code run after it would run slower.
template <bool kFlatSettles>
void ShadeTail(const SixteenWindows& w, int32_t count, const Lights& light,
               const Estimate& estimate, uint8_t* highlight, uint8_t* shadow) {
  uint16_t rows[3][18];
  const uint16_t* const from[3] = {w.top, w.middle, w.bottom};
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t k = 0; k < 18; ++k) {
      rows[r][k] = from[r][k < count + 2 ? k : count + 1];
    }
  }
  uint8_t highlights[16];
  uint8_t shadows[16];
  ShadeSixteen<kFlatSettles>({rows[0], rows[1], rows[2]}, light, estimate,
                             highlights, shadows);
  CopyFewBytes(highlights, highlight, count);
  CopyFewBytes(shadows, shadow, count);
}

// Every row, sixteen windows at a time, and its last 0 to 15 as a tail. A
// block reads columns j to j + 17, within the loop's reach of columns + 1
// for j + 16 <= columns. The flat test as in the SSE2 loop: only after a
// block with no sloped window, and after a uniform block only on the
// columns it did not cover.
template <bool kFlatSettles>
void ShadeRows(const uint16_t* heightMap, uint8_t* highlightPlane,
               uint8_t* shadowPlane, int32_t rows, int32_t columns,
               int32_t heightPitch, int32_t planePitch, const Lights& light,
               const Estimate& estimate) {
  const ptrdiff_t heightStep = heightPitch / 2;
  const __m128i nothing = _mm_setzero_si128();
  for (int32_t i = 0; i < rows; ++i) {
    const uint16_t* top = heightMap + i * heightStep;
    const uint16_t* middle = top + heightStep;
    const uint16_t* bottom = middle + heightStep;
    uint8_t* highlight =
        highlightPlane + static_cast<ptrdiff_t>(i) * planePitch;
    uint8_t* shadow = shadowPlane + static_cast<ptrdiff_t>(i) * planePitch;
    bool test = true;
    bool uniformBefore = false;  // the block before was uniform, of `value`
    __m256i value = _mm256_setzero_si256();
    int32_t j = 0;
    for (; j + 16 <= columns; j += 16) {
      const SixteenWindows w = {top + j, middle + j, bottom + j};
      if (test &&
          (uniformBefore ? StillUniform(w, value) : Uniform(w, &value))) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(highlight + j), nothing);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shadow + j), nothing);
        uniformBefore = true;
      } else {
        uniformBefore = false;
        test = !ShadeSixteen<kFlatSettles>(w, light, estimate, highlight + j,
                                           shadow + j);
      }
    }
    if (j < columns) {
      ShadeTail<kFlatSettles>({top + j, middle + j, bottom + j}, columns - j,
                              light, estimate, highlight + j, shadow + j);
    }
  }
}

}  // namespace

void ShadePlanesAvx2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared) {
  if (rows <= 0 || columns <= 0) {
    return;
  }
  const Lights light = {_mm256_set1_pd(static_cast<double>(lightZTerm)),
                        _mm256_set1_pd(static_cast<double>(lightX)),
                        _mm256_set1_pd(static_cast<double>(lightY)),
                        _mm256_set1_pd(static_cast<double>(normalZSquared)),
                        _mm256_set1_pd(kScale)};
  const ShadeEstimateScalars scalars =
      PrepareShadeEstimateScalars(lightZTerm, lightX, lightY, normalZSquared);
  const Estimate estimate = {scalars.usable,
                             _mm256_set1_ps(scalars.lx),
                             _mm256_set1_ps(scalars.ly),
                             _mm256_set1_ps(scalars.zTerm),
                             _mm256_set1_ps(scalars.zSquared),
                             _mm256_set1_ps(scalars.margin)};
  if (scalars.usable && scalars.flatSettles) {
    ShadeRows<true>(heightMap, highlightPlane, shadowPlane, rows, columns,
                    heightPitch, planePitch, light, estimate);
  } else {
    ShadeRows<false>(heightMap, highlightPlane, shadowPlane, rows, columns,
                     heightPitch, planePitch, light, estimate);
  }
}

#else  // no AVX2 target: the plain loop

void ShadePlanesAvx2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared) {
  ShadePlanesPlain(heightMap, highlightPlane, shadowPlane, rows, columns,
                   heightPitch, planePitch, lightZTerm, lightX, lightY,
                   normalZSquared);
}

#endif
