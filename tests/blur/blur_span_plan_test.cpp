/*
 * Tests PlanBlurSpan in two ways: against counts worked out beforehand, and by running a plan's
 * counts as a tent filter whose outputs must equal the direct weighted sums. Here o is the
 * destination's start minus the source's, and e the same for the ends. PlanCounts turns each
 * filled BlurSpanPlan into Counts, which the table tests compare whole. The grid tests go through
 * CheckAllOffsets, which makes a random line and its tents, to CheckPlan, which checks the counts
 * before it runs them.
 */
#include "blur/blur_span_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/blur/tent_reference.h"

namespace {

// Counts in execution order, for comparing and printing plans.
struct Counts {
  // The order matters: CountsOf and the expected rows in EdgeCases fill these fields by position,
  // and swapping two of them would still compile.
  int32_t preload, preloadIdle, skipLeadMid, skipMid, skipIdle, outLead,
      outLeadMid, outIdleBefore, outMiddle, outIdleAfter, outMidTrail, outTrail;
  bool wide;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(const BlurSpanPlan& plan) {
  return Counts{plan.preload,      plan.preloadIdle,   plan.skipLeadMid,
                plan.skipMid,      plan.skipIdle,      plan.outLead,
                plan.outLeadMid,   plan.outIdleBefore, plan.outMiddle,
                plan.outIdleAfter, plan.outMidTrail,   plan.outTrail,
                plan.wide};
}

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{preload " << c.preload << ", preloadIdle " << c.preloadIdle
             << ", skipLeadMid " << c.skipLeadMid << ", skipMid " << c.skipMid
             << ", skipIdle " << c.skipIdle << ", outLead " << c.outLead
             << ", outLeadMid " << c.outLeadMid << ", outIdleBefore "
             << c.outIdleBefore << ", outMiddle " << c.outMiddle
             << ", outIdleAfter " << c.outIdleAfter << ", outMidTrail "
             << c.outMidTrail << ", outTrail " << c.outTrail << ", wide "
             << c.wide << "}";
}

// Needs a destination of at least one element: for an empty one PlanBlurSpan writes nothing, and
// the counts would be the fill bytes.
Counts PlanCounts(int32_t sourceStart, int32_t sourceEnd,
                  int32_t destinationStart, int32_t destinationEnd,
                  int32_t radius) {
  BlurSpanPlan plan;
  std::memset(&plan, 0x5A, sizeof plan);  // every field must be written
  PlanBlurSpan(sourceStart, sourceEnd, destinationStart, destinationEnd, radius,
               &plan);
  return CountsOf(plan);
}

// The identical-spans table: a line of n elements, o = e = 0.
Counts IdenticalSpans(int32_t n, int32_t r) {
  // In each branch the output runs add up to n. With r 3 and n 98 that is 1 + 3 + 92 + 2.
  Counts c{};
  c.preload = r - 1;
  c.outLead = 1;
  if (2 * r < n) {
    c.outLeadMid = r;
    c.outMiddle = n - 2 * r;
    c.outMidTrail = r - 1;
  } else if (n == 2 * r) {
    c.wide = true;
    c.outLeadMid = r;
    c.outMidTrail = r - 1;
  } else if (r < n) {
    // The lead tap runs out before the trail tap starts, and outMiddle counts the steps between,
    // with the mid tap alone. For r 4 and n 6 the outputs are 1 + 2 + 2 + 1.
    c.wide = true;
    c.outLeadMid = n - r;
    c.outMiddle = 2 * r - n;
    c.outMidTrail = n - r - 1;
  } else if (n == r) {
    c.wide = true;
    c.outMiddle = r - 1;
  } else {
    // The whole line is taken before the first output. For r 50 and n 10 that is 10 preloads, 39
    // idle steps and one idle output: 50 steps, after which element 0 has its full weight r.
    c.wide = true;
    c.preload = n;
    c.preloadIdle = r - 1 - n;
    c.outLead = 0;
    c.outIdleBefore = 1;
    c.outMiddle = n - 1;
  }
  return c;
}

TEST(PlanBlurSpan, IdenticalSpansFollowTheTable) {
  for (int32_t r = 2; r <= 50; ++r) {
    for (int32_t n = 1; n <= 3 * r + 2; ++n) {
      // The spans' place on the axis does not matter, only their lengths.
      EXPECT_EQ(PlanCounts(0, n, 0, n, r), IdenticalSpans(n, r))
          << "r " << r << ", n " << n;
      EXPECT_EQ(PlanCounts(-7, n - 7, -7, n - 7, r), IdenticalSpans(n, r))
          << "r " << r << ", n " << n << " at -7";
    }
  }
}

struct PlanCase {
  const char* name;
  int32_t radius, sourceStart, sourceEnd, destinationStart, destinationEnd;
  Counts expected;
};

// The case with o -2 needs no preload: its first output reaches only element 0, with weight 1, so
// a single lead step is enough.
TEST(PlanBlurSpan, EdgeCases) {
  // Counts: preload, preloadIdle, skipLeadMid, skipMid, skipIdle, outLead,
  // outLeadMid, outIdleBefore, outMiddle, outIdleAfter, outMidTrail,
  // outTrail, wide.
  const PlanCase cases[] = {
      {"r 3, 98 elements",
       3,
       0,
       98,
       0,
       98,
       {2, 0, 0, 0, 0, 1, 3, 0, 92, 0, 2, 0, false}},
      {"r 50, 10 elements",
       50,
       0,
       10,
       0,
       10,
       {10, 39, 0, 0, 0, 0, 0, 1, 9, 0, 0, 0, true}},
      {"r 2, 1 element",
       2,
       0,
       1,
       0,
       1,
       {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, true}},
      {"r 3, o -2, e 2",
       3,
       0,
       10,
       -2,
       12,
       {0, 0, 0, 0, 0, 3, 3, 0, 4, 0, 3, 1, false}},
      {"n = 2r is wide with the narrow counts",
       4,
       0,
       8,
       0,
       8,
       {3, 0, 0, 0, 0, 1, 4, 0, 0, 0, 3, 0, true}},
  };
  for (const PlanCase& c : cases) {
    EXPECT_EQ(PlanCounts(c.sourceStart, c.sourceEnd, c.destinationStart,
                         c.destinationEnd, c.radius),
              c.expected)
        << c.name;
  }
}

TEST(PlanBlurSpan, EmptyDestinationLeavesTheRecordAlone) {
  const int32_t spans[][2] = {{5, 5}, {5, 4}, {0, -3}, {-2, -2}};
  for (const auto& span : spans) {
    BlurSpanPlan plan;
    std::memset(&plan, 0x3C, sizeof plan);
    BlurSpanPlan before;
    std::memcpy(&before, &plan, sizeof plan);
    PlanBlurSpan(0, 10, span[0], span[1], 3, &plan);
    EXPECT_EQ(std::memcmp(&plan, &before, sizeof plan), 0)
        << "destination " << span[0] << ".." << span[1];
  }
}

// Executes a plan on a line as the runs are defined, one step at a time with
// the three tap indices, and reports what went wrong, or "" when every
// output is the direct tent and the plan keeps its invariants.
std::string CheckPlan(const std::vector<int32_t>& line, const int64_t* tents,
                      int32_t o, int32_t e, int32_t r) {
  const int32_t m = static_cast<int32_t>(line.size());
  const int32_t n = m + e - o;
  const Counts c = PlanCounts(100, 100 + m, 100 + o, 100 + m + e, r);
  std::ostringstream problem;
  const int32_t all[] = {c.preload,      c.preloadIdle,   c.skipLeadMid,
                         c.skipMid,      c.skipIdle,      c.outLead,
                         c.outLeadMid,   c.outIdleBefore, c.outMiddle,
                         c.outIdleAfter, c.outMidTrail,   c.outTrail};
  // The intervals the record's field comments give, in execution order.
  const int32_t most[] = {r, r - 1, r - 1, r - 1, r - 1, r,
                          r, r - 1, n,     r - 1, r,     r - 1};
  for (int i = 0; i < 12; ++i) {
    if (all[i] < 0 || all[i] > most[i]) {
      problem << "count " << i << " is " << all[i] << "; ";
    }
  }
  const int32_t outputs = c.outLead + c.outLeadMid + c.outIdleBefore +
                          c.outMiddle + c.outIdleAfter + c.outMidTrail +
                          c.outTrail;
  if (outputs != n) {
    problem << "outputs add up to " << outputs << ", not " << n << "; ";
  }
  // The source's length decides this, not the destination's: with r 3, m 6 is wide and m 7 is not,
  // whatever n is.
  if (c.wide != (2 * r >= m)) {
    problem << "wide is " << c.wide << "; ";
  }
  if (!c.wide && (c.preloadIdle != 0 || c.skipMid != 0 || c.skipIdle != 0 ||
                  c.outIdleBefore != 0 || c.outIdleAfter != 0)) {
    problem << "a narrow plan has an idle or mid-only count; ";
  }
  // Bad counts stop here. With no count negative and the outputs adding up to n, the run below
  // cannot index past the n tents.
  if (!problem.str().empty()) {
    problem << c;
    return problem.str();
  }

  int32_t lead = 0, mid = 0, trail = 0, written = 0;
  // s1 is the slope and s2 the tent. When lead takes an element x, s2 starts to climb by x a step
  // and reaches r x after r steps; mid takes 2x off the slope, and s2 falls back to 0 in r more;
  // trail adds x and ends the element's effect. With r 2 and one element, s2 goes x, then 2x,
  // which is r x.
  int64_t s1 = 0, s2 = 0;
  bool outside = false;
  // A tap outside the source yields 0 and stays put, so the run can finish without reading past
  // the line.
  const auto take = [&](int32_t* tap) {
    if (*tap < 0 || *tap >= m) {
      outside = true;
      return int32_t{0};
    }
    return line[(*tap)++];
  };
  const auto run = [&](int32_t count, bool useLead, bool useMid, bool useTrail,
                       bool output) {
    for (int32_t step = 0; step < count; ++step) {
      if (useLead) s1 += take(&lead);
      if (useMid) s1 -= 2 * take(&mid);
      if (useTrail) s1 += take(&trail);
      s2 += s1;
      if (output) {
        // Only the first mismatch is told, because s2 carries its error on into later outputs.
        if (s2 != tents[written] && problem.str().empty()) {
          problem << "output " << written << " is " << s2 << ", tent "
                  << tents[written] << "; ";
        }
        ++written;
      }
    }
  };
  run(c.preload, true, false, false, false);
  run(c.preloadIdle, false, false, false, false);
  run(c.skipLeadMid, true, true, false, false);
  run(c.skipMid, false, true, false, false);
  run(c.skipIdle, false, false, false, false);
  run(c.outLead, true, false, false, true);
  run(c.outLeadMid, true, true, false, true);
  run(c.outIdleBefore, false, false, false, true);
  // In a wide plan no step needs both lead and trail: trail starts 2r steps after lead, and lead
  // is done after m steps, which is at most 2r.
  run(c.outMiddle, !c.wide, true, !c.wide, true);
  run(c.outIdleAfter, false, false, false, true);
  run(c.outMidTrail, false, true, true, true);
  run(c.outTrail, false, false, true, true);
  if (outside) {
    problem << "a tap read outside the source; ";
  }
  if (!problem.str().empty()) {
    problem << c;
  }
  return problem.str();
}

// Every allowed pair of spans over each source length: o from -(r-1) to r,
// e from -(r-1) to r-1.
void CheckAllOffsets(int32_t r, int32_t m, std::mt19937* random) {
  // No zeros, so an element missed or taken twice changes the sums.
  std::uniform_int_distribution<int32_t> byte(1, 255);
  std::vector<int32_t> line(static_cast<size_t>(m));
  for (int32_t& x : line) {
    x = byte(*random);
  }
  const auto element = [&line](int32_t i) { return line[i]; };
  // Tents at every centre a destination may ask for, from -(r-1) on.
  std::vector<int64_t> centred;
  for (int32_t p = -(r - 1); p <= m + r - 2; ++p) {
    centred.push_back(TentSum(element, m, r, p));
  }
  int32_t failures = 0;
  for (int32_t o = -(r - 1); o <= r; ++o) {
    for (int32_t e = -(r - 1); e <= r - 1; ++e) {
      if (m + e - o <= 0) {
        continue;
      }
      // Entry o + r - 1 is the tent centred on o, where the plan's first output lies. With r 3 and
      // o -2 that is entry 0.
      const std::string problem =
          CheckPlan(line, centred.data() + (o + r - 1), o, e, r);
      if (!problem.empty() && ++failures <= 3) {
        ADD_FAILURE() << "r " << r << ", M " << m << ", o " << o << ", e " << e
                      << ": " << problem;
      }
    }
  }
}

TEST(PlanBlurSpan, SmallRadiiKeepTheInvariantsOnTheWholeGrid) {
  std::mt19937 random(1201);
  for (int32_t r = 2; r <= 10; ++r) {
    for (int32_t m = 1; m <= 4 * r + 3; ++m) {
      CheckAllOffsets(r, m, &random);
    }
  }
}

TEST(PlanBlurSpan, LargeRadiiKeepTheInvariantsAroundTheBoundaries) {
  std::mt19937 random(1202);
  // Radius 50 alone has 100 by 99 offset pairs for a length, so the lengths are picked around r
  // and 2r, where the plan changes shape.
  for (int32_t r : {17, 31, 49, 50}) {
    for (int32_t m : {1, 2, r - 2, r - 1, r, r + 1, r + 2, 2 * r - 2, 2 * r - 1,
                      2 * r, 2 * r + 1, 2 * r + 2, 3 * r}) {
      CheckAllOffsets(r, m, &random);
    }
  }
}

}  // namespace
