// The vectorised shading loop, written once over a vocabulary of lanes L
// (shade_lanes_128.h, shade_lanes_256.h): a block of L::kWindows windows at a
// time. Included after its vocabulary by the files of one width, each of
// which keeps its own copy: everything here has internal linkage, and it
// calls no inline function of a shared header but the plain window, which
// only the 128-bit width reaches (its L::kPlainTail).
//
// A block whose window elements (columns j to j + kWindows + 1 of the three
// rows) are all one value has gx = gy = 0 everywhere: both planes get 0, as
// the formula gives a flat window, with no arithmetic at all. Any other
// block computes gx and gy of its windows in 32-bit lanes and the formula's
// products and sums in doubles, which round exactly as the scalar ones,
// taken in the same order; the level comes from a single-precision estimate
// where that settles it, and from the double square root and division
// otherwise. Each lane's two plane values are the scalar steps' for its
// level.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "shade/shade_estimate_scalars.h"
#include "shade/shade_window.h"

// The levels are inlined into the row loop on every build: a 32-bit build
// left to itself calls them, spilling every vector register the loop holds
// around the call. A block's levels and stores are inlined as the width's
// vocabulary says (SHADE_BLOCK_INLINE): forced in 256-bit lanes, where a
// 32-bit build left to itself reloads the lights and the estimate from
// memory for every block; left to the compiler in 128-bit lanes, where
// forcing them measured slower.
#if defined(__GNUC__)
#define SHADE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define SHADE_ALWAYS_INLINE inline
#endif

