// The passes' divisions in lanes and the 16-bit height store, one body for
// every width (blur_quotients_body.h), here in 128-bit lanes, against the
// built-in division and LimitHeight.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "blur/height_limit.h"
#include "blur/reciprocal_divisor.h"

#if defined(__SSE2__)

#include "blur/blur_lanes_128.h"
#include "blur/blur_quotients_body.h"

namespace {

using L = Lanes128;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// q d of four lanes with q d below 2^32: lanes 0 and 2, then 1 and 3, back
// into order.
__m128i TimesDivisor(__m128i q, __m128i d) {
  const __m128i even = _mm_mul_epu32(q, d);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(q, 32), d);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08),
                            _mm_shuffle_epi32(odd, 0x08));
}

// The lanes of *bad that are set, counted, and *bad cleared.
int64_t TakeBadLanes(__m128i* bad) {
  alignas(16) int32_t flags[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(flags), *bad);
  *bad = _mm_setzero_si128();
  int64_t count = 0;
  for (const int32_t flag : flags) {
    count += flag != 0;
  }
  return count;
}

// Dividends first, first + 1, ... through last (within 0 to 65280 d), four
// at a time, checked against the definition of the truncated quotient,
// q d <= n < (q + 1) d, in the lanes themselves so that billions stay cheap.
// Returns the number of lanes that fail it.
int64_t LaneMismatchesOver(int32_t divisor, int32_t first, int32_t last) {
  const ReciprocalLanes<L> lanes =
      ReciprocalLanesOf<L>(PrepareReciprocalDivisor(divisor));
  const __m128i d = _mm_set1_epi32(divisor);
  const __m128i largestRemainder = _mm_set1_epi32(divisor - 1);
  const __m128i largestQuotient = _mm_set1_epi32(65280);
  const __m128i zero = _mm_setzero_si128();
  __m128i n = _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0));
  __m128i bad = zero;
  int64_t mismatches = 0;
  const int64_t total = (int64_t{last} - first + 4) / 4;
  for (int64_t i = 0; i < total; ++i) {
    const __m128i q = DivideLanesByReciprocal<L>(lanes, n);
    // q d exact in 32 bits once q <= 65280 is checked too.
    const __m128i remainder = _mm_sub_epi32(n, TimesDivisor(q, d));
    bad = _mm_or_si128(bad, _mm_cmpgt_epi32(q, largestQuotient));
    bad = _mm_or_si128(bad, _mm_cmpgt_epi32(zero, remainder));
    bad = _mm_or_si128(bad, _mm_cmpgt_epi32(remainder, largestRemainder));
    n = _mm_add_epi32(n, _mm_set1_epi32(4));
    if ((i & 0xFFFF) == 0xFFFF || i + 1 == total) {
      mismatches += TakeBadLanes(&bad);
    }
  }
  return mismatches;
}

// Every dividend a pass can produce: a column pass divides S2 of 0 to
// 65280 r^2, a row pass 256 times a tent of 0 to 255 r^2, which lies in the
// same range. So the lanes are checked over all of it, for every radius.
TEST(ReciprocalLanes, DivideEveryDividendOfEveryPassExactly) {
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    EXPECT_EQ(LaneMismatchesOver(d, 0, 65280 * d), 0) << "d " << d;
  }
}

