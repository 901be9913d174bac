// The span plan: how the tent window's walk along one line divides into runs
// of steps in which the same taps lie inside the source, so that a pass can
// execute each run as a straight loop without boundary tests. One plan serves
// every line of a pass, since all lines of a pass share their spans.
#pragma once

#include <cstdint>

// Run lengths of one line's walk, r the radius, M the source length and N the
// destination length. Every step ends with S2 += S1; an output step then
// writes S2. Runs execute in the order preload, preloadIdle, skipLeadMid,
// skipMid, skipIdle, outLead, outLeadMid, outIdleBefore, outMiddle,
// outIdleAfter, outMidTrail, outTrail (not the order of the fields). A narrow
// plan has preloadIdle, skipMid, skipIdle, outIdleBefore and outIdleAfter 0.
struct BlurSpanPlan {
  int32_t preload;        // steps, lead tap only, no output; 0..r
  int32_t preloadIdle;    // steps, no tap, no output; 0..r-1
  int32_t skipLeadMid;    // steps, lead and mid taps, no output; 0..r-1
  int32_t skipMid;        // steps, mid tap only, no output; 0..r-1
  int32_t skipIdle;       // steps, no tap, no output; 0..r-1
  int32_t outLeadMid;     // outputs, lead and mid taps; 0..r
  int32_t outLead;        // outputs, lead tap only; 0..r
  int32_t outIdleBefore;  // outputs, no tap (lead gone, mid not in); 0..r-1
  int32_t outMiddle;      // outputs, narrow: all three taps, wide: mid; 0..N
  int32_t outIdleAfter;   // outputs, no tap (mid gone, trail not in); 0..r-1
  int32_t outMidTrail;    // outputs, mid and trail taps; 0..r
  int32_t outTrail;       // outputs, trail tap only; 0..r-1
  bool wide;              // 2r >= M: lead and trail never inside together
};

// The radius a narrow plan was made for: the lead and mid taps come in
// together r steps before the trail does, whatever the offset.
inline int32_t NarrowPlanRadius(const BlurSpanPlan& plan) {
  return plan.skipLeadMid + plan.outLeadMid;
}

// Plans the walk from the source span [sourceStart, sourceEnd) to the
// destination span [destinationStart, destinationEnd); destination element i
// is the tent centred at source element o + i, o = destinationStart -
// sourceStart. radius is 2..50.
// Requires o in -(r-1)..r and destinationEnd - sourceEnd in -(r-1)..r-1; the
// plan for other spans is not defined. Then no count is negative, the output
// counts add up to N, and executing the runs from S1 = S2 = 0 leaves S2 equal
// to the tent at every output step.
// An empty destination span leaves *plan exactly as it was.
void PlanBlurSpan(int32_t sourceStart, int32_t sourceEnd,
                  int32_t destinationStart, int32_t destinationEnd,
                  int32_t radius, BlurSpanPlan* plan);