namespace {

// A light's constants in every lane, for the plain loop's double steps.
template <typename L>
struct Lights {
  typename L::Double zTerm;
  typename L::Double lx;
  typename L::Double ly;
  typename L::Double zSquared;
  typename L::Double scale;
};

template <typename L>
Lights<L> LightsOf(const ShadeConstants& light) {
  return {L::SetDouble(light.zTerm), L::SetDouble(light.lx),
          L::SetDouble(light.ly), L::SetDouble(light.zSquared),
          L::SetDouble(kSlopeScale)};
}

// The single-precision estimate's constants, 256 times the scale of the
// plain loop's for the length and 128 times for the dot (powers of two, so
// every rounding is the same): 128 dot = (gy ly + gx lx) / 2 + 128 zTerm and
// 65536 length = gy gy + gx gx + 65536 zSquared give half the quotient of dot
// and square root, which the estimate's Newton step doubles back.
template <typename L>
struct Estimate {
  bool usable;
  typename L::Float lx;        // lightX / 2
  typename L::Float ly;        // lightY / 2
  typename L::Float zTerm;     // 128 lightZTerm
  typename L::Float zSquared;  // 65536 normalZSquared
  typename L::Float margin;    // m, see Levels
};

template <typename L>
Estimate<L> EstimateOf(const ShadeEstimateScalars& scalars) {
  return {scalars.usable,
          L::SetFloat(scalars.lx),
          L::SetFloat(scalars.ly),
          L::SetFloat(scalars.zTerm),
          L::SetFloat(scalars.zSquared),
          L::SetFloat(scalars.margin)};
}

// The estimate's quotient e = dot / sqrt(length) from the slope sums x and y
// in single precision, with kRaise a length raised to at least 1 (see
// Levels). No division: r, the reciprocal square root of the length, and one
// Newton step, r (3 - length r r) = 2 / sqrt(length) nearly, times half the
// dot.
template <typename L, bool kRaise>
SHADE_ALWAYS_INLINE typename L::Float EstimatedQuotients(
    typename L::Float x, typename L::Float y, const Estimate<L>& estimate) {
  const auto dot = L::Add(
      L::Add(L::Mul(y, estimate.ly), L::Mul(x, estimate.lx)), estimate.zTerm);
  auto length = L::Add(L::Add(L::Mul(y, y), L::Mul(x, x)), estimate.zSquared);
  if constexpr (kRaise) {
    length = L::Max(length, L::SetFloat(1.0f));
  }
  const auto root = L::ReciprocalSqrt(length);
  const auto step =
      L::Sub(L::SetFloat(3.0f), L::Mul(length, L::Mul(root, root)));
  return L::Mul(L::Mul(dot, root), step);
}

// trunc(e - m) of each lane, and in `settled` an all-ones lane where
// trunc(e + m) is the same (see Levels).
template <typename L>
SHADE_ALWAYS_INLINE typename L::Int SettledLevels(typename L::Float e,
                                                  typename L::Float margin,
                                                  typename L::Int* settled) {
  const auto whole = L::Truncate(L::Sub(e, margin));
  *settled = L::Equal32(whole, L::Truncate(L::Add(e, margin)));
  return whole;
}

// u = 2^-24, the unit roundoff of single precision.
constexpr double kSingleRoundoff = 0x1p-24;

// The estimate for one light, and its margin m: twice a bound on how far the
// estimate e of a window whose e is below 257 can lie from the plain loop's
// quotient q. Every step rounds to nearest, each rounding a factor within
// 1 + u. f = (fx, fy) are the window's slopes, P = |fy ly| + |fx lx| <=
// |f| (|lx| + |ly|), and a is the reciprocal square root's relative error.
//
//   step        operations and roundings          bound
//   ----------  --------------------------------  ---------------------------
//   dot         y ly + x lx + zTerm, the          4.2 u P + 2.1 u |zTerm|
//               constants converted: 4 roundings  (absolute)
//               on a slope term, 2 on the
//               vertical one
//   length      y y + x x + zSquared, zSquared    3.1 u of itself; 1 / sqrt
//               converted: 3 roundings a term,    moves by 1.6 u
//               every term of one sign
//   r           the reciprocal square root:       the exact Newton step
//               |a| <= 1.5 x 2^-12 (the           r (3 - length r r) =
//               instruction's stated bound)       (2 / sqrt(length)) x
//                                                 (1 - 1.5 a^2 - 0.5 a^3),
//                                                 within 3.4 u of 2 / sqrt
//   Newton      r r, times the length (near 1),   4.1 u (relative)
//               3 less it, dot r, the product:
//               5 roundings
//   e - q       the dot's error over the root,    kDotSlopeError u (|lx| +
//               sqrt(length) >= |f| and >=        |ly|) + kDotVerticalError
//               sqrt(zSquared) (nothing where     u |zTerm| / sqrt(zSquared)
//               zTerm is 0); the relative         + kQuotientError u q, with
//               errors 1.6 + 3.4 + 4.1 = 9.1 u    q <= kLevelReach
//   q           the plain loop's double steps     kDoubleQuotientError q of
//                                                 the exact quotient
//
// The constants below round each sum up (4.2 to 4.3 and 2.1 to 2.2 for the
// products of the errors with the root's, 9.1 to 9.2). A negative zSquared,
// or a margin of kMaxMargin or more, makes no estimate. The last term alone
// makes m at least 2 x 9.2 x 258 u > 2^-15, which the settling test of
// Levels needs. Every width takes these steps lane by lane, in the same
// order. shade_levels_check_test holds the estimate to the plain window
// over dense sweeps of the slopes for the job's lights, where windows take
// both the estimate and the double steps.
constexpr double kDotSlopeError = 4.3;     // in u (|lx| + |ly|)
constexpr double kDotVerticalError = 2.2;  // in u |zTerm| / sqrt(zSquared)
constexpr double kQuotientError = 9.2;     // in u q
constexpr double kLevelReach = 258.0;      // the largest q the bound covers
constexpr double kDoubleQuotientError = 0x1p-51;  // q's own, relative
constexpr double kMaxMargin = 0.125;

// The estimate's constants for one light; its flatSettles through the steps
// Levels<L, true> takes for a flat window (the same in every lane and every
// width).
template <typename L>
ShadeEstimateScalars EstimateScalarsFor(int32_t lightZTerm, int32_t lightX,
                                        int32_t lightY,
                                        int32_t normalZSquared) {
  ShadeEstimateScalars estimate{};
  const double u = kSingleRoundoff;
  const double lx =
      lightX < 0 ? -static_cast<double>(lightX) : static_cast<double>(lightX);
  const double ly =
      lightY < 0 ? -static_cast<double>(lightY) : static_cast<double>(lightY);
  const double zTerm = lightZTerm < 0 ? -static_cast<double>(lightZTerm)
                                      : static_cast<double>(lightZTerm);
  double vertical = 0.0;
  if (lightZTerm != 0) {
    if (normalZSquared <= 0) {
      return estimate;
    }
    vertical = zTerm / std::sqrt(static_cast<double>(normalZSquared));
  } else if (normalZSquared < 0) {
    return estimate;
  }
  const double bound =
      u * (kDotSlopeError * (lx + ly) + kDotVerticalError * vertical +
           kQuotientError * kLevelReach) +
      kLevelReach * kDoubleQuotientError;
  const double margin = 2.0 * bound;
  if (!(margin < kMaxMargin)) {
    return estimate;
  }
  estimate.usable = true;
  estimate.lx = static_cast<float>(0.5 * lightX);
  estimate.ly = static_cast<float>(0.5 * lightY);
  estimate.zTerm = static_cast<float>(128.0 * lightZTerm);
  estimate.zSquared = static_cast<float>(65536.0 * normalZSquared);
  // Rounded up, so the margin stays at least 2 bounds.
  estimate.margin = static_cast<float>(margin * (1.0 + 4 * u));
  if (normalZSquared > 0) {
    const auto zero = L::ToFloat(L::Zero());
    typename L::Int settled;
    SettledLevels<L>(
        EstimatedQuotients<L, false>(zero, zero, EstimateOf<L>(estimate)),
        L::SetFloat(estimate.margin), &settled);
    estimate.flatSettles = L::AllOnes(settled);
  }
  return estimate;
}

// The plain loop's levels of half a block's 32-bit lanes (`half` picks the
// low or the high one): trunc(dot / sqrt(length)) with dot = (fy ly + fx lx)
// + zTerm and length = (fy fy + fx fx) + zSquared in the same order, so the
// same doubles, or 0 where dot <= 0 (turned away: shadow 255, highlight 0,
// which level 0 gives too). A flat window (all ones in `flat`) gets 1 added
// to its length, so that it is never 0 and no lane divides 0 by 0 (depth
// 0): no floating-point exception is raised that the plain loop would not
// raise. For every other lane x + 0.0 is x. Out of range or not a number
// truncates to INT32_MIN, as TruncateToInt32 does.
template <typename L>
SHADE_ALWAYS_INLINE typename L::Double ExactQuotients(typename L::Double gx,
                                                      typename L::Double gy,
                                                      typename L::Double flat,
                                                      const Lights<L>& light) {
  const auto fx = L::Mul(gx, light.scale);
  const auto fy = L::Mul(gy, light.scale);
  const auto dot =
      L::Add(L::Add(L::Mul(fy, light.ly), L::Mul(fx, light.lx)), light.zTerm);
  const auto length =
      L::Add(L::Add(L::Add(L::Mul(fy, fy), L::Mul(fx, fx)), light.zSquared),
             L::And(flat, L::SetDouble(1.0)));
  const auto quotient = L::Div(dot, L::Sqrt(length));
  // +0.0 where turned away: level 0.
  return L::AndNot(L::AtMost(dot, L::ZeroDouble()), quotient);
}

// The levels of a block's windows from their slope sums gx and gy and the
// mask of flat ones (gx = gy = 0), which the caller clears whatever their
// level. The caller also limits the levels to 0..255, as the plain loop
// does, so only that limited level has to be right. kFlatSettles is the
// estimate's flatSettles.
//
// The estimate e = dot / sqrt(length) in single precision, from the
// whole-number slope sums (exact in single precision: |g| < 2^24), settles
// the level t where trunc(e - m) and trunc(e + m) are both t; q, within m / 2
// of e wherever |q| < kLevelReach, is the plain loop's quotient:
//   t >= 1:   e - m >= 1 less a rounding, so both truncations are whole
//             parts. The two sums round by at most 2^-16 for e < 256, no
//             more than m / 2 since m > 2^-15, so e - m / 2 >= t and
//             e + m / 2 < t + 1: q lies in [t, t + 1). A t of 256 or more
//             has e > 255.9, so q > 255 (or q >= 258): the limited level is
//             255 either way.
//   t <= 0:   e + m < 1 and a rounding, so q < 1: the plain loop's level is
//             at most 0, or its dot is at most 0 (turned away: shadow 255,
//             highlight 0), and both are the bytes of the limited level 0.
// e stays within 2^31 (the margin's limit bounds |lx| + |ly| and zTerm /
// sqrt(zSquared)), so the truncations do not overflow. Where any lane is not
// settled (q near a whole number) the windows take the double square root
// and division, with `exact` set. shade_levels_check_test holds every case
// to the plain window: levels settled and not, flat lanes beside sloped
// ones, flat windows on a whole level, and lights with no estimate.
//
// Without kFlatSettles, a flat lane's length is raised to 1 (zSquared may be
// 0, and every sloped lane's length is at least 1 already), so that no lane
// takes the reciprocal square root of 0 and multiplies its infinity by 0 (an
// invalid operation the plain loop never performs), and flat lanes count as
// settled whatever their estimate.
template <typename L, bool kFlatSettles>
SHADE_ALWAYS_INLINE typename L::Int Levels(
    typename L::Int gx, typename L::Int gy, typename L::Int flat,
    const Lights<L>& light, const Estimate<L>& estimate, bool* exact) {
  if (estimate.usable) {
    typename L::Int settled;
    const auto whole =
        SettledLevels<L>(EstimatedQuotients<L, !kFlatSettles>(
                             L::ToFloat(gx), L::ToFloat(gy), estimate),
                         estimate.margin, &settled);
    if constexpr (!kFlatSettles) {
      settled = L::Or(settled, flat);
    }
    if (L::AllOnes(settled)) {
      *exact = false;
      return whole;
    }
  }
  *exact = true;
  return L::TruncateHalves(
      ExactQuotients<L>(L::LowDoubles(gx), L::LowDoubles(gy), L::LowMask(flat),
                        light),
      ExactQuotients<L>(L::HighDoubles(gx), L::HighDoubles(gy),
                        L::HighMask(flat), light));
}

// A block's windows from column j on, as their three rows from column j;
// together they read columns j to j + kWindows + 1. Each use loads the
// columns it needs (row + k: columns j + k on) from the first level of the
// cache.
struct BlockWindows {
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

// Whether every element the block's windows read equals the top row's
// first; that element in every lane of *value.
template <typename L>
inline bool Uniform(const BlockWindows& w, typename L::Int* value) {
  const auto first = L::Load(w.top);
  const auto all = L::BroadcastFirst16(first);
  *value = all;
  auto differ = L::Xor(first, all);
  differ = L::Or(differ, L::Xor(L::Load(w.top + 2), all));
  differ = L::Or(differ, L::Xor(L::Load(w.middle), all));
  differ = L::Or(differ, L::Xor(L::Load(w.middle + 2), all));
  differ = L::Or(differ, L::Xor(L::Load(w.bottom), all));
  differ = L::Or(differ, L::Xor(L::Load(w.bottom + 2), all));
  return L::IsZero(differ);
}

// The same for the block after a uniform one of the given value: its first
// two columns were that block's last two, so only columns j + 2 on of the
// three rows are left to compare.
template <typename L>
inline bool StillUniform(const BlockWindows& w, typename L::Int value) {
  auto differ = L::Xor(L::Load(w.top + 2), value);
  differ = L::Or(differ, L::Xor(L::Load(w.middle + 2), value));
  differ = L::Or(differ, L::Xor(L::Load(w.bottom + 2), value));
  return L::IsZero(differ);
}

// Half the block's windows (the low or the high 16-bit lanes of each
// 128-bit half, as `widen` picks): their levels, and an all-ones lane where
// gx = gy = 0.
template <typename L, bool kFlatSettles, typename Widen>
SHADE_BLOCK_INLINE typename L::Int WindowLevels(const BlockWindows& w,
                                                Widen widen,
                                                const Lights<L>& light,
                                                const Estimate<L>& estimate,
                                                typename L::Int* flat) {
  const auto at = [widen](const uint16_t* row) { return widen(L::Load(row)); };
  const auto t0 = at(w.top);
  const auto t2 = at(w.top + 2);
  const auto b0 = at(w.bottom);
  const auto b2 = at(w.bottom + 2);
  // Each sum of three is at most 3 x 65535: no overflow.
  const auto gx = L::Sub32(L::Add32(L::Add32(t0, at(w.middle)), b0),
                           L::Add32(L::Add32(t2, at(w.middle + 2)), b2));
  const auto gy = L::Sub32(L::Add32(L::Add32(b0, at(w.bottom + 1)), b2),
                           L::Add32(L::Add32(t0, at(w.top + 1)), t2));
  *flat = L::Equal32(L::Or(gx, gy), L::Zero());
  // Flat windows need no level: the flat lanes are cleared afterwards
  // whatever their level.
  if (L::AllOnes(*flat)) {
    return L::Zero();
  }
  bool exact = false;
  return Levels<L, kFlatSettles>(gx, gy, *flat, light, estimate, &exact);
}

// The block's windows into both planes; whether any of them is sloped.
template <typename L, bool kFlatSettles>
SHADE_BLOCK_INLINE bool ShadeBlock(const BlockWindows& w,
                                   const Lights<L>& light,
                                   const Estimate<L>& estimate,
                                   uint8_t* highlight, uint8_t* shadow) {
  typename L::Int flatLow;
  typename L::Int flatHigh;
  LoadRowsAfresh();
  const auto levelsLow = WindowLevels<L, kFlatSettles>(
      w, [](typename L::Int v) { return L::WidenLow16(v); }, light, estimate,
      &flatLow);
  LoadRowsAfresh();
  const auto levelsHigh = WindowLevels<L, kFlatSettles>(
      w, [](typename L::Int v) { return L::WidenHigh16(v); }, light, estimate,
      &flatHigh);
  // shadow = 2 (128 - level) and highlight = 2 level - 254, each limited to
  // 0..255 by the unsigned pack. The signed pack and the saturating steps
  // keep every level's order and sign, so a level above 255 gives shadow 0
  // and highlight 255 and one below 0 shadow 255 and highlight 0, as the
  // level limited to 0..255 does.
  const auto level = L::Pack32To16(levelsLow, levelsHigh);
  const auto twice = L::AddSaturated16(level, level);
  const auto shadowValues = L::SubSaturated16(L::Set16(256), twice);
  const auto highlightValues = L::SubSaturated16(twice, L::Set16(254));
  const auto flat16 = L::Pack32To16(flatLow, flatHigh);
  L::StorePlanes(L::AndNot(L::Pack16To8(flat16, flat16),
                           L::PackUnsigned16To8(shadowValues, highlightValues)),
                 shadow, highlight);
  return !L::AllOnes(L::And(flatLow, flatHigh));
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

// A row's last 1 to kWindows - 1 windows as a block: the elements they read
// (columns j to j + count + 1 of the three rows) copied into a block on the
// stack, each row continued by its last element, shaded there, and the
// first `count` of each plane copied out. The windows past the count read
// heights like any others and are dropped.
template <typename L, bool kFlatSettles>
void ShadeTail(const BlockWindows& w, int32_t count, const Lights<L>& light,
               const Estimate<L>& estimate, uint8_t* highlight,
               uint8_t* shadow) {
  constexpr int32_t kRead = L::kWindows + 2;
  uint16_t rows[3][kRead];
  const uint16_t* const from[3] = {w.top, w.middle, w.bottom};
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t k = 0; k < kRead; ++k) {
      rows[r][k] = from[r][k < count + 2 ? k : count + 1];
    }
  }
  uint8_t highlights[L::kWindows];
  uint8_t shadows[L::kWindows];
  ShadeBlock<L, kFlatSettles>({rows[0], rows[1], rows[2]}, light, estimate,
                              highlights, shadows);
  CopyFewBytes(highlights, highlight, count);
  CopyFewBytes(shadows, shadow, count);
}

// Every row, a block at a time, and its last windows as a tail (one at a
// time where L::kPlainTail). A block reads columns j to j + kWindows + 1,
// within the loop's reach of columns + 1 for j + kWindows <= columns. The
// flat test only pays where blocks are flat: after a block that was not,
// the next is shaded without it (a flat block shades to zeros in both
// planes either way); after one that was, it compares only the columns
// that block did not cover.
template <typename L, bool kFlatSettles>
void ShadeRows(const uint16_t* heightMap, uint8_t* highlightPlane,
               uint8_t* shadowPlane, int32_t rows, int32_t columns,
               ptrdiff_t heightStep, int32_t planePitch,
               const ShadeConstants& constants, const Lights<L>& light,
               const Estimate<L>& estimate) {
  constexpr int32_t kWindows = L::kWindows;
  for (int32_t i = 0; i < rows; ++i) {
    const uint16_t* top = heightMap + i * heightStep;
    const uint16_t* middle = top + heightStep;
    const uint16_t* bottom = middle + heightStep;
    uint8_t* highlight =
        highlightPlane + static_cast<ptrdiff_t>(i) * planePitch;
    uint8_t* shadow = shadowPlane + static_cast<ptrdiff_t>(i) * planePitch;
    bool test = true;
    bool uniformBefore = false;  // the block before was uniform, of `value`
    auto value = L::Zero();
    int32_t j = 0;
    for (; j + kWindows <= columns; j += kWindows) {
      const BlockWindows w = {top + j, middle + j, bottom + j};
      if (test &&
          (uniformBefore ? StillUniform<L>(w, value) : Uniform<L>(w, &value))) {
        L::StoreZeros(highlight + j);
        L::StoreZeros(shadow + j);
        uniformBefore = true;
      } else {
        uniformBefore = false;
        test = !ShadeBlock<L, kFlatSettles>(w, light, estimate, highlight + j,
                                            shadow + j);
      }
    }
    if constexpr (L::kPlainTail) {
      for (; j < columns; ++j) {
        ShadeWindow(top + j, middle + j, bottom + j, constants, highlight + j,
                    shadow + j);
      }
    } else if (j < columns) {
      ShadeTail<L, kFlatSettles>({top + j, middle + j, bottom + j}, columns - j,
                                 light, estimate, highlight + j, shadow + j);
    }
  }
}

// The whole loop in lanes L, with the contract of ShadePlanesPlain.
template <typename L>
void ShadePlanesInLanes(const uint16_t* heightMap, uint8_t* highlightPlane,
                        uint8_t* shadowPlane, int32_t rows, int32_t columns,
                        int32_t heightPitch, int32_t planePitch,
                        int32_t lightZTerm, int32_t lightX, int32_t lightY,
                        int32_t normalZSquared) {
  if (rows <= 0 || columns <= 0) {
    return;
  }
  const ptrdiff_t heightStep = heightPitch / 2;
  // Spelt out rather than through ShadeConstantsOf: the 256-bit width
  // calls no inline function of a shared header.
  const ShadeConstants constants = {
      static_cast<double>(lightZTerm), static_cast<double>(lightX),
      static_cast<double>(lightY), static_cast<double>(normalZSquared)};
  const Lights<L> light = LightsOf<L>(constants);
  const ShadeEstimateScalars scalars =
      PrepareShadeEstimateScalars(lightZTerm, lightX, lightY, normalZSquared);
  const Estimate<L> estimate = EstimateOf<L>(scalars);
  if (scalars.usable && scalars.flatSettles) {
    ShadeRows<L, true>(heightMap, highlightPlane, shadowPlane, rows, columns,
                       heightStep, planePitch, constants, light, estimate);
  } else {
    ShadeRows<L, false>(heightMap, highlightPlane, shadowPlane, rows, columns,
                        heightStep, planePitch, constants, light, estimate);
  }
}

}  // namespace

// The form of one width, `name`, over lanes L: the entry every width's file
// defines, with the contract of ShadePlanesPlain (shade_planes.h).
#define SHADE_PLANES_FORM(name, L)                                       \
  void name(const uint16_t* heightMap, uint8_t* highlightPlane,          \
            uint8_t* shadowPlane, int32_t rows, int32_t columns,         \
            int32_t heightPitch, int32_t planePitch, int32_t lightZTerm, \
            int32_t lightX, int32_t lightY, int32_t normalZSquared) {    \
    ShadePlanesInLanes<L>(heightMap, highlightPlane, shadowPlane, rows,  \
                          columns, heightPitch, planePitch, lightZTerm,  \
                          lightX, lightY, normalZSquared);               \
  }
