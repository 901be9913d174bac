#include <cstddef>
#include <cstdint>

#include "shade/shade_planes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "shade/shade_window.h"

// The shading loop eight elements at a time. A block whose window elements
// (columns j to j + 9 of the three rows) are all one value has gx = gy = 0
// everywhere: both planes get 0, as the formula gives a flat window, with no
// arithmetic at all. Any other block computes gx and gy of its eight windows
// in 32-bit lanes and the formula in pairs of doubles: the packed products,
// sums, square root and division round exactly as the scalar ones, taken in
// the same order, and the truncation, the limits and the two planes' values
// follow the scalar steps lane by lane.
namespace {

struct ShadeLanes {
  __m128d zTerm;
  __m128d lx;
  __m128d ly;
  __m128d zSquared;
  __m128d scale;
};

inline __m128i Load8(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Whether elements p[0..9] of the three rows all equal top[0].
inline bool Uniform(const uint16_t* top, const uint16_t* middle,
                    const uint16_t* bottom) {
  const __m128i value = _mm_set1_epi16(static_cast<int16_t>(top[0]));
  __m128i differ = _mm_xor_si128(Load8(top), value);
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(top + 2), value));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(middle), value));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(middle + 2), value));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(bottom), value));
  differ = _mm_or_si128(differ, _mm_xor_si128(Load8(bottom + 2), value));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(differ, _mm_setzero_si128())) ==
         0xFFFF;
}

// The levels of two windows whose slope sums are the low two lanes of gx and
// gy (flat: all ones where both are 0): trunc(dot / norm), or 0 where
// dot <= 0 (turned away: shadow 255, highlight 0, which level 0 gives too).
// Two 32-bit lanes, low half. A flat lane's level is cleared by the caller;
// its norm is taken from x + 1, so that no lane divides 0 by 0 (depth 0) and
// no floating-point exception is raised that the plain loop would not raise.
// For every other lane x > 0 and x + 0.0 is x.
inline __m128i PairLevels(__m128i gx, __m128i gy, __m128i flat,
                          const ShadeLanes& light) {
  const __m128d fx = _mm_mul_pd(_mm_cvtepi32_pd(gx), light.scale);
  const __m128d fy = _mm_mul_pd(_mm_cvtepi32_pd(gy), light.scale);
  const __m128d dot =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(fy, light.ly), _mm_mul_pd(fx, light.lx)),
                 light.zTerm);
  const __m128d flatPair = _mm_castsi128_pd(_mm_unpacklo_epi32(flat, flat));
  const __m128d norm = _mm_sqrt_pd(
      _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(fy, fy), _mm_mul_pd(fx, fx)),
                            light.zSquared),
                 _mm_and_pd(flatPair, _mm_set1_pd(1.0))));
  // Out of range or not a number gives INT32_MIN, as TruncateToInt32 does.
  const __m128i level = _mm_cvttpd_epi32(_mm_div_pd(dot, norm));
  const __m128i away = _mm_shuffle_epi32(
      _mm_castpd_si128(_mm_cmple_pd(dot, _mm_setzero_pd())), 0x08);
  return _mm_andnot_si128(away, level);
}

// Four windows: their levels, and an all-ones lane where gx = gy = 0.
inline __m128i QuadLevels(const uint16_t* top, const uint16_t* middle,
                          const uint16_t* bottom, const ShadeLanes& light,
                          __m128i* flat) {
  const __m128i zero = _mm_setzero_si128();
  const auto at = [zero](const uint16_t* p) {
    return _mm_unpacklo_epi16(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  const __m128i t0 = at(top);
  const __m128i t2 = at(top + 2);
  const __m128i b0 = at(bottom);
  const __m128i b2 = at(bottom + 2);
  // Each sum of three is at most 3 x 65535: no overflow.
  const __m128i gx =
      _mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(t0, at(middle)), b0),
                    _mm_add_epi32(_mm_add_epi32(t2, at(middle + 2)), b2));
  const __m128i gy =
      _mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(b0, at(bottom + 1)), b2),
                    _mm_add_epi32(_mm_add_epi32(t0, at(top + 1)), t2));
  *flat = _mm_cmpeq_epi32(_mm_or_si128(gx, gy), zero);
  // A pair of flat windows needs no level: the flat lanes are cleared
  // afterwards whatever their level.
  const int32_t flatBytes = _mm_movemask_epi8(*flat);
  const __m128i low =
      (flatBytes & 0x00FF) == 0x00FF ? zero : PairLevels(gx, gy, *flat, light);
  const __m128i high =
      (flatBytes & 0xFF00) == 0xFF00
          ? zero
          : PairLevels(_mm_shuffle_epi32(gx, 0x0E), _mm_shuffle_epi32(gy, 0x0E),
                       _mm_shuffle_epi32(*flat, 0x0E), light);
  return _mm_unpacklo_epi64(low, high);
}

