// The shading levels of four windows at a time from their slope sums, for the
// SSE2 shading loop: the plain loop's double steps, with the square root and
// the division first estimated in single precision.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

// QuadLevels is inlined into the shading loop on every build: a 32-bit build
// left to itself calls it, and every vector register the loop holds is
// spilled around the call.
#if defined(__GNUC__)
#define SHADE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define SHADE_ALWAYS_INLINE inline
#endif

struct ShadeLanes {
  __m128d zTerm;
  __m128d lx;
  __m128d ly;
  __m128d zSquared;
  __m128d scale;
};

// The double steps of the plain loop for two windows whose slope sums are
// the low two lanes of gx and gy: dot = (fy ly + fx lx) + zTerm and the
// squared length (fy fy + fx fx) + zSquared, in the same order, so the same
// doubles. A flat window (all ones in `flat`, low two lanes) gets 1 added to
// its length, so that it is never 0 and no lane divides 0 by 0 (depth 0):
// no floating-point exception is raised that the plain loop would not raise.
// For every other lane x + 0.0 is x.
inline void PairDotAndLength(__m128i gx, __m128i gy, __m128i flat,
                             const ShadeLanes& light, __m128d* dot,
                             __m128d* length) {
  const __m128d fx = _mm_mul_pd(_mm_cvtepi32_pd(gx), light.scale);
  const __m128d fy = _mm_mul_pd(_mm_cvtepi32_pd(gy), light.scale);
  *dot =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(fy, light.ly), _mm_mul_pd(fx, light.lx)),
                 light.zTerm);
  const __m128d flatPair = _mm_castsi128_pd(_mm_unpacklo_epi32(flat, flat));
  *length =
      _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(fy, fy), _mm_mul_pd(fx, fx)),
                            light.zSquared),
                 _mm_and_pd(flatPair, _mm_set1_pd(1.0)));
}

// The plain loop's level of two windows: trunc(dot / sqrt(length)), or 0
// where dot <= 0 (turned away: shadow 255, highlight 0, which level 0 gives
// too). Two 32-bit lanes, low half. Out of range or not a number gives
// INT32_MIN, as TruncateToInt32 does.
inline __m128i ExactPairLevels(__m128d dot, __m128d length) {
  const __m128i level = _mm_cvttpd_epi32(_mm_div_pd(dot, _mm_sqrt_pd(length)));
  const __m128i away = _mm_shuffle_epi32(
      _mm_castpd_si128(_mm_cmple_pd(dot, _mm_setzero_pd())), 0x08);
  return _mm_andnot_si128(away, level);
}

// The single-precision estimate's constants, 256 times the scale of the
// plain loop's for the length and 128 times for the dot (powers of two, so
// every rounding is the same): 128 dot = (gy ly + gx lx) / 2 + 128 zTerm and
// 65536 length = gy gy + gx gx + 65536 zSquared give half the quotient of dot
// and square root, which the estimate's Newton step doubles back.
struct ShadeEstimate {
  bool usable;  // false: every window takes the double steps
  // zSquared > 0 and the estimate of a flat window (gx = gy = 0), the same
  // for every one, settles a level by itself: QuadLevels<true> then needs
  // neither the raised length nor the flat mask.
  bool flatSettles;
  __m128 lx;        // lightX / 2
  __m128 ly;        // lightY / 2
  __m128 zTerm;     // 128 lightZTerm
  __m128 zSquared;  // 65536 normalZSquared
  __m128 margin;    // m, see QuadLevels
};

// The estimate's quotient e = dot / sqrt(length) of four windows from their
// slope sums x and y in single precision, with kRaise a length raised to at
// least 1 (see QuadLevels). No division: r, the reciprocal square root of the
// length, and one Newton step, r (3 - length r r) = 2 / sqrt(length) nearly,
// times half the dot.
template <bool kRaise>
SHADE_ALWAYS_INLINE __m128 EstimatedQuotients(__m128 x, __m128 y,
                                              const ShadeEstimate& estimate) {
  const __m128 dot = _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(y, estimate.ly), _mm_mul_ps(x, estimate.lx)),
      estimate.zTerm);
  __m128 length = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, y), _mm_mul_ps(x, x)),
                             estimate.zSquared);
  if constexpr (kRaise) {
    length = _mm_max_ps(length, _mm_set1_ps(1.0f));
  }
  const __m128 root = _mm_rsqrt_ps(length);
  const __m128 step =
      _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(length, _mm_mul_ps(root, root)));
  return _mm_mul_ps(_mm_mul_ps(dot, root), step);
}

