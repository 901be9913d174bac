// The few plain types that every part of the effect shares: the host's
// fixed-point number, its result code, its pixel and its rectangle. The
// kernels use these and nothing else of the host.
#pragma once

#include <cstdint>

extern "C" {

// Signed 16.16 fixed point: 65536 is 1.0.
typedef int32_t Fixed;

// Result of every command and step: 0 success, 4 out of memory; codes from
// the host's services pass through unchanged.
typedef int32_t HostError;

enum : HostError {
  kHostOk = 0,
  kHostOutOfMemory = 4,
};

// One pixel, in memory order alpha, red, green, blue.
struct Pixel8 {
  uint8_t alpha;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Edges in the order top, left, bottom, right; bottom and right exclusive.
struct Rect16 {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

}  // extern "C"

// Double to signed 32-bit, truncating toward zero. A value outside the 32-bit
// range (or NaN) gives INT32_MIN, the x86 conversion's own answer, without
// the undefined behaviour of a plain cast: only host-supplied numbers can get
// there, and the host is trusted, not believed.
inline int32_t TruncateToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}
