#include "blur/reciprocal_divisor.h"

#include <bit>
#include <cmath>

#include "host/host_types.h"

ReciprocalDivisor PrepareReciprocalDivisor(int32_t divisor) {
  // |d| taken unsigned, so that -2^31 has a magnitude too.
  const uint32_t magnitude = divisor < 0 ? 0u - static_cast<uint32_t>(divisor)
                                         : static_cast<uint32_t>(divisor);
  // For |d| >= 2 the smallest l with 2^l >= |d|.
  int32_t bits = static_cast<int32_t>(std::bit_width(magnitude - 1u));
  if (bits < 1) {
    bits = 1;
  }
  // The quotient lies in [2^31, 2^32) and its fraction, a multiple of 1/|d|,
  // stays clear of an integer by more than half a double ulp (2^-22) for
  // |d| < 2^22, far beyond the r^2 <= 2500 of the passes: the floor is exact.
  const double multiplier =
      std::floor(std::pow(2.0, 31 + bits) / static_cast<double>(magnitude)) +
      1.0 - std::pow(2.0, 32);
  ReciprocalDivisor reciprocal;
  reciprocal.multiplier = TruncateToInt32(multiplier);
  reciprocal.shift = bits - 1;
  reciprocal.sign = divisor < 0 ? -1 : 0;
  return reciprocal;
}

SquareDivisor PrepareSquareDivisor(int32_t divisor) {
  const int32_t k = divisor > 256 ? 8 : 0;
  const uint64_t scale = uint64_t{1} << (32 + k);
  const uint64_t d = static_cast<uint64_t>(divisor);
  return SquareDivisor{
      static_cast<int32_t>(static_cast<uint32_t>((scale + d - 1) / d)), k};
}

SmallTentDivisor PrepareSmallTentDivisor(int32_t divisor) {
  return SmallTentDivisor{static_cast<float>(256.0 / divisor),
                          static_cast<float>(0.5 / divisor)};
}
