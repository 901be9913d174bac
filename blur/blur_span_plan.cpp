#include "blur/blur_span_plan.h"

static int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Outputs with the mid and trail taps inside, before the mid tap leaves the
// source: the last r - 1 centres end the source, e more or fewer of them.
static int32_t MidTrailLength(int32_t radius, int32_t endOffset) {
  if (endOffset < 0) {
    return radius - 1 + endOffset;
  }
  return endOffset == 0 ? radius - 1 : radius;
}

static void PlanNarrow(int32_t n, int32_t o, int32_t e, int32_t r,
                       BlurSpanPlan* plan) {
  plan->preload = o > 0 ? r : o + r - 1;
  if (plan->preload < 0) {
    plan->preload = 0;
  }
  plan->skipLeadMid = o > 0 ? o - 1 : 0;
  plan->outLead = o > 0 ? 0 : 1 - o;
  plan->outLeadMid = o - 1 > 0 ? r - (o - 1) : r;
  plan->outMidTrail = MidTrailLength(r, e);
  plan->outTrail = e - 1 > 0 ? e - 1 : 0;
  plan->outMiddle =
      n - plan->outTrail - plan->outLeadMid - plan->outMidTrail - plan->outLead;
}

// A wide source (at most 2 x radius long) never holds the lead and the trail
// tap at once, so the walk may pass through steps with no tap inside at all.
static void PlanWide(int32_t outputs, int32_t sourceLength, int32_t offset,
                     int32_t endOffset, int32_t radius, BlurSpanPlan* plan) {
  // Output steps not yet given to a run.
  int32_t outputsLeft = outputs;
  // Steps, from the first output on, before the trail tap reaches element 0.
  int32_t stepsBeforeTrail = radius - offset + 1;
  if (offset > 0) {
    plan->preload = radius;
    if (radius > sourceLength) {
      plan->preload = sourceLength;
      plan->preloadIdle = radius - sourceLength;
    }
    if (offset - 1 + radius > sourceLength) {
      plan->skipLeadMid = sourceLength - radius > 0 ? sourceLength - radius : 0;
      plan->skipMid = Smaller(sourceLength, offset - 1) - plan->skipLeadMid;
      plan->skipIdle = (offset - 1) - plan->skipMid - plan->skipLeadMid;
    } else {
      plan->skipLeadMid = offset - 1;
    }
  } else {
    plan->preload = offset + radius - 1;
    if (plan->preload > sourceLength) {
      plan->preload = sourceLength;
      plan->preloadIdle = offset + radius - 1 - sourceLength;
    } else if (plan->preload < 0) {
      plan->preload = 0;
    }
  }
  // Elements the lead and the mid tap have still to read.
  int32_t leadUnread = sourceLength - plan->skipLeadMid - plan->preload;
  int32_t midUnread = sourceLength - plan->skipMid - plan->skipLeadMid;

  if (offset <= 0 && leadUnread >= 1) {
    int32_t run = 1 - offset;
    if (run >= leadUnread) {
      run = leadUnread;
      leadUnread = 0;
    } else {
      leadUnread -= run;
    }
    run = Smaller(run, outputs);
    plan->outLead = run;
    outputsLeft = outputs - run;
    stepsBeforeTrail -= run;
  }
  if (outputsLeft == 0) {
    return;
  }
  if (leadUnread > 0) {
    int32_t run = offset > 1 ? radius - (offset - 1) : radius;
    run = Smaller(Smaller(run, leadUnread),
                  Smaller(outputsLeft, stepsBeforeTrail));
    if (run > 0) {
      plan->outLeadMid = run;
      midUnread -= run;
      outputsLeft -= run;
      stepsBeforeTrail -= run;
    }
  } else if (offset <= 0 && stepsBeforeTrail > radius) {
    const int32_t run = Smaller(stepsBeforeTrail - radius, outputsLeft);
    plan->outIdleBefore = run;
    outputsLeft -= run;
    stepsBeforeTrail -= run;
  }
  if (outputsLeft == 0) {
    return;
  }
  if (stepsBeforeTrail > 0) {
    const int32_t run = Smaller(Smaller(stepsBeforeTrail, radius),
                                Smaller(midUnread, outputsLeft));
    plan->outMiddle = run;
    midUnread -= run;
    outputsLeft -= run;
    stepsBeforeTrail -= run;
  }
  if (outputsLeft == 0) {
    return;
  }
  if (stepsBeforeTrail > 0) {
    const int32_t run = Smaller(stepsBeforeTrail, outputsLeft);
    plan->outIdleAfter = run;
    outputsLeft -= run;
  }
  if (outputsLeft == 0) {
    return;
  }
  if (midUnread > 0) {
    const int32_t run = Smaller(
        Smaller(MidTrailLength(radius, endOffset), midUnread), outputsLeft);
    plan->outMidTrail = run;
    outputsLeft -= run;
  }
  if (outputsLeft == 0) {
    return;
  }
  plan->outTrail = outputsLeft;
}

void PlanBlurSpan(int32_t sourceStart, int32_t sourceEnd,
                  int32_t destinationStart, int32_t destinationEnd,
                  int32_t radius, BlurSpanPlan* plan) {
  const int32_t n = destinationEnd - destinationStart;
  if (n <= 0) {
    return;
  }
  const int32_t m = sourceEnd - sourceStart;
  const int32_t o = destinationStart - sourceStart;
  const int32_t e = destinationEnd - sourceEnd;
  *plan = BlurSpanPlan{};
  // Compared unsigned, so that a negative source length plans narrow.
  plan->wide = static_cast<uint32_t>(2 * radius) >= static_cast<uint32_t>(m);
  if (plan->wide) {
    PlanWide(n, m, o, e, radius, plan);
  } else {
    PlanNarrow(n, o, e, radius, plan);
  }
}
