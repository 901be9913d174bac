#include <cstddef>
#include <cstdint>

#include "shade/shade_planes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "shade/shade_levels_sse2.h"
#include "shade/shade_window.h"

// The shading loop eight elements at a time. A block whose window elements
// (columns j to j + 9 of the three rows) are all one value has gx = gy = 0
// everywhere: both planes get 0, as the formula gives a flat window, with no
// arithmetic at all. Any other block computes gx and gy of its eight windows
// in 32-bit lanes and the formula's products and sums in pairs of doubles,
// which round exactly as the scalar ones, taken in the same order; the level
// comes from a single-precision estimate where that settles it, and from the
// double square root and division otherwise (shade_levels_sse2.h). Each
// lane's two plane values are the scalar steps' for its level.
namespace {

inline __m128i Load8(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The eight windows from column j on, as their three rows from column j;
// together they read columns j to j + 9. Each use loads the eight columns it
// needs (row + k: columns j + k to j + k + 7) from the first level of the
// cache.
struct EightWindows {
  const uint16_t* top;
  const uint16_t* middle;
  const uint16_t* bottom;
};

// A build with eight vector registers, left to itself, keeps the rows one
// half of a block loaded for the other, storing them on the stack and
// reading them back. Past this compiler barrier each half loads its own
// columns afresh, which measures faster there; with sixteen registers the
// loads are shared to good effect, and nothing is done.
inline void LoadRowsAfresh() {
#if defined(__GNUC__) && defined(__i386__)
  asm volatile("" ::: "memory");
#endif
}

// Whether every element the eight windows read equals the top row's first;
// that element in every lane of *value.
inline bool Uniform(const EightWindows& w, __m128i* value) {
  const __m128i first = Load8(w.top);
  const __m128i low = _mm_shufflelo_epi16(first, 0);
  const __m128i all = _mm_unpacklo_epi64(low, low);
  *value = all;
  __m128i differ = _mm_xor_si128(first, all);
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.top + 2), all));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.middle), all));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.middle + 2), all));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.bottom), all));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.bottom + 2), all));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(differ, _mm_setzero_si128())) ==
         0xFFFF;
}

// The same for the block after a uniform one of the given value: its first
// two columns were that block's last two, so only columns j + 2 to j + 9 of
// the three rows are left to compare.
inline bool StillUniform(const EightWindows& w, __m128i value) {
  __m128i differ = _mm_xor_si128(Load8(w.top + 2), value);
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.middle + 2), value));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(w.bottom + 2), value));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(differ, _mm_setzero_si128())) ==
         0xFFFF;
}

// Four windows (the low or the high half of each row's eight columns, as
// `widen` picks): their levels, and an all-ones lane where gx = gy = 0.
template <bool kFlatSettles, typename Widen>
inline __m128i WindowLevels(const EightWindows& w, Widen widen,
                            const ShadeLanes& light,
                            const ShadeEstimate& estimate, __m128i* flat) {
  const auto at = [widen](const uint16_t* row) { return widen(Load8(row)); };
  const __m128i t0 = at(w.top);
  const __m128i t2 = at(w.top + 2);
  const __m128i b0 = at(w.bottom);
  const __m128i b2 = at(w.bottom + 2);
  // Each sum of three is at most 3 x 65535: no overflow.
  const __m128i gx =
      _mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(t0, at(w.middle)), b0),
                    _mm_add_epi32(_mm_add_epi32(t2, at(w.middle + 2)), b2));
  const __m128i gy =
      _mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(b0, at(w.bottom + 1)), b2),
                    _mm_add_epi32(_mm_add_epi32(t0, at(w.top + 1)), t2));
  const __m128i zero = _mm_setzero_si128();
  *flat = _mm_cmpeq_epi32(_mm_or_si128(gx, gy), zero);
  // Four flat windows need no level: the flat lanes are cleared afterwards
  // whatever their level.
  if (_mm_movemask_epi8(*flat) == 0xFFFF) {
    return zero;
  }
  bool exact = false;
  return QuadLevels<kFlatSettles>(gx, gy, *flat, light, estimate, &exact);
}

