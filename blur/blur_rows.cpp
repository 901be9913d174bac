#include <cstddef>
#include <cstdint>

#include "blur/blur_passes.h"
#include "blur/blur_run_order.h"
#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

// Where one line's walk stands: the three taps' next source elements, the
// next output element and the two running sums.
struct RowWalk {
  const uint8_t* lead;   // next element the lead tap reads
  const uint8_t* mid;    // next element the mid tap reads
  const uint8_t* trail;  // next element the trail tap reads
  uint16_t* out;         // next output element
  int32_t slope;         // S1, the tent's change from one centre to the next
  int32_t sum;           // S2, the tent at the current centre
};

// One run of `count` like steps: the taps named inside, an output or none.
template <bool kLead, bool kMid, bool kTrail, bool kWrite>
static inline void RowRun(RowWalk* walk, int32_t count,
                          const ReciprocalDivisor& reciprocal) {
  const uint8_t* lead = walk->lead;
  const uint8_t* mid = walk->mid;
  const uint8_t* trail = walk->trail;
  uint16_t* out = walk->out;
  int32_t slope = walk->slope;
  int32_t sum = walk->sum;
  for (int32_t step = 0; step < count; ++step) {
    if constexpr (kLead) {
      slope += *lead++;
    }
    if constexpr (kMid) {
      slope -= 2 * *mid++;
    }
    if constexpr (kTrail) {
      slope += *trail++;
    }
    sum += slope;
    if constexpr (kWrite) {
      // sum <= 255 * 2500, so sum << 8 <= 163,200,000 < 2^31.
      *out++ = LimitHeight(DivideByReciprocal(reciprocal, sum << 8));
    }
  }
  walk->lead = lead;
  walk->mid = mid;
  walk->trail = trail;
  walk->out = out;
  walk->slope = slope;
  walk->sum = sum;
}

// Steps with no tap inside and no output change only S2, by S1 each.
static inline void RowIdle(RowWalk* walk, int32_t count) {
  walk->sum += walk->slope * count;
}

// The narrow middle, four outputs per iteration, then the rest one by one.
static inline void RowMiddleByFour(RowWalk* walk, int32_t count,
                                   const ReciprocalDivisor& reciprocal) {
  const uint8_t* lead = walk->lead;
  const uint8_t* mid = walk->mid;
  const uint8_t* trail = walk->trail;
  uint16_t* out = walk->out;
  int32_t slope = walk->slope;
  int32_t sum = walk->sum;
  const int32_t quads = count / 4;
  for (int32_t quad = 0; quad < quads; ++quad) {
    // sum <= 255 * 2500, so sum << 8 <= 163,200,000 < 2^31.
    slope += lead[0] - 2 * mid[0] + trail[0];
    sum += slope;
    out[0] = LimitHeight(DivideByReciprocal(reciprocal, sum << 8));
    slope += lead[1] - 2 * mid[1] + trail[1];
    sum += slope;
    out[1] = LimitHeight(DivideByReciprocal(reciprocal, sum << 8));
    slope += lead[2] - 2 * mid[2] + trail[2];
    sum += slope;
    out[2] = LimitHeight(DivideByReciprocal(reciprocal, sum << 8));
    slope += lead[3] - 2 * mid[3] + trail[3];
    sum += slope;
    out[3] = LimitHeight(DivideByReciprocal(reciprocal, sum << 8));
    lead += 4;
    mid += 4;
    trail += 4;
    out += 4;
  }
  walk->lead = lead;
  walk->mid = mid;
  walk->trail = trail;
  walk->out = out;
  walk->slope = slope;
  walk->sum = sum;
  RowRun<true, true, true, true>(walk, count - 4 * quads, reciprocal);
}

static RowWalk StartRow(const uint8_t* source, uint16_t* intermediate,
                        int32_t line, int32_t sourcePitch,
                        int32_t intermediatePitch) {
  const uint8_t* row = source + static_cast<ptrdiff_t>(line) * sourcePitch;
  // The 16-bit pitch in elements; an odd byte pitch loses its last byte.
  const ptrdiff_t outPitch = intermediatePitch >> 1;
  return RowWalk{row, row, row, intermediate + line * outPitch, 0, 0};
}

// One step moves the tent's centre from p - 1 to p. S1 is the tent's slope,
// T(p) - T(p-1): the box of r elements from p on, minus the box of r before
// p. The step moves both boxes on by one, so S1 takes the element entering at
// the lead, gives back twice the one crossing from the front box to the back
// one, and takes back the one leaving at the trail; then S2 += S1 = T(p).
//
//             trail                mid                  lead
//   element:  p-r-1   p-r .. p-2   p-1    p  ..  p+r-2  p+r-1
//   S1 after:   0     -1  ..  -1   -1    +1  ..   +1     +1
//   step:      +1                  -2                    +1
//
// The plan's runs say which taps lie inside the line, so no step tests a
// boundary. Output = min(65280, floor(256 * S2 / r^2)).
void BlurRowsPlain(const BlurSpanPlan* plan, const uint8_t* source,
                   uint16_t* intermediate, int32_t lines, int32_t sourcePitch,
                   int32_t intermediatePitch, int32_t divisor) {
  const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(divisor);
  for (int32_t line = 0; line < lines; ++line) {
    RowWalk walk =
        StartRow(source, intermediate, line, sourcePitch, intermediatePitch);
    RunBlurSpanPlan(
        *plan,
        [&walk, &reciprocal](auto kind, int32_t count) {
          using Kind = decltype(kind);
          if constexpr (Kind::kLead && Kind::kMid && Kind::kTrail) {
            RowMiddleByFour(&walk, count, reciprocal);
          } else {
            RowRun<Kind::kLead, Kind::kMid, Kind::kTrail, Kind::kWrite>(
                &walk, count, reciprocal);
          }
        },
        [&walk](int32_t count) { RowIdle(&walk, count); });
  }
}
