// The job's own two kernels sixteen pixels at a time in 128-bit lanes,
// included by layer_kernels_sse2.cpp and by layer_kernels_avx2.cpp, which is
// compiled for AVX2 and so gives the same steps in VEX encoding. Everything
// here has internal linkage: each including file keeps its own copy.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "render/layer_kernels.h"

// The job's own two kernels sixteen pixels at a time. A Pixel8 is four bytes
// in memory order alpha, red, green, blue, so as a little-endian 32-bit lane
// its alpha is the low byte.

// Row y of an image; rows are addressed from the first one, so a pointer
// is only formed for a row that exists (rowBytes may be negative).
static uint8_t* RowOf(const LayerImage* image, int32_t y) {
  return reinterpret_cast<uint8_t*>(image->pixels) +
         static_cast<ptrdiff_t>(image->rowBytes) * y;
}

static HostError ExtractAlphaRows(const LayerImage* image, int32_t firstRow,
                                  int32_t endRow, uint8_t* alphaMap) {
  const int32_t w = image->width;
  if (w <= 0 || image->height <= 0) {
    return kHostOk;
  }
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  for (int32_t y = firstRow; y < endRow; ++y) {
    const uint8_t* row = RowOf(image, y);
    uint8_t* alpha = alphaMap + static_cast<size_t>(y) * static_cast<size_t>(w);
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m128i* pixels = reinterpret_cast<const __m128i*>(row + 4 * x);
      // Alphas of 0..255 in 32-bit lanes pack through 16 bits unchanged.
      const __m128i first =
          _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(pixels), lowByte),
                          _mm_and_si128(_mm_loadu_si128(pixels + 1), lowByte));
      const __m128i second =
          _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(pixels + 2), lowByte),
                          _mm_and_si128(_mm_loadu_si128(pixels + 3), lowByte));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x),
                       _mm_packus_epi16(first, second));
    }
    const Pixel8* pixel = reinterpret_cast<const Pixel8*>(row);
    for (; x < w; ++x) {
      alpha[x] = pixel[x].alpha;
    }
  }
  return kHostOk;
}

template <bool kStream>
static inline void StorePixels(uint8_t* bytes, __m128i pixels) {
  if constexpr (kStream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(bytes), pixels);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), pixels);
  }
}

// Sixteen pixels of colour with their alphas from the plane, into 64 bytes
// of the row; with kStream, which needs them on a 16-byte boundary, past the
// cache.
template <bool kStream>
static inline void WriteSixteenPixels(const uint8_t* shade, __m128i colour,
                                      uint8_t* bytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphas =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade));
  const __m128i low = _mm_unpacklo_epi8(alphas, zero);
  const __m128i high = _mm_unpackhi_epi8(alphas, zero);
  StorePixels<kStream>(bytes,
                       _mm_or_si128(_mm_unpacklo_epi16(low, zero), colour));
  StorePixels<kStream>(bytes + 16,
                       _mm_or_si128(_mm_unpackhi_epi16(low, zero), colour));
  StorePixels<kStream>(bytes + 32,
                       _mm_or_si128(_mm_unpacklo_epi16(high, zero), colour));
  StorePixels<kStream>(bytes + 48,
                       _mm_or_si128(_mm_unpackhi_epi16(high, zero), colour));
}

template <bool kStream>
static HostError WriteRows(const uint8_t* plane, int32_t planePitch,
                           const Pixel8* color, LayerImage* output,
                           int32_t firstRow, int32_t endRow) {
  const int32_t w = output->width;
  if (w <= 0 || output->height <= 0) {
    return kHostOk;
  }
  // The colour is read once, before any pixel is written.
  const uint8_t red = color->red;
  const uint8_t green = color->green;
  const uint8_t blue = color->blue;
  const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(
      (uint32_t{red} << 8) | (uint32_t{green} << 16) | (uint32_t{blue} << 24)));
  for (int32_t y = firstRow; y < endRow; ++y) {
    uint8_t* row = RowOf(output, y);
    Pixel8* pixel = reinterpret_cast<Pixel8*>(row);
    const uint8_t* shade =
        plane + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(planePitch);
    const auto writeOne = [&](int32_t x) {
      pixel[x].alpha = shade[x];
      pixel[x].red = red;
      pixel[x].green = green;
      pixel[x].blue = blue;
    };
    int32_t x = 0;
    // Streamed where the row's pixels can reach a 16-byte boundary: one
    // pixel at a time up to it.
    if (kStream && (reinterpret_cast<uintptr_t>(row) & 3) == 0) {
      for (; x < w - 1 && (reinterpret_cast<uintptr_t>(row + 4 * x) & 15) != 0;
           ++x) {
        writeOne(x);
      }
      for (; x + 16 <= w - 1; x += 16) {
        WriteSixteenPixels<true>(shade + x, colour, row + 4 * x);
      }
    }
    for (; x + 16 <= w - 1; x += 16) {
      WriteSixteenPixels<false>(shade + x, colour, row + 4 * x);
    }
    for (; x < w - 1; ++x) {
      writeOne(x);
    }
    // The last column keeps its colour bytes; shade[w - 1] is not used.
    pixel[w - 1].alpha = 0;
  }
  if constexpr (kStream) {
    // The streamed rows are ordered before every store that follows.
    _mm_sfence();
  }
  return kHostOk;
}