// Eight windows from column j on, into both planes.
inline void ShadeEight(const uint16_t* top, const uint16_t* middle,
                       const uint16_t* bottom, const ShadeLanes& light,
                       uint8_t* highlight, uint8_t* shadow) {
  __m128i flatLow;
  __m128i flatHigh;
  const __m128i levelsLow = QuadLevels(top, middle, bottom, light, &flatLow);
  const __m128i levelsHigh =
      QuadLevels(top + 4, middle + 4, bottom + 4, light, &flatHigh);
  // The level limited to 0..255 (the signed pack keeps the order and sign),
  // then shadow = 2 (128 - level) and highlight = 2 level - 254, each limited
  // to 0..255 by the unsigned pack.
  __m128i level = _mm_packs_epi32(levelsLow, levelsHigh);
  level = _mm_max_epi16(level, _mm_setzero_si128());
  level = _mm_min_epi16(level, _mm_set1_epi16(255));
  const __m128i twice = _mm_add_epi16(level, level);
  const __m128i shadowValues = _mm_sub_epi16(_mm_set1_epi16(256), twice);
  const __m128i highlightValues = _mm_sub_epi16(twice, _mm_set1_epi16(254));
  const __m128i flat16 = _mm_packs_epi32(flatLow, flatHigh);
  const __m128i planes =
      _mm_andnot_si128(_mm_packs_epi16(flat16, flat16),
                       _mm_packus_epi16(shadowValues, highlightValues));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(shadow), planes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(highlight),
                   _mm_srli_si128(planes, 8));
}

}  // namespace

void ShadePlanes(const uint16_t* heightMap, uint8_t* highlightPlane,
                 uint8_t* shadowPlane, int32_t rows, int32_t columns,
                 int32_t heightPitch, int32_t planePitch, int32_t lightZTerm,
                 int32_t lightX, int32_t lightY, int32_t normalZSquared) {
  if (rows <= 0 || columns <= 0) {
    return;
  }
  const ptrdiff_t heightStep = heightPitch / 2;
  const ShadeConstants light = {
      static_cast<double>(lightZTerm), static_cast<double>(lightX),
      static_cast<double>(lightY), static_cast<double>(normalZSquared)};
  const ShadeLanes lanes = {_mm_set1_pd(light.zTerm), _mm_set1_pd(light.lx),
                            _mm_set1_pd(light.ly), _mm_set1_pd(light.zSquared),
                            _mm_set1_pd(kSlopeScale)};
  const __m128i nothing = _mm_setzero_si128();
  for (int32_t i = 0; i < rows; ++i) {
    const uint16_t* top = heightMap + i * heightStep;
    const uint16_t* middle = top + heightStep;
    const uint16_t* bottom = middle + heightStep;
    uint8_t* highlight =
        highlightPlane + static_cast<ptrdiff_t>(i) * planePitch;
    uint8_t* shadow = shadowPlane + static_cast<ptrdiff_t>(i) * planePitch;
    int32_t j = 0;
    // A block reads columns j to j + 9, within the loop's reach of
    // columns + 1 for j + 8 <= columns.
    for (; j + 8 <= columns; j += 8) {
      if (Uniform(top + j, middle + j, bottom + j)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(highlight + j), nothing);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(shadow + j), nothing);
      } else {
        ShadeEight(top + j, middle + j, bottom + j, lanes, highlight + j,
                   shadow + j);
      }
    }
    for (; j < columns; ++j) {
      ShadeWindow(top + j, middle + j, bottom + j, light, highlight + j,
                  shadow + j);
    }
  }
}

#else  // no SSE2: the plain loop

void ShadePlanes(const uint16_t* heightMap, uint8_t* highlightPlane,
                 uint8_t* shadowPlane, int32_t rows, int32_t columns,
                 int32_t heightPitch, int32_t planePitch, int32_t lightZTerm,
                 int32_t lightX, int32_t lightY, int32_t normalZSquared) {
  ShadePlanesPlain(heightMap, highlightPlane, shadowPlane, rows, columns,
                   heightPitch, planePitch, lightZTerm, lightX, lightY,
                   normalZSquared);
}

#endif