// trunc(e - m) of each lane, and in `settled` an all-ones lane where
// trunc(e + m) is the same (see QuadLevels).
SHADE_ALWAYS_INLINE __m128i SettledLevels(__m128 e, __m128 margin,
                                          __m128i* settled) {
  const __m128i whole = _mm_cvttps_epi32(_mm_sub_ps(e, margin));
  *settled = _mm_cmpeq_epi32(whole, _mm_cvttps_epi32(_mm_add_ps(e, margin)));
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
// QuadLevels needs. shade_levels_check_test holds the estimate to the plain
// window over dense sweeps of the slopes for the job's lights, where windows
// take both the estimate and the double steps.
constexpr double kDotSlopeError = 4.3;     // in u (|lx| + |ly|)
constexpr double kDotVerticalError = 2.2;  // in u |zTerm| / sqrt(zSquared)
constexpr double kQuotientError = 9.2;     // in u q
constexpr double kLevelReach = 258.0;      // the largest q the bound covers
constexpr double kDoubleQuotientError = 0x1p-51;  // q's own, relative
constexpr double kMaxMargin = 0.125;

inline ShadeEstimate PrepareShadeEstimate(int32_t lightZTerm, int32_t lightX,
                                          int32_t lightY,
                                          int32_t normalZSquared) {
  ShadeEstimate estimate{};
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
  estimate.lx = _mm_set1_ps(static_cast<float>(0.5 * lightX));
  estimate.ly = _mm_set1_ps(static_cast<float>(0.5 * lightY));
  estimate.zTerm = _mm_set1_ps(static_cast<float>(128.0 * lightZTerm));
  estimate.zSquared = _mm_set1_ps(static_cast<float>(65536.0 * normalZSquared));
  // Rounded up, so the margin stays at least 2 bounds.
  estimate.margin = _mm_set1_ps(static_cast<float>(margin * (1.0 + 4 * u)));
  if (normalZSquared > 0) {
    // A flat window through the steps QuadLevels<true> takes for one.
    const __m128 zero = _mm_setzero_ps();
    __m128i settled;
    SettledLevels(EstimatedQuotients<false>(zero, zero, estimate),
                  estimate.margin, &settled);
    estimate.flatSettles = _mm_cvtsi128_si32(settled) != 0;
  }
  return estimate;
}

// Four windows' levels from their slope sums gx and gy and the mask of flat
// ones (gx = gy = 0), which the caller clears whatever their level. The
// caller also limits the levels to 0..255, as the plain loop does, so only
// that limited level has to be right. kFlatSettles is the estimate's
// flatSettles.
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
// settled (q near a whole number) the four windows take the double square
// root and division, with `exact` set. shade_levels_check_test holds every
// case to the plain window: levels settled and not, flat lanes beside sloped
// ones, flat windows on a whole level, and lights with no estimate.
//
// Without kFlatSettles, a flat lane's length is raised to 1 (zSquared may be
// 0, and every sloped lane's length is at least 1 already), so that no lane
// takes the reciprocal square root of 0 and multiplies its infinity by 0 (an
// invalid operation the plain loop never performs), and flat lanes count as
// settled whatever their estimate.
template <bool kFlatSettles>
SHADE_ALWAYS_INLINE __m128i QuadLevels(__m128i gx, __m128i gy, __m128i flat,
                                       const ShadeLanes& light,
                                       const ShadeEstimate& estimate,
                                       bool* exact) {
  if (estimate.usable) {
    __m128i settled;
    const __m128i whole =
        SettledLevels(EstimatedQuotients<!kFlatSettles>(
                          _mm_cvtepi32_ps(gx), _mm_cvtepi32_ps(gy), estimate),
                      estimate.margin, &settled);
    if constexpr (!kFlatSettles) {
      settled = _mm_or_si128(settled, flat);
    }
    if (_mm_movemask_epi8(settled) == 0xFFFF) {
      *exact = false;
      return whole;
    }
  }
  *exact = true;
  __m128d dotLow;
  __m128d lengthLow;
  __m128d dotHigh;
  __m128d lengthHigh;
  PairDotAndLength(gx, gy, flat, light, &dotLow, &lengthLow);
  PairDotAndLength(_mm_shuffle_epi32(gx, 0x0E), _mm_shuffle_epi32(gy, 0x0E),
                   _mm_shuffle_epi32(flat, 0x0E), light, &dotHigh, &lengthHigh);
  return _mm_unpacklo_epi64(ExactPairLevels(dotLow, lengthLow),
                            ExactPairLevels(dotHigh, lengthHigh));
}

#endif  // __SSE2__
