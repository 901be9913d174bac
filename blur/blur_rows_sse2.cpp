#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blur/blur_passes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "blur/blur_lanes_128.h"
#include "blur/blur_quotients_body.h"
#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

// The row pass of a narrow plan, eight outputs at a time. The plain walk's
// step at centre c adds D(c) = x[c+r-1] - 2 x[c-1] + x[c-r-1] to S1 and then
// S1 to S2, with x = 0 outside the line; its runs only spare it the taps that
// are outside. So the walk is two running sums of D, from the first centre
// whose lead is inside, c = 1 - r, on, and eight steps are an inclusive
// prefix sum of eight D, twice:
//
//   D     = lead + trail - 2 mid            eight 16-bit lanes, |D| <= 510
//   S1    = S1(c - 1) + prefix(D)           16-bit: |S1| <= 255 r <= 12750
//   S2    = S2(c - 1) + prefix(S1)          32-bit: S2 <= 255 r^2
//
// The same numbers as the plain walk's, so the same quotients. The line's
// geometry comes from the plan: o + r - 1 steps before the first output, N
// outputs, M source elements (the runs with the lead inside).
namespace {

constexpr int32_t kBlock = 512;     // outputs per block
constexpr int32_t kMaxRadius = 50;  // 2..50
// A block's source window: trail of its first centre to lead of its last
// chunk's last lane.
constexpr int32_t kWindow = kBlock + 2 * kMaxRadius + 8;

struct RowGeometry {
  int32_t radius;   // r, 2..50
  int32_t before;   // steps before the first output, o + r - 1: 0..2r-1
  int32_t outputs;  // N
  int32_t length;   // M, the source elements of a line
};

RowGeometry NarrowGeometry(const BlurSpanPlan& plan) {
  RowGeometry geometry;
  geometry.radius = NarrowPlanRadius(plan);
  geometry.before = plan.preload + plan.skipLeadMid;
  geometry.outputs = plan.outLead + plan.outLeadMid + plan.outMiddle +
                     plan.outMidTrail + plan.outTrail;
  geometry.length =
      geometry.before + plan.outLead + plan.outLeadMid + plan.outMiddle;
  return geometry;
}

// Line element k, 0 outside the line.
inline int32_t ElementAt(const uint8_t* line, int32_t length, int32_t k) {
  return k >= 0 && k < length ? line[k] : 0;
}

// Inclusive prefix sums of the lanes.
inline __m128i PrefixSum16(__m128i x) {
  x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
  x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
  return _mm_add_epi16(x, _mm_slli_si128(x, 8));
}

inline __m128i PrefixSum32(__m128i x) {
  x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
  return _mm_add_epi32(x, _mm_slli_si128(x, 8));
}

// The heights floor(256 S2 / d) of eight outputs from their tent sums, those
// of outputs 0, 2, 4, 6 and of 1, 3, 5, 7, in order. Where d is r^2, a tent
// sum of bytes is at most 255 r^2, so every quotient is at most 65280 and
// needs no limit to fit 16 bits.
//
// Any divisor: through the reciprocal, limited as the plain pass does.
struct TentQuotient {
  TentLanes<Lanes128> lanes;
  __m128i Heights(__m128i even, __m128i odd) const {
    const __m128i heights =
        LimitHeightLanes<Lanes128>(DivideTentLanes<Lanes128>(lanes, even),
                                   DivideTentLanes<Lanes128>(lanes, odd));
    return _mm_unpacklo_epi16(heights, _mm_srli_si128(heights, 8));
  }
};

// d = r^2 of 4 to 36, in single precision: each quotient below 2^16, an odd
// output into the high half of the lane of the even one before it puts all
// eight in order.
struct SmallTentQuotient {
  SmallTentLanes<Lanes128> lanes;
  __m128i Heights(__m128i even, __m128i odd) const {
    return _mm_or_si128(
        DivideSmallTentLanes<Lanes128>(lanes, even),
        _mm_slli_epi32(DivideSmallTentLanes<Lanes128>(lanes, odd), 16));
  }
};

// d = r^2 of 49 to 2500, from the high halves of the products: the dividend
// N = 256 S2 is at most 65280 d. For k = 8 the factor 256 is the product's
// own 2^8 (floor(M 256 S2 / 2^40) = floor(M S2 / 2^32)); for k = 0 the sums
// are moved up by 8 bits first.
template <bool kMoveUp>
struct SquareTentQuotient {
  HighProductLanes<Lanes128> lanes;
  __m128i Heights(__m128i even, __m128i odd) const {
    if constexpr (kMoveUp) {
      even = _mm_slli_epi32(even, 8);
      odd = _mm_slli_epi32(odd, 8);
    }
    return InterleavedHighQuotients<Lanes128>(lanes.multiplier, even, odd);
  }
};

// Eight steps from the centre whose trail element is trail[0]: the heights
// of the eight outputs; the carries move on to the last lane's S1 and S2.
template <typename Quotient>
inline __m128i OutputsOfChange(__m128i change, const Quotient& quotient,
                               __m128i* slopeCarry, __m128i* sumCarry) {
  const __m128i slopes = _mm_add_epi16(*slopeCarry, PrefixSum16(change));
  // S2 at the odd lanes from pairwise sums of S1 (exact in 32 bits), at the
  // even lanes by taking back each odd lane's own S1.
  const __m128i pairs = _mm_madd_epi16(slopes, _mm_set1_epi16(1));
  const __m128i oddSums = _mm_add_epi32(*sumCarry, PrefixSum32(pairs));
  const __m128i evenSums = _mm_sub_epi32(oddSums, _mm_srai_epi32(slopes, 16));
  const __m128i lastSlope = _mm_shufflehi_epi16(slopes, 0xFF);
  *slopeCarry = _mm_unpackhi_epi64(lastSlope, lastSlope);
  *sumCarry = _mm_shuffle_epi32(oddSums, 0xFF);
  // The heights come out as outputs 0, 2, 4, 6 and 1, 3, 5, 7.
  return quotient.Heights(evenSums, oddSums);
}

// D = lead + trail - 2 mid of eight steps, from their bytes widened.
inline __m128i ChangeOf(__m128i trail, __m128i mid, __m128i lead) {
  return _mm_sub_epi16(_mm_add_epi16(lead, trail), _mm_add_epi16(mid, mid));
}

template <typename Quotient>
inline __m128i EightOutputs(const uint8_t* trail, int32_t radius,
                            const Quotient& quotient, __m128i* slopeCarry,
                            __m128i* sumCarry) {
  const __m128i zero = _mm_setzero_si128();
  const auto bytes = [zero](const uint8_t* p) {
    return _mm_unpacklo_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  return OutputsOfChange(
      ChangeOf(bytes(trail), bytes(trail + radius), bytes(trail + 2 * radius)),
      quotient, slopeCarry, sumCarry);
}

// Sixteen steps from their trail, mid and lead bytes t, m and l.
template <typename Quotient>
inline void SixteenOutputs(__m128i t, __m128i m, __m128i l,
                           const Quotient& quotient, __m128i* slopeCarry,
                           __m128i* sumCarry, uint16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   OutputsOfChange(ChangeOf(_mm_unpacklo_epi8(t, zero),
                                            _mm_unpacklo_epi8(m, zero),
                                            _mm_unpacklo_epi8(l, zero)),
                                   quotient, slopeCarry, sumCarry));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                   OutputsOfChange(ChangeOf(_mm_unpackhi_epi8(t, zero),
                                            _mm_unpackhi_epi8(m, zero),
                                            _mm_unpackhi_epi8(l, zero)),
                                   quotient, slopeCarry, sumCarry));
}

