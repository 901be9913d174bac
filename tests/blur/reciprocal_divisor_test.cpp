/*
 * Compares division by a prepared reciprocal with the built-in truncating division. The tests
 * prepare a ReciprocalDivisor for one divisor at a time and feed it dividends where a wrong
 * multiplier or shift would show: the ends of the int32_t range, the neighbours of multiples,
 * where the quotient steps, and random values. Mismatches are mostly counted in a loop and
 * asserted once per divisor.
 */
#include "blur/reciprocal_divisor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Mismatches against the built-in truncating division over [first, last],
// counted rather than asserted one by one so that long ranges stay cheap.
int64_t MismatchesOver(int32_t divisor, int64_t first, int64_t last) {
  const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(divisor);
  int64_t mismatches = 0;
  // The counter has 64 bits because last may be kMax, and a 32-bit one would overflow on stepping
  // past it.
  for (int64_t n = first; n <= last; ++n) {
    const int32_t dividend = static_cast<int32_t>(n);
    mismatches +=
        DivideByReciprocal(reciprocal, dividend) != dividend / divisor;
  }
  return mismatches;
}

TEST(ReciprocalDivisor, PreparesTheKnownMultipliersAndShifts) {
  // Read as unsigned, each multiplier lies just above 2^(32 + shift) / d and also above 2^31,
  // hence the minus signs. For 25 it is 2748779070, against 2^36 / 25 = 2748779069.44.
  const struct {
    int32_t divisor, multiplier, shift;
  } cases[] = {
      {4, -2147483647, 1}, {25, -1546188226, 4}, {2500, -776530087, 11}};
  for (const auto& c : cases) {
    const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(c.divisor);
    EXPECT_EQ(reciprocal.multiplier, c.multiplier) << "d " << c.divisor;
    EXPECT_EQ(reciprocal.shift, c.shift) << "d " << c.divisor;
    EXPECT_EQ(reciprocal.sign, 0) << "d " << c.divisor;
  }
}

TEST(ReciprocalDivisor, DividesSmallValuesByFourTowardZero) {
  const ReciprocalDivisor byFour = PrepareReciprocalDivisor(4);
  // Truncation, not a floor: -7 / 4 is -1 here, where a floor would give -2.
  const int32_t expected[15] = {-1, -1, -1, -1, 0, 0, 0, 0,
                                0,  0,  0,  1,  1, 1, 1};
  for (int32_t n = -7; n <= 7; ++n) {
    EXPECT_EQ(DivideByReciprocal(byFour, n), expected[n + 7]) << "n " << n;
  }
}

TEST(ReciprocalDivisor, MatchesDivisionAtTheEndsAndAroundZero) {
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    // Each stretch is longer than the largest d, 2500, so it crosses at least one step of the
    // quotient.
    EXPECT_EQ(MismatchesOver(d, kMin, int64_t{kMin} + 4096), 0) << "d " << d;
    EXPECT_EQ(MismatchesOver(d, int64_t{kMax} - 4096, kMax), 0) << "d " << d;
    EXPECT_EQ(MismatchesOver(d, -4096, 4096), 0) << "d " << d;
  }
}

TEST(ReciprocalDivisor, MatchesDivisionOverAllAPassCanReach) {
  for (int32_t d : {4, 25, 2500}) {
    EXPECT_EQ(MismatchesOver(d, 0, int64_t{65280} * d), 0) << "d " << d;
  }
}

TEST(ReciprocalDivisor, MatchesDivisionAroundMultiples) {
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(d);
    int64_t mismatches = 0;
    const auto around = [&](int64_t k) {
      // For d 4 and k 3 these are 11, 12 and 13, with quotients 2, 3 and 3.
      for (int64_t n = k * d - 1; n <= k * d + 1; ++n) {
        // The last k goes over the end: for d 4 it gives 2147483647 to 2147483649, and only the
        // first of them is an int32_t.
        if (n >= kMin && n <= kMax) {
          const int32_t dividend = static_cast<int32_t>(n);
          mismatches +=
              DivideByReciprocal(reciprocal, dividend) != dividend / d;
        }
      }
    };
    // Every multiple a pass can reach, their negatives, and those nearest
    // the ends of the range.
    for (int64_t k = -65281; k <= 65281; ++k) {
      around(k);
    }
    for (int64_t k = kMax / d - 2000; k <= kMax / d + 1; ++k) {
      around(k);
      around(-k);
    }
    EXPECT_EQ(mismatches, 0) << "d " << d;
  }
}

TEST(ReciprocalDivisor, MatchesDivisionOnARandomSample) {
  std::mt19937 random(3301);
  std::uniform_int_distribution<int32_t> any(kMin, kMax);
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(d);
    int64_t mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
      const int32_t n = any(random);
      mismatches += DivideByReciprocal(reciprocal, n) != n / d;
    }
    EXPECT_EQ(mismatches, 0) << "d " << d;
  }
}

TEST(ReciprocalDivisor, HandlesOtherDivisorsAndNegativeOnes) {
  std::mt19937 random(3302);
  std::uniform_int_distribution<int32_t> any(kMin, kMax);
  // There is no -1 here: kMin / -1 does not fit in int32_t, so the built-in division could not
  // serve as the reference.
  for (int32_t d : {1, 2, 3, 7, 1000, 65535, -2, -4, -25, -2500, -65535}) {
    const ReciprocalDivisor reciprocal = PrepareReciprocalDivisor(d);
    EXPECT_EQ(reciprocal.sign, d < 0 ? -1 : 0) << "d " << d;
    int64_t mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
      const int32_t n = any(random);
      mismatches += DivideByReciprocal(reciprocal, n) != n / d;
    }
    EXPECT_EQ(mismatches + MismatchesOver(d, kMin, int64_t{kMin} + 1000) +
                  MismatchesOver(d, int64_t{kMax} - 1000, kMax) +
                  MismatchesOver(d, -1000, 1000),
              0)
        << "d " << d;
  }
}

}  // namespace