// The eight windows into both planes; whether any of them is sloped.
template <bool kFlatSettles>
inline bool ShadeEight(const EightWindows& w, const ShadeLanes& light,
                       const ShadeEstimate& estimate, uint8_t* highlight,
                       uint8_t* shadow) {
  const __m128i zero = _mm_setzero_si128();
  __m128i flatLow;
  __m128i flatHigh;
  LoadRowsAfresh();
  const __m128i levelsLow = WindowLevels<kFlatSettles>(
      w, [zero](__m128i v) { return _mm_unpacklo_epi16(v, zero); }, light,
      estimate, &flatLow);
  LoadRowsAfresh();
  const __m128i levelsHigh = WindowLevels<kFlatSettles>(
      w, [zero](__m128i v) { return _mm_unpackhi_epi16(v, zero); }, light,
      estimate, &flatHigh);
  // shadow = 2 (128 - level) and highlight = 2 level - 254, each limited to
  // 0..255 by the unsigned pack. The signed pack and the saturating steps
  // keep every level's order and sign, so a level above 255 gives shadow 0
  // and highlight 255 and one below 0 shadow 255 and highlight 0, as the
  // level limited to 0..255 does.
  const __m128i level = _mm_packs_epi32(levelsLow, levelsHigh);
  const __m128i twice = _mm_adds_epi16(level, level);
  const __m128i shadowValues = _mm_subs_epi16(_mm_set1_epi16(256), twice);
  const __m128i highlightValues = _mm_subs_epi16(twice, _mm_set1_epi16(254));
  const __m128i flat16 = _mm_packs_epi32(flatLow, flatHigh);
  const __m128i planes =
      _mm_andnot_si128(_mm_packs_epi16(flat16, flat16),
                       _mm_packus_epi16(shadowValues, highlightValues));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(shadow), planes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(highlight),
                   _mm_srli_si128(planes, 8));
  return _mm_movemask_epi8(_mm_and_si128(flatLow, flatHigh)) != 0xFFFF;
}

// Every row, eight windows at a time and its last 0 to 7 one at a time. A
// block reads columns j to j + 9, within the loop's reach of columns + 1 for
// j + 8 <= columns. The flat test only pays where blocks are flat: after a
// block that was not, the next is shaded without it (a flat block shades to
// zeros in both planes either way); after one that was, it compares only
// the columns that block did not cover.
template <bool kFlatSettles>
void ShadeRows(const uint16_t* heightMap, uint8_t* highlightPlane,
               uint8_t* shadowPlane, int32_t rows, int32_t columns,
               ptrdiff_t heightStep, int32_t planePitch,
               const ShadeConstants& light, const ShadeLanes& lanes,
               const ShadeEstimate& estimate) {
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
    __m128i value = nothing;
    int32_t j = 0;
    for (; j + 8 <= columns; j += 8) {
      const EightWindows w = {top + j, middle + j, bottom + j};
      if (test &&
          (uniformBefore ? StillUniform(w, value) : Uniform(w, &value))) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(highlight + j), nothing);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(shadow + j), nothing);
        uniformBefore = true;
      } else {
        uniformBefore = false;
        test = !ShadeEight<kFlatSettles>(w, lanes, estimate, highlight + j,
                                         shadow + j);
      }
    }
    for (; j < columns; ++j) {
      ShadeWindow(top + j, middle + j, bottom + j, light, highlight + j,
                  shadow + j);
    }
  }
}

}  // namespace

void ShadePlanesSse2(const uint16_t* heightMap, uint8_t* highlightPlane,
                     uint8_t* shadowPlane, int32_t rows, int32_t columns,
                     int32_t heightPitch, int32_t planePitch,
                     int32_t lightZTerm, int32_t lightX, int32_t lightY,
                     int32_t normalZSquared) {
  if (rows <= 0 || columns <= 0) {
    return;
  }
  const ptrdiff_t heightStep = heightPitch / 2;
  const ShadeConstants light =
      ShadeConstantsOf(lightZTerm, lightX, lightY, normalZSquared);
  const ShadeLanes lanes = {_mm_set1_pd(light.zTerm), _mm_set1_pd(light.lx),
                            _mm_set1_pd(light.ly), _mm_set1_pd(light.zSquared),
                            _mm_set1_pd(kSlopeScale)};
  const ShadeEstimate estimate =
      PrepareShadeEstimate(lightZTerm, lightX, lightY, normalZSquared);
  if (estimate.flatSettles) {
    ShadeRows<true>(heightMap, highlightPlane, shadowPlane, rows, columns,
                    heightStep, planePitch, light, lanes, estimate);
  } else {
    ShadeRows<false>(heightMap, highlightPlane, shadowPlane, rows, columns,
                     heightStep, planePitch, light, lanes, estimate);
  }
}

#endif
