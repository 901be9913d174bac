// The store shared by the row and column passes: a quotient becomes a 16-bit
// height, at most 256 x 255.
#pragma once

#include <cstdint>

constexpr int32_t kMaxHeight = 65280;  // 0xff00, full alpha in 8.8

// A valid plan never yields more than kMaxHeight or less than 0; the limit
// only guards the 16-bit store.
inline uint16_t LimitHeight(int32_t quotient) {
  return static_cast<uint16_t>(quotient < kMaxHeight ? quotient : kMaxHeight);
}
