// The execution order of a span plan's runs, written once for every pass and
// kernel: rows and columns, plain and vectorised.
#pragma once

#include <cstdint>

#include "blur/blur_span_plan.h"

// The kind of one run: which taps lie inside and whether its steps write an
// output. A pass's step function takes one of these as its first argument and
// reads the four flags as constants.
template <bool kLeadTap, bool kMidTap, bool kTrailTap, bool kWriteOut>
struct BlurSteps {
  static constexpr bool kLead = kLeadTap;
  static constexpr bool kMid = kMidTap;
  static constexpr bool kTrail = kTrailTap;
  static constexpr bool kWrite = kWriteOut;
};

// Executes the plan's runs in order: steps(BlurSteps<...>{}, count) for the
// runs that take taps or write, idle(count) for the two runs that do neither
// (applied at once as S2 += S1 * count). A narrow plan's wide-only runs are 0,
// so one order serves both; the middle run differs: the mid tap alone in a
// wide plan, all three taps in a narrow one.
template <typename Steps, typename Idle>
inline void RunBlurSpanPlan(const BlurSpanPlan& plan, Steps&& steps,
                            Idle&& idle) {
  steps(BlurSteps<true, false, false, false>{}, plan.preload);
  idle(plan.preloadIdle);
  steps(BlurSteps<true, true, false, false>{}, plan.skipLeadMid);
  steps(BlurSteps<false, true, false, false>{}, plan.skipMid);
  idle(plan.skipIdle);
  steps(BlurSteps<true, false, false, true>{}, plan.outLead);
  steps(BlurSteps<true, true, false, true>{}, plan.outLeadMid);
  steps(BlurSteps<false, false, false, true>{}, plan.outIdleBefore);
  if (plan.wide) {
    // Lead and trail are never inside together: only the mid tap is left.
    steps(BlurSteps<false, true, false, true>{}, plan.outMiddle);
  } else {
    steps(BlurSteps<true, true, true, true>{}, plan.outMiddle);
  }
  steps(BlurSteps<false, false, false, true>{}, plan.outIdleAfter);
  steps(BlurSteps<false, true, true, true>{}, plan.outMidTrail);
  steps(BlurSteps<false, false, true, true>{}, plan.outTrail);
}
