/*
 * Gives the shared 128-bit row kernels external names for the SSE2 build, each function a plain
 * forward to one instantiation; without SSE2 nothing is defined here.
 */
#include <cstddef>
#include <cstdint>

#include "render/layer_kernels.h"

#if defined(__SSE2__)

#include "render/layer_kernels_lanes.h"

HostError ExtractAlphaRowsSse2(const LayerImage* image, int32_t firstRow,
                               int32_t endRow, uint8_t* alphaMap) {
  return ExtractAlphaRows(image, firstRow, endRow, alphaMap);
}

HostError WriteBevelRowsSse2(const uint8_t* plane, int32_t planePitch,
                             const Pixel8* color, LayerImage* output,
                             int32_t firstRow, int32_t endRow) {
  return WriteRows<false>(plane, planePitch, color, output, firstRow, endRow);
}

// Pixels are the same as from WriteBevelRowsSse2; only rows that start on a 4-byte boundary are
// streamed, the others take unaligned stores.
HostError WriteBevelRowsStreamingSse2(const uint8_t* plane, int32_t planePitch,
                                      const Pixel8* color, LayerImage* output,
                                      int32_t firstRow, int32_t endRow) {
  return WriteRows<true>(plane, planePitch, color, output, firstRow, endRow);
}

#endif
