// Division of a signed 32-bit value by a divisor fixed for a whole pass, done
// with one multiplication and shifts (signed division by an invariant divisor
// after Granlund and Montgomery). The quotient truncates toward zero, exactly
// as the built-in division does, for every signed 32-bit dividend.
#pragma once

#include <cstdint>

struct ReciprocalDivisor {
  int32_t multiplier;  // m, floor(2^(31+l) / |d|) + 1 - 2^32; -2^31..0
  int32_t shift;       // s = l - 1, l the bits of |d| - 1 (at least 1); 0..31
  int32_t sign;        // g: 0 when d >= 0, -1 when d < 0
};

// Prepares the reciprocal of divisor, which must not be 0.
ReciprocalDivisor PrepareReciprocalDivisor(int32_t divisor);

// The lanes' quotients by d = r^2 (blur_quotients_body.h) from the high
// halves of 64-bit products: M = ceil(2^(32 + k) / d), k = 0 for d <= 256
// and 8 above, for a divisor of 2 to 4096.
struct SquareDivisor {
  int32_t multiplier;  // M's bits, below 2^32
  int32_t k;           // 0 or 8
};
SquareDivisor PrepareSquareDivisor(int32_t divisor);

// The row pass's single-precision quotient by a small d = r^2: fl(256 / d)
// and fl(1 / (2d)).
struct SmallTentDivisor {
  float scale;
  float half;
};
SmallTentDivisor PrepareSmallTentDivisor(int32_t divisor);

// dividend / d, truncated toward zero, for the d the reciprocal was prepared
// for. The sums wrap modulo 2^32 as the method requires, so they are taken
// unsigned; the right shifts of negative values are arithmetic.
inline int32_t DivideByReciprocal(const ReciprocalDivisor& reciprocal,
                                  int32_t dividend) {
  const int64_t product = static_cast<int64_t>(reciprocal.multiplier) *
                          static_cast<int64_t>(dividend);
  const uint32_t high = static_cast<uint32_t>(product >> 32);
  int32_t t = static_cast<int32_t>(high + static_cast<uint32_t>(dividend)) >>
              reciprocal.shift;
  // Plus one for a negative dividend.
  t = static_cast<int32_t>(static_cast<uint32_t>(t) -
                           static_cast<uint32_t>(dividend >> 31));
  return static_cast<int32_t>(static_cast<uint32_t>(t ^ reciprocal.sign) -
                              static_cast<uint32_t>(reciprocal.sign));
}
