// The row pass of a narrow plan in lanes, written once over a vocabulary of
// lanes L (blur_lanes_128.h, blur_lanes_256.h): eight outputs a step of each
// of L::kLines lines at once (one in 128-bit lanes; two in 256-bit lanes,
// one in each half). Included by the files of one width: everything here has
// internal linkage, and it calls no inline function of a shared header.
//
// The plain walk's step at centre c adds D(c) = x[c+r-1] - 2 x[c-1] +
// x[c-r-1] to S1 and then S1 to S2, with x = 0 outside the line; its runs
// only spare it the taps that are outside. So the walk is two running sums
// of D, from the first centre whose lead is inside, c = 1 - r, on, and eight
// steps are an inclusive prefix sum of eight D, twice:
//
//   D     = lead + trail - 2 mid            eight 16-bit lanes, |D| <= 510
//   S1    = S1(c - 1) + prefix(D)           16-bit: |S1| <= 255 r <= 12750
//   S2    = S2(c - 1) + prefix(S1)          32-bit: S2 <= 255 r^2
//
// The same numbers as the plain walk's, so the same quotients. The line's
// geometry comes from the plan: o + r - 1 steps before the first output, N
// outputs, M source elements (the runs with the lead inside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blur/blur_quotients_body.h"
#include "blur/blur_span_plan.h"
#include "blur/reciprocal_divisor.h"