// Whether sixteen steps change neither sum: their trail, mid and lead bytes
// equal, so every D is 0, and S1 = 0 coming in, so S1 stays 0 and S2 stays
// the carry. Then each of their outputs is the quotient of the carried S2.
inline bool IsFlat(__m128i t, __m128i m, __m128i l, __m128i slopeCarry) {
  const __m128i same =
      _mm_and_si128(_mm_cmpeq_epi8(t, m), _mm_cmpeq_epi8(m, l));
  // The carry is tested only where the bytes are flat: elsewhere (a noisy
  // line) the test costs the one mask.
  const __m128i still = _mm_cmpeq_epi16(slopeCarry, _mm_setzero_si128());
  return _mm_movemask_epi8(same) == 0xFFFF &&
         _mm_movemask_epi8(still) == 0xFFFF;
}

// One line: `line` its first source element, `out` its first output.
template <typename Quotient>
void BlurLine(const uint8_t* line, uint16_t* out, const RowGeometry& geometry,
              const Quotient& lanes) {
  const int32_t radius = geometry.radius;
  const int32_t length = geometry.length;
  int32_t slope = 0;
  int32_t sum = 0;
  // The steps before the first output, centre 1 - r on: at most 2r - 1.
  int32_t centre = 1 - radius;
  for (int32_t step = 0; step < geometry.before; ++step, ++centre) {
    slope += ElementAt(line, length, centre + radius - 1) -
             2 * ElementAt(line, length, centre - 1) +
             ElementAt(line, length, centre - radius - 1);
    sum += slope;
  }

  __m128i slopeCarry = _mm_set1_epi16(static_cast<int16_t>(slope));
  __m128i sumCarry = _mm_set1_epi32(sum);
  uint8_t window[kWindow];
  for (int32_t first = 0; first < geometry.outputs; first += kBlock) {
    const int32_t count =
        geometry.outputs - first < kBlock ? geometry.outputs - first : kBlock;
    const int32_t chunks = (count + 7) / 8;
    // Elements from the trail of the block's first centre: chunk u reads
    // trail, mid and lead at u, u + r and u + 2r.
    const int32_t start = centre + first - radius - 1;
    const int32_t span = 8 * chunks + 2 * radius;
    const uint8_t* base = window;
    if (start >= 0 && start + span <= length) {
      base = line + start;
    } else {
      // Near an end: a copy with the zeros outside the line.
      std::memset(window, 0, static_cast<size_t>(span));
      const int32_t from = start < 0 ? 0 : start;
      const int32_t to = start + span < length ? start + span : length;
      if (to > from) {
        std::memcpy(window + (from - start), line + from,
                    static_cast<size_t>(to - from));
      }
    }
    uint16_t* target = out + first;
    const int32_t full = count / 8;
    int32_t chunk = 0;
    // Layers are mostly flat: long runs of 0 outside the shapes, of 255
    // inside. A flat run of sixteen steps leaves the carries as they are, so
    // its outputs, and those of the flat ones after it, are all the one
    // quotient of the carried S2: taken when the run begins and stored until
    // a step that changes a sum.
    __m128i flatHeights = _mm_setzero_si128();
    bool flatReady = false;
    // Two chunks at a time read up to 16 chunk + 16 + 2r <= 8 full + 2r.
    for (; chunk + 2 <= full; chunk += 2) {
      const uint8_t* trail = base + 8 * chunk;
      const __m128i t =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(trail));
      const __m128i m =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(trail + radius));
      const __m128i l =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(trail + 2 * radius));
      if (IsFlat(t, m, l, slopeCarry)) {
        if (!flatReady) {
          flatHeights = lanes.Heights(sumCarry, sumCarry);
          flatReady = true;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 8 * chunk),
                         flatHeights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 8 * chunk + 8),
                         flatHeights);
      } else {
        SixteenOutputs(t, m, l, lanes, &slopeCarry, &sumCarry,
                       target + 8 * chunk);
        flatReady = false;
      }
    }
    for (; chunk < full; ++chunk) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 8 * chunk),
                       EightOutputs(base + 8 * chunk, radius, lanes,
                                    &slopeCarry, &sumCarry));
    }
    if (full < chunks) {
      // The line's last 1 to 7 outputs; the lanes beyond are not written.
      alignas(16) uint16_t last[8];
      _mm_store_si128(
          reinterpret_cast<__m128i*>(last),
          EightOutputs(base + 8 * full, radius, lanes, &slopeCarry, &sumCarry));
      std::memcpy(target + 8 * full, last,
                  static_cast<size_t>(count - 8 * full) * sizeof(last[0]));
    }
  }
}

}  // namespace

