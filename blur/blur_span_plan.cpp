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

// A wide source (at most 2r long) never holds the lead and the trail tap at
// once, so the walk may pass through steps with no tap inside at all.
static void PlanWide(int32_t n, int32_t m, int32_t o, int32_t e, int32_t r,
                     BlurSpanPlan* plan) {
  int32_t rem = n;        // output steps not yet given to a run
  int32_t q = r - o + 1;  // steps until the trail reaches element 0
  if (o > 0) {
    plan->preload = r;
    if (r > m) {
      plan->preload = m;
      plan->preloadIdle = r - m;
    }
    if (o - 1 + r > m) {
      plan->skipLeadMid = m - r > 0 ? m - r : 0;
      plan->skipMid = Smaller(m, o - 1) - plan->skipLeadMid;
      plan->skipIdle = (o - 1) - plan->skipMid - plan->skipLeadMid;
    } else {
      plan->skipLeadMid = o - 1;
    }
  } else {
    plan->preload = o + r - 1;
    if (plan->preload > m) {
      plan->preload = m;
      plan->preloadIdle = o + r - 1 - m;
    } else if (plan->preload < 0) {
      plan->preload = 0;
    }
  }
  int32_t leadLeft = m - plan->skipLeadMid - plan->preload;  // A
  int32_t midLeft = m - plan->skipMid - plan->skipLeadMid;   // B

  if (o <= 0 && leadLeft >= 1) {
    int32_t t = 1 - o;
    if (t >= leadLeft) {
      t = leadLeft;
      leadLeft = 0;
    } else {
      leadLeft -= t;
    }
    t = Smaller(t, n);
    plan->outLead = t;
    rem = n - t;
    q -= t;
  }
  if (rem == 0) {
    return;
  }
  if (leadLeft > 0) {
    int32_t t = o > 1 ? r - (o - 1) : r;
    t = Smaller(Smaller(t, leadLeft), Smaller(rem, q));
    if (t > 0) {
      plan->outLeadMid = t;
      midLeft -= t;
      rem -= t;
      q -= t;
    }
  } else if (o <= 0 && q > r) {
    const int32_t t = Smaller(q - r, rem);
    plan->outIdleBefore = t;
    rem -= t;
    q -= t;
  }
  if (rem == 0) {
    return;
  }
  if (q > 0) {
    const int32_t t = Smaller(Smaller(q, r), Smaller(midLeft, rem));
    plan->outMiddle = t;
    midLeft -= t;
    rem -= t;
    q -= t;
  }
  if (rem == 0) {
    return;
  }
  if (q > 0) {
    const int32_t t = Smaller(q, rem);
    plan->outIdleAfter = t;
    rem -= t;
  }
  if (rem == 0) {
    return;
  }
  if (midLeft > 0) {
    const int32_t t = Smaller(Smaller(MidTrailLength(r, e), midLeft), rem);
    plan->outMidTrail = t;
    rem -= t;
  }
  if (rem == 0) {
    return;
  }
  plan->outTrail = rem;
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