// The row pass's quotient floor(256 n / d) over every tent sum n of 0 to
// 255 d a row pass can divide, for every radius: through the reciprocal with
// the folded shift, and, for the small divisors, in single precision.
// Checked against the definition, 256 n - q d in 0..d - 1.
TEST(ReciprocalLanes, DivideEveryTentSumOfEveryRowPassExactly) {
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    const TentLanes<L> tent = TentLanesOf<L>(PrepareReciprocalDivisor(d));
    const SmallTentLanes<L> small = SmallTentLanesOf<L>(d);
    const bool smallHolds = d <= kMaxSmallTentDivisor;
    int64_t mismatches = 0;
    for (int32_t first = 0; first <= 255 * d; first += 4) {
      alignas(16) int32_t n[4];
      for (int32_t lane = 0; lane < 4; ++lane) {
        n[lane] = first + lane <= 255 * d ? first + lane : 255 * d;
      }
      const __m128i sums = _mm_load_si128(reinterpret_cast<const __m128i*>(n));
      alignas(16) int32_t q[4];
      alignas(16) int32_t qSmall[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q),
                      DivideTentLanes<L>(tent, sums));
      _mm_store_si128(reinterpret_cast<__m128i*>(qSmall),
                      DivideSmallTentLanes<L>(small, sums));
      for (int32_t lane = 0; lane < 4; ++lane) {
        const int64_t remainder = 256 * int64_t{n[lane]} - int64_t{q[lane]} * d;
        mismatches += remainder < 0 || remainder >= d;
        if (smallHolds) {
          mismatches += qSmall[lane] != q[lane];
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "d " << d;
  }
}

// The column pass's heights from the high halves of the products over every
// dividend of 0 to 65535 d, eight at a time (0 to 3 low, 4 to 7 high), against
// the definition with the height limit: q d <= N < (q + 1) d, or q = 65280
// and N >= 65280 d. Returns the number of lanes that fail it.
int64_t OrderedHighMismatches(int32_t divisor) {
  const HighProductLanes<L> lanes = HighProductLanesOf<L>(divisor);
  const __m128i d = _mm_set1_epi32(divisor);
  const __m128i largestRemainder = _mm_set1_epi32(divisor - 1);
  const __m128i limit = _mm_set1_epi32(kMaxHeight);
  const __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_set_epi32(3, 2, 1, 0);
  __m128i high = _mm_set_epi32(7, 6, 5, 4);
  __m128i bad = zero;
  int64_t mismatches = 0;
  const int64_t last = int64_t{65535} * divisor;
  for (int64_t first = 0; first <= last; first += 8) {
    const __m128i heights =
        lanes.k == 0
            ? OrderedHighQuotients<L, false>(lanes.multiplier, low, high)
            : OrderedHighQuotients<L, true>(lanes.multiplier, low, high);
    const auto check = [&](__m128i n, __m128i q) {
      const __m128i remainder = _mm_sub_epi32(n, TimesDivisor(q, d));
      const __m128i limited = _mm_cmpeq_epi32(q, limit);
      bad = _mm_or_si128(bad, _mm_cmpgt_epi32(q, limit));
      bad = _mm_or_si128(bad, _mm_cmpgt_epi32(zero, remainder));
      bad = _mm_or_si128(
          bad, _mm_andnot_si128(limited,
                                _mm_cmpgt_epi32(remainder, largestRemainder)));
    };
    check(low, _mm_unpacklo_epi16(heights, zero));
    check(high, _mm_unpackhi_epi16(heights, zero));
    low = _mm_add_epi32(low, _mm_set1_epi32(8));
    high = _mm_add_epi32(high, _mm_set1_epi32(8));
    if ((first & 0x7FFFF) == 0 || first + 8 > last) {
      mismatches += TakeBadLanes(&bad);
    }
  }
  return mismatches;
}

// Every radius's r^2, both sides of the step of k at 256, and the largest
// divisor the products hold for.
TEST(ReciprocalLanes, HighProductsGiveEveryColumnHeightExactly) {
  std::vector<int32_t> divisors = {255, 256, 257, kMaxHighProductDivisor};
  for (int32_t r = 2; r <= 50; ++r) {
    divisors.push_back(r * r);
  }
  for (const int32_t d : divisors) {
    EXPECT_EQ(OrderedHighMismatches(d), 0) << "d " << d;
  }
}

// The row pass's floor(256 n / d) from the high halves, for every tent sum
// of 0 to 255 d, outputs 0, 2, 4, 6 and 1, 3, 5, 7 coming out in order: for
// k = 8 the sums go in as they are, for k = 0 moved up by 8 bits.
TEST(ReciprocalLanes, HighProductsGiveEveryRowHeightExactly) {
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    const HighProductLanes<L> lanes = HighProductLanesOf<L>(d);
    const int32_t up = lanes.k == 0 ? 8 : 0;
    int64_t mismatches = 0;
    for (int32_t first = 0; first <= 255 * d; first += 8) {
      alignas(16) int32_t n[8];
      for (int32_t lane = 0; lane < 8; ++lane) {
        n[lane] = first + lane <= 255 * d ? first + lane : 255 * d;
      }
      const __m128i even = _mm_set_epi32(n[6], n[4], n[2], n[0]);
      const __m128i odd = _mm_set_epi32(n[7], n[5], n[3], n[1]);
      alignas(16) uint16_t q[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(q),
                      InterleavedHighQuotients<L>(lanes.multiplier,
                                                  _mm_slli_epi32(even, up),
                                                  _mm_slli_epi32(odd, up)));
      for (int32_t lane = 0; lane < 8; ++lane) {
        mismatches += q[lane] != (256 * int64_t{n[lane]}) / d;
      }
    }
    EXPECT_EQ(mismatches, 0) << "d " << d;
  }
}

// The same quotients as the scalar division, lane by lane, at the top of the
// non-negative range and on a random sample of it.
TEST(ReciprocalLanes, AgreeWithTheScalarDivisionAcrossTheRange) {
  std::mt19937 random(7201);
  std::uniform_int_distribution<int32_t> any(0, kMax);
  for (int32_t r = 2; r <= 50; ++r) {
    const int32_t d = r * r;
    const ReciprocalDivisor scalar = PrepareReciprocalDivisor(d);
    const ReciprocalLanes<L> lanes = ReciprocalLanesOf<L>(scalar);
    int64_t mismatches = 0;
    for (int32_t i = 0; i < 20000; ++i) {
      alignas(16) int32_t n[4] = {any(random), any(random), kMax - i, i};
      alignas(16) int32_t q[4];
      _mm_store_si128(
          reinterpret_cast<__m128i*>(q),
          DivideLanesByReciprocal<L>(
              lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(n))));
      for (int32_t lane = 0; lane < 4; ++lane) {
        mismatches += q[lane] != DivideByReciprocal(scalar, n[lane]);
        mismatches += q[lane] != n[lane] / d;
      }
    }
    EXPECT_EQ(mismatches, 0) << "d " << d;
  }
}

TEST(ReciprocalLanes, LimitHeightsAsTheScalarStoreDoes) {
  const int32_t values[] = {0,     1,     255,     32767,    32768,
                            32769, 65279, 65280,   65281,    65535,
                            65536, 70000, 1000000, kMax - 1, kMax};
  for (const int32_t low : values) {
    for (const int32_t high : values) {
      alignas(16) int32_t in[8] = {low, high, low, high, high, low, 7, high};
      alignas(16) uint16_t out[8];
      _mm_store_si128(
          reinterpret_cast<__m128i*>(out),
          LimitHeightLanes<L>(
              _mm_load_si128(reinterpret_cast<const __m128i*>(in)),
              _mm_load_si128(reinterpret_cast<const __m128i*>(in + 4))));
      for (int32_t lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(out[lane], LimitHeight(in[lane])) << "value " << in[lane];
      }
    }
  }
}

}  // namespace

#else

TEST(ReciprocalLanes, NeedSse2) { GTEST_SKIP() << "built without SSE2"; }

#endif
