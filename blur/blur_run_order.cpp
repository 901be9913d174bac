/*
 * Measures a span plan's walk without touching pixels: each function passes counting callbacks to
 * the plan runners that the passes use, so its answers follow the same run order. Positions after
 * a number of steps become the column taps' offsets, and a whole walk can be counted or cut where
 * the source elements at hand run out.
 */
#include "blur/blur_run_order.h"

BlurSpanPosition BlurSpanPositionAfter(const BlurSpanPlan& plan,
                                       int32_t steps) {
  BlurSpanPosition position = {0, 0, 0, 0};
  RunBlurSpanPlanSteps(
      plan, 0, steps,
      [&position](auto kind, int32_t count) {
        using Kind = decltype(kind);
        // A run moves a tap only if that tap lies inside, so the counts drift apart; idle steps
        // use up the step budget but move nothing.
        position.lead += Kind::kLead ? count : 0;
        position.mid += Kind::kMid ? count : 0;
        position.trail += Kind::kTrail ? count : 0;
        position.out += Kind::kWrite ? count : 0;
      },
      [](int32_t) {});
  return position;
}

BlurColumnTaps BlurColumnTapsAfter(const BlurSpanPlan& plan, int32_t steps,
                                   int32_t intermediateRow,
                                   int32_t destinationRow,
                                   int32_t intermediatePitch,
                                   int32_t destinationPitch) {
  const BlurSpanPosition at = BlurSpanPositionAfter(plan, steps);
  const ptrdiff_t sourcePitch = intermediatePitch >> 1;
  const ptrdiff_t outPitch = destinationPitch >> 1;
  // With a byte pitch of 64, a lead count of 5 and a first row of 3, the lead offset is (5 - 3) *
  // 32 = 64 elements.
  return BlurColumnTaps{sourcePitch,
                        outPitch,
                        (at.lead - intermediateRow) * sourcePitch,
                        (at.mid - intermediateRow) * sourcePitch,
                        (at.trail - intermediateRow) * sourcePitch,
                        (at.out - destinationRow) * outPitch};
}

int32_t BlurSpanSteps(const BlurSpanPlan& plan) {
  int32_t steps = 0;
  RunBlurSpanPlan(
      plan, [&steps](auto, int32_t count) { steps += count; },
      [&steps](int32_t count) { steps += count; });
  return steps;
}

int32_t BlurSpanStepsWithin(const BlurSpanPlan& plan, int32_t available) {
  BlurSpanPosition position = {0, 0, 0, 0};
  int32_t steps = 0;
  // Once a run is cut, later ones must be ignored even if they would fit, since the result is an
  // unbroken count from step 0.
  bool stopped = false;
  const auto run = [&](bool lead, bool mid, bool trail, int32_t count) {
    if (stopped) {
      return;
    }
    int32_t part = count;
    const auto limit = [&part, available](bool inside, int32_t taken) {
      // With 10 available, 7 taken and a run of 5, part becomes 3 and the walk stops; a negative
      // `available` gives 0, not a step back.
      if (inside && available - taken < part) {
        part = available - taken > 0 ? available - taken : 0;
      }
    };
    limit(lead, position.lead);
    limit(mid, position.mid);
    limit(trail, position.trail);
    position.lead += lead ? part : 0;
    position.mid += mid ? part : 0;
    position.trail += trail ? part : 0;
    steps += part;
    stopped = part < count;
  };
  RunBlurSpanPlan(
      plan,
      [&run](auto kind, int32_t count) {
        using Kind = decltype(kind);
        // Runs that only write have no tap to limit them, so they count in full, as idle ones do.
        run(Kind::kLead, Kind::kMid, Kind::kTrail, count);
      },
      [&run](int32_t count) { run(false, false, false, count); });
  return steps;
}