namespace {

constexpr int32_t kRowBlock = 512;     // outputs per block
constexpr int32_t kMaxRowRadius = 50;  // 2..50
// A block's source window: trail of its first centre to lead of its last
// chunk's last lane, and a chunk more.
constexpr int32_t kRowWindow = kRowBlock + 2 * kMaxRowRadius + 16;

struct RowGeometry {
  int32_t radius;   // r, 2..50
  int32_t before;   // steps before the first output, o + r - 1: 0..2r-1
  int32_t outputs;  // N
  int32_t length;   // M, the source elements of a line
};

inline RowGeometry NarrowGeometry(const BlurSpanPlan& plan) {
  RowGeometry geometry;
  geometry.radius = plan.skipLeadMid + plan.outLeadMid;
  geometry.before = plan.preload + plan.skipLeadMid;
  geometry.outputs = plan.outLead + plan.outLeadMid + plan.outMiddle +
                     plan.outMidTrail + plan.outTrail;
  geometry.length =
      geometry.before + plan.outLead + plan.outLeadMid + plan.outMiddle;
  return geometry;
}

// Whether the lanes take the plan: a narrow one, of a radius the window has
// room for.
inline bool RowsInLanes(const BlurSpanPlan& plan, const RowGeometry& geometry) {
  return !plan.wide && geometry.radius >= 2 && geometry.radius <= kMaxRowRadius;
}

// The heights floor(256 S2 / d) of eight outputs of each line from their
// tent sums, those of outputs 0, 2, 4, 6 and of 1, 3, 5, 7, in order. Where d
// is r^2, a tent sum of bytes is at most 255 r^2, so every quotient is at
// most 65280 and needs no limit to fit 16 bits.
//
// Any divisor: through the reciprocal, limited as the plain pass does.
template <typename L>
struct TentQuotient {
  TentLanes<L> lanes;
  typename L::Int Heights(typename L::Int even, typename L::Int odd) const {
    return L::Interleave16(LimitHeightLanes<L>(DivideTentLanes<L>(lanes, even),
                                               DivideTentLanes<L>(lanes, odd)));
  }
};

// d = r^2 of 4 to 36, in single precision: each quotient below 2^16, an odd
// output into the high half of the lane of the even one before it puts all
// eight in order.
template <typename L>
struct SmallTentQuotient {
  SmallTentLanes<L> lanes;
  typename L::Int Heights(typename L::Int even, typename L::Int odd) const {
    return L::Or(DivideSmallTentLanes<L>(lanes, even),
                 L::Up16(DivideSmallTentLanes<L>(lanes, odd)));
  }
};

// d = r^2 of 49 to 2500, from the high halves of the products: the dividend
// N = 256 S2 is at most 65280 d. For k = 8 the factor 256 is the product's
// own 2^8 (floor(M 256 S2 / 2^40) = floor(M S2 / 2^32)); for k = 0 the sums
// are moved up by 8 bits first.
template <typename L, bool kMoveUp>
struct SquareTentQuotient {
  HighProductLanes<L> lanes;
  typename L::Int Heights(typename L::Int even, typename L::Int odd) const {
    if constexpr (kMoveUp) {
      even = L::Up8(even);
      odd = L::Up8(odd);
    }
    return InterleavedHighQuotients<L>(lanes.multiplier, even, odd);
  }
};

// Runs f with the quotient by d = r^2 of the plan's radius.
template <typename L, typename F>
void WithSquareQuotient(int32_t divisor, F&& f) {
  if (divisor <= kMaxSmallTentDivisor) {
    f(SmallTentQuotient<L>{SmallTentLanesOf<L>(divisor)});
    return;
  }
  const HighProductLanes<L> lanes = HighProductLanesOf<L>(divisor);
  if (lanes.k == 0) {
    f(SquareTentQuotient<L, true>{lanes});
  } else {
    f(SquareTentQuotient<L, false>{lanes});
  }
}

// Eight steps of each line from the change D of each: the heights of their
// outputs; the carries move on to each line's last S1 and S2.
template <typename L, typename Quotient>
inline typename L::Int OutputsOfChange(typename L::Int change,
                                       const Quotient& quotient,
                                       typename L::Int* slopeCarry,
                                       typename L::Int* sumCarry) {
  const auto slopes = L::Add16(*slopeCarry, L::PrefixSum16(change));
  // S2 at the odd lanes from pairwise sums of S1 (exact in 32 bits), at the
  // even lanes by taking back each odd lane's own S1.
  const auto oddSums = L::Add32(*sumCarry, L::PrefixSum32(L::PairSums(slopes)));
  const auto evenSums = L::Sub32(oddSums, L::OddOf16(slopes));
  *slopeCarry = L::Last16(slopes);
  *sumCarry = L::Last32(oddSums);
  // The heights come out as outputs 0, 2, 4, 6 and 1, 3, 5, 7.
  return quotient.Heights(evenSums, oddSums);
}

// D = lead + trail - 2 mid of eight steps, from their bytes widened.
template <typename L>
inline typename L::Int ChangeOf(typename L::Int trail, typename L::Int mid,
                                typename L::Int lead) {
  return L::Sub16(L::Add16(lead, trail), L::Add16(mid, mid));
}

// Line element k, 0 outside the line.
inline int32_t ElementAt(const uint8_t* line, int32_t length, int32_t k) {
  return k >= 0 && k < length ? line[k] : 0;
}

// The steps before the first output of one line, from centre 1 - r on: at
// most 2r - 1. Its S1 and S2 after them in *slope and *sum. This and the
// block's source below run once a line or a block, out of line: inlined,
// they left the lines' loop fewer registers, which measured slower.
BLUR_NOINLINE void StepsBefore(const uint8_t* line, const RowGeometry& geometry,
                               int32_t* slope, int32_t* sum) {
  const int32_t radius = geometry.radius;
  const int32_t length = geometry.length;
  int32_t s1 = 0;
  int32_t s2 = 0;
  int32_t centre = 1 - radius;
  for (int32_t step = 0; step < geometry.before; ++step, ++centre) {
    s1 += ElementAt(line, length, centre + radius - 1) -
          2 * ElementAt(line, length, centre - 1) +
          ElementAt(line, length, centre - radius - 1);
    s2 += s1;
  }
  *slope = s1;
  *sum = s2;
}

// A block's source elements from `start` (span of them) of one line: the
// line itself where they lie inside it, else a copy with the zeros outside
// the line.
BLUR_NOINLINE const uint8_t* BlockSource(const uint8_t* line, int32_t length,
                                         int32_t start, int32_t span,
                                         uint8_t* window) {
  if (start >= 0 && start + span <= length) {
    return line + start;
  }
  std::memset(window, 0, static_cast<size_t>(span));
  const int32_t from = start < 0 ? 0 : start;
  const int32_t to = start + span < length ? start + span : length;
  if (to > from) {
    std::memcpy(window + (from - start), line + from,
                static_cast<size_t>(to - from));
  }
  return window;
}

// L::kLines lines: `lines` their first source elements, `outs` their first
// outputs.
template <typename L, typename Quotient>
void BlurLines(const uint8_t* const* lines, uint16_t* const* outs,
               const RowGeometry& geometry, const Quotient& quotient) {
  constexpr int32_t kLines = L::kLines;
  const int32_t radius = geometry.radius;
  int32_t slopes[kLines];
  int32_t sums[kLines];
  for (int32_t line = 0; line < kLines; ++line) {
    StepsBefore(lines[line], geometry, &slopes[line], &sums[line]);
  }
  const int32_t centre = 1 - radius + geometry.before;
  auto slopeCarry = L::SlopeCarry(slopes);
  auto sumCarry = L::SumCarry(sums);
  uint8_t windows[kLines][kRowWindow];
  for (int32_t first = 0; first < geometry.outputs; first += kRowBlock) {
    const int32_t count = geometry.outputs - first < kRowBlock
                              ? geometry.outputs - first
                              : kRowBlock;
    const int32_t chunks = (count + 7) / 8;
    // Elements from the trail of the block's first centre: chunk u reads
    // trail, mid and lead at u, u + r and u + 2r.
    const int32_t start = centre + first - radius - 1;
    const int32_t span = 8 * chunks + 2 * radius;
    const uint8_t* bases[kLines];
    uint16_t* targets[kLines];
    for (int32_t line = 0; line < kLines; ++line) {
      bases[line] =
          BlockSource(lines[line], geometry.length, start, span, windows[line]);
      targets[line] = outs[line] + first;
    }
    const int32_t full = count / 8;
    // Layers are mostly flat: long runs of 0 outside the shapes, of 255
    // inside. Sixteen flat steps of every line leave the carries as they
    // are, so their outputs, and those of the flat ones after them, are all
    // the one quotient of the carried S2: taken when the run begins and
    // stored, in a loop of its own that tests only the bytes, until a step
    // of any line changes a sum.
    // Two chunks at a time read up to 16 chunk + 16 + 2r <= 8 full + 2r.
    const ptrdiff_t pairsEnd = 8 * static_cast<ptrdiff_t>(full & ~1);
    ptrdiff_t at = 0;
    while (at < pairsEnd) {
      const auto t = L::LoadBytes(bases, at);
      const auto m = L::LoadBytes(bases, at + radius);
      const auto l = L::LoadBytes(bases, at + 2 * radius);
      // The carry is tested only where the bytes are flat: elsewhere (a
      // noisy line) the test costs the one mask.
      if (L::SameBytes(t, m, l) && L::IsZero(slopeCarry)) {
        const auto flatHeights = quotient.Heights(sumCarry, sumCarry);
        do {
          L::StoreOutputs(targets, at, flatHeights);
          L::StoreOutputs(targets, at + 8, flatHeights);
          at += 16;
        } while (at < pairsEnd &&
                 L::SameBytes(L::LoadBytes(bases, at),
                              L::LoadBytes(bases, at + radius),
                              L::LoadBytes(bases, at + 2 * radius)));
        continue;
      }
      L::StoreOutputs(
          targets, at,
          OutputsOfChange<L>(ChangeOf<L>(L::WidenFirst8(t), L::WidenFirst8(m),
                                         L::WidenFirst8(l)),
                             quotient, &slopeCarry, &sumCarry));
      L::StoreOutputs(
          targets, at + 8,
          OutputsOfChange<L>(
              ChangeOf<L>(L::WidenLast8(t), L::WidenLast8(m), L::WidenLast8(l)),
              quotient, &slopeCarry, &sumCarry));
      at += 16;
    }
    // The last chunks one at a time (at is 8 chunk); of the last, the lines'
    // last 1 to 7 outputs, the lanes beyond not written.
    for (int32_t chunk = full & ~1; chunk < chunks; ++chunk, at += 8) {
      const auto heights = OutputsOfChange<L>(
          ChangeOf<L>(L::Widen8(bases, at), L::Widen8(bases, at + radius),
                      L::Widen8(bases, at + 2 * radius)),
          quotient, &slopeCarry, &sumCarry);
      if (chunk < full) {
        L::StoreOutputs(targets, at, heights);
      } else {
        L::StoreFirst(targets, at, heights, count - 8 * full);
      }
    }
  }
}

// `groups` groups of L::kLines lines from the first of `source`, into the
// first of `intermediate`; outPitch in elements.
template <typename L, typename Quotient>
void BlurLineGroups(const uint8_t* source, uint16_t* intermediate,
                    int32_t groups, int32_t sourcePitch, ptrdiff_t outPitch,
                    const RowGeometry& geometry, const Quotient& quotient) {
  constexpr int32_t kLines = L::kLines;
  for (int32_t group = 0; group < groups; ++group) {
    const uint8_t* lines[kLines];
    uint16_t* outs[kLines];
    for (int32_t line = 0; line < kLines; ++line) {
      const ptrdiff_t y = static_cast<ptrdiff_t>(group) * kLines + line;
      lines[line] = source + y * sourcePitch;
      outs[line] = intermediate + y * outPitch;
    }
    BlurLines<L>(lines, outs, geometry, quotient);
  }
}

}  // namespace
