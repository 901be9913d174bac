#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/bevel_job.h"

#if defined(__SSE2__)

#include <emmintrin.h>

HostError ZeroBytesStreaming(void* memory, size_t size) {
  uint8_t* bytes = static_cast<uint8_t*>(memory);
  // Up to the first 16-byte boundary one byte at a time, then 64 bytes (a
  // cache line) per step, then the last 0 to 63 bytes.
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(bytes) & 15)) & 15;
  size_t i = head < size ? head : size;
  std::memset(bytes, 0, i);
  const __m128i zero = _mm_setzero_si128();
  for (; size - i >= 64; i += 64) {
    __m128i* line = reinterpret_cast<__m128i*>(bytes + i);
    _mm_stream_si128(line, zero);
    _mm_stream_si128(line + 1, zero);
    _mm_stream_si128(line + 2, zero);
    _mm_stream_si128(line + 3, zero);
  }
  // The streamed lines are ordered before every store that follows.
  _mm_sfence();
  std::memset(bytes + i, 0, size - i);
  return kHostOk;
}

#else  // no SSE2: no streaming stores

HostError ZeroBytesStreaming(void* memory, size_t size) {
  std::memset(memory, 0, size);
  return kHostOk;
}

#endif

HostError ZeroJobBuffer(void* memory, size_t size) {
  if (size < kStreamedZeroBytes) {
    std::memset(memory, 0, size);
    return kHostOk;
  }
  return ZeroBytesStreaming(memory, size);
}
