#include <cstddef>
#include <cstdint>

#include "render/layer_kernels.h"

// The layer kernels of layer_kernels_sse2.cpp compiled for AVX2: the same
// steps, VEX-encoded, so that a render whose other stages run AVX2 code
// never returns to legacy SSE encoding in between (on the 32-bit builds
// legacy SSE code runs markedly slower after 256-bit code). Everything but
// the forms has internal linkage.
#if defined(__AVX2__)

#include "render/layer_kernels_lanes.h"

HostError ExtractAlphaRowsAvx2(const LayerImage* image, int32_t firstRow,
                               int32_t endRow, uint8_t* alphaMap) {
  return ExtractAlphaRows(image, firstRow, endRow, alphaMap);
}

HostError WriteBevelRowsAvx2(const uint8_t* plane, int32_t planePitch,
                             const Pixel8* color, LayerImage* output,
                             int32_t firstRow, int32_t endRow) {
  return WriteRows<false>(plane, planePitch, color, output, firstRow, endRow);
}

HostError WriteBevelRowsStreamingAvx2(const uint8_t* plane, int32_t planePitch,
                                      const Pixel8* color, LayerImage* output,
                                      int32_t firstRow, int32_t endRow) {
  return WriteRows<true>(plane, planePitch, color, output, firstRow, endRow);
}

#else  // no AVX2 target: the plain loops

HostError ExtractAlphaRowsAvx2(const LayerImage* image, int32_t firstRow,
                               int32_t endRow, uint8_t* alphaMap) {
  return ExtractAlphaRowsPlain(image, firstRow, endRow, alphaMap);
}

HostError WriteBevelRowsAvx2(const uint8_t* plane, int32_t planePitch,
                             const Pixel8* color, LayerImage* output,
                             int32_t firstRow, int32_t endRow) {
  return WriteBevelRowsPlain(plane, planePitch, color, output, firstRow,
                             endRow);
}

HostError WriteBevelRowsStreamingAvx2(const uint8_t* plane, int32_t planePitch,
                                      const Pixel8* color, LayerImage* output,
                                      int32_t firstRow, int32_t endRow) {
  return WriteBevelRowsPlain(plane, planePitch, color, output, firstRow,
                             endRow);
}

#endif
