// The execution order of a span plan's runs, written once for every pass and
// kernel: rows and columns, plain and vectorised.
#pragma once

#include <cstddef>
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
// wide plan, all three taps in a narrow one. With kNarrowOnly, for a pass
// that is given narrow plans alone, the wide-only runs are not compiled.
template <bool kNarrowOnly = false, typename Steps, typename Idle>
inline void RunBlurSpanPlan(const BlurSpanPlan& plan, Steps&& steps,
                            Idle&& idle) {
  steps(BlurSteps<true, false, false, false>{}, plan.preload);
  idle(plan.preloadIdle);
  steps(BlurSteps<true, true, false, false>{}, plan.skipLeadMid);
  if constexpr (!kNarrowOnly) {
    steps(BlurSteps<false, true, false, false>{}, plan.skipMid);
    idle(plan.skipIdle);
  }
  steps(BlurSteps<true, false, false, true>{}, plan.outLead);
  steps(BlurSteps<true, true, false, true>{}, plan.outLeadMid);
  if constexpr (!kNarrowOnly) {
    steps(BlurSteps<false, false, false, true>{}, plan.outIdleBefore);
  }
  if (!kNarrowOnly && plan.wide) {
    // Lead and trail are never inside together: only the mid tap is left.
    if constexpr (!kNarrowOnly) {
      steps(BlurSteps<false, true, false, true>{}, plan.outMiddle);
    }
  } else {
    steps(BlurSteps<true, true, true, true>{}, plan.outMiddle);
  }
  if constexpr (!kNarrowOnly) {
    steps(BlurSteps<false, false, false, true>{}, plan.outIdleAfter);
  }
  steps(BlurSteps<false, true, true, true>{}, plan.outMidTrail);
  steps(BlurSteps<false, false, true, true>{}, plan.outTrail);
}

// The steps first to end - 1 of the plan's walk (counted from 0, in the
// order above), each run cut to the part that lies among them: a pass run
// in pieces, one after the other from step 0, makes the same steps as one
// run of the whole plan. An idle run cut in two applies S2 += S1 * count in
// two parts, which give the same sum.
template <bool kNarrowOnly = false, typename Steps, typename Idle>
inline void RunBlurSpanPlanSteps(const BlurSpanPlan& plan, int32_t first,
                                 int32_t end, Steps&& steps, Idle&& idle) {
  int32_t at = 0;  // the steps of the runs before this one
  const auto within = [&at, first, end](int32_t count) {
    const int32_t from = at > first ? at : first;
    const int32_t to = at + count < end ? at + count : end;
    at += count;
    return to > from ? to - from : 0;
  };
  RunBlurSpanPlan<kNarrowOnly>(
      plan,
      [&steps, &within](auto kind, int32_t count) {
        const int32_t part = within(count);
        if (part > 0) {
          steps(kind, part);
        }
      },
      [&idle, &within](int32_t count) {
        const int32_t part = within(count);
        if (part > 0) {
          idle(part);
        }
      });
}

// Where the walk stands after some of its steps: the elements each tap has
// taken (so the next one it takes) and the outputs written.
struct BlurSpanPosition {
  int32_t lead;
  int32_t mid;
  int32_t trail;
  int32_t out;
};

// These three are defined out of line, so that no form's object (the AVX2
// ones are compiled for AVX2) carries a copy another caller could be given.
BlurSpanPosition BlurSpanPositionAfter(const BlurSpanPlan& plan, int32_t steps);

// Where the column pass's taps stand after some steps, as element offsets
// from the first rows of the windows a piece is given (intermediateRow and
// destinationRow), and the rows' steps in elements: the 16-bit pitches
// halved, an odd byte pitch losing its last byte. A tap's offset is
// negative while the tap is still before its window; no pointer is formed
// from it then.
struct BlurColumnTaps {
  ptrdiff_t sourcePitch;
  ptrdiff_t destinationPitch;
  ptrdiff_t lead;
  ptrdiff_t mid;
  ptrdiff_t trail;
  ptrdiff_t out;
};
BlurColumnTaps BlurColumnTapsAfter(const BlurSpanPlan& plan, int32_t steps,
                                   int32_t intermediateRow,
                                   int32_t destinationRow,
                                   int32_t intermediatePitch,
                                   int32_t destinationPitch);

// Every step of the plan's walk.
int32_t BlurSpanSteps(const BlurSpanPlan& plan);

// The most steps from the start that take no source element at or past
// `available`: each tap inside a run takes one element a step.
int32_t BlurSpanStepsWithin(const BlurSpanPlan& plan, int32_t available);