void BlurRowsSse2(const BlurSpanPlan* plan, const uint8_t* source,
                  uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                  int32_t intermediatePitch, int32_t divisor) {
  // A wide plan's line is at most 2r elements: the plain walk serves it, as
  // it does a plan for a radius the window below has no room for and a
  // divisor below the lanes' 2.
  const RowGeometry geometry = NarrowGeometry(*plan);
  if (plan->wide || geometry.radius < 2 || geometry.radius > kMaxRadius ||
      divisor < 2) {
    BlurRowsPlain(plan, source, intermediate, lines, sourcePitch,
                  intermediatePitch, divisor);
    return;
  }
  // The 16-bit pitch in elements; an odd byte pitch loses its last byte.
  const ptrdiff_t outPitch = intermediatePitch >> 1;
  const auto allLines = [&](const auto& quotient) {
    for (int32_t y = 0; y < lines; ++y) {
      BlurLine(source + static_cast<ptrdiff_t>(y) * sourcePitch,
               intermediate + y * outPitch, geometry, quotient);
    }
  };
  // The single-precision quotient and the one from the high halves of the
  // products hold for tent sums of at most 255 r^2, so only where the
  // divisor is the plan's r^2; the reciprocal serves any other.
  const bool square = divisor == geometry.radius * geometry.radius;
  if (square && divisor <= kMaxSmallTentDivisor) {
    allLines(SmallTentQuotient{SmallTentLanesOf<Lanes128>(divisor)});
  } else if (square) {
    const HighProductLanes<Lanes128> lanes =
        HighProductLanesOf<Lanes128>(divisor);
    if (lanes.k == 0) {
      allLines(SquareTentQuotient<true>{lanes});
    } else {
      allLines(SquareTentQuotient<false>{lanes});
    }
  } else {
    allLines(
        TentQuotient{TentLanesOf<Lanes128>(PrepareReciprocalDivisor(divisor))});
  }
}

#endif
