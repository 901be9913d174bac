// The job's own two kernels: the alpha map taken from the output image, and
// the bevel layer written back into it from a shading plane. Each has a plain
// form (..Plain), the reference the tests and benchmarks compare with, and an
// SSE2 form (..Sse2), declared where the build targets SSE2; they work on a
// range of rows, so that a job can run them band by band. The whole-image
// entries (ExtractAlphaMap, WriteBevelLayer) take the SSE2 form where there
// is one and the plain form otherwise. Every form gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_records.h"

// Rows firstRow to endRow - 1 of the image (width w) into the map of pitch w:
// alphaMap[y * w + x] = alpha of pixel (x, y). Nothing else of the image is
// read, no other map row written. Returns 0; an empty image or range does
// nothing.
using ExtractAlphaRowsForm = HostError (*)(const LayerImage* image,
                                           int32_t firstRow, int32_t endRow,
                                           uint8_t* alphaMap);
HostError ExtractAlphaRowsPlain(const LayerImage* image, int32_t firstRow,
                                int32_t endRow, uint8_t* alphaMap);
#if defined(__SSE2__)
HostError ExtractAlphaRowsSse2(const LayerImage* image, int32_t firstRow,
                               int32_t endRow, uint8_t* alphaMap);
#endif

// The same in VEX encoding, for a render whose other stages run AVX2 code;
// they may run only where CpuSupportsAvx2() (render/cpu_support.h) is true.
HostError ExtractAlphaRowsAvx2(const LayerImage* image, int32_t firstRow,
                               int32_t endRow, uint8_t* alphaMap);

// Rows firstRow to endRow - 1 of the output (width w), none of them its last
// row: pixel (x, y) for x < w - 1 takes the colour's red, green and blue and
// alpha plane[y * planePitch + x]; pixel (w - 1, y) gets alpha 0 and keeps
// its colour bytes. The colour's own alpha is never written, and the colour
// is read before any pixel is. Returns 0; an empty image or range does
// nothing.
//
// The ..StreamingSse2 form writes with streaming stores, which pass the
// cache by and do not read the lines they fill, where a row's pixels reach
// a 16-byte boundary; every form finishes its stores before it returns.
using WriteBevelRowsForm = HostError (*)(const uint8_t* plane,
                                         int32_t planePitch,
                                         const Pixel8* color,
                                         LayerImage* output, int32_t firstRow,
                                         int32_t endRow);
HostError WriteBevelRowsPlain(const uint8_t* plane, int32_t planePitch,
                              const Pixel8* color, LayerImage* output,
                              int32_t firstRow, int32_t endRow);
#if defined(__SSE2__)
HostError WriteBevelRowsSse2(const uint8_t* plane, int32_t planePitch,
                             const Pixel8* color, LayerImage* output,
                             int32_t firstRow, int32_t endRow);
HostError WriteBevelRowsStreamingSse2(const uint8_t* plane, int32_t planePitch,
                                      const Pixel8* color, LayerImage* output,
                                      int32_t firstRow, int32_t endRow);
#endif
HostError WriteBevelRowsAvx2(const uint8_t* plane, int32_t planePitch,
                             const Pixel8* color, LayerImage* output,
                             int32_t firstRow, int32_t endRow);
HostError WriteBevelRowsStreamingAvx2(const uint8_t* plane, int32_t planePitch,
                                      const Pixel8* color, LayerImage* output,
                                      int32_t firstRow, int32_t endRow);

// The output's last row: every pixel's alpha 0, its colour bytes kept.
// Returns 0; an empty image is left alone.
HostError FinishBevelLayer(LayerImage* output);

// The whole alpha map, rows 0 to h - 1. Returns 0.
HostError ExtractAlphaMap(const LayerImage* image, uint8_t* alphaMap);
HostError ExtractAlphaMapPlain(const LayerImage* image, uint8_t* alphaMap);

// The whole layer from the plane (pitch w): every row but the last as
// WriteBevelRows.. writes it, then FinishBevelLayer. Returns 0.
//
// A layer of kStreamedLayerBytes or more is more than a cache keeps around
// the job's maps (a 3840 x 2160 layer is 33 MB), so its rows are written
// with streaming stores; a smaller one, which the host may find in the
// cache, with ordinary stores. WriteBevelLayerStreaming streams whatever the
// size (the plain loop without SSE2).
constexpr size_t kStreamedLayerBytes = size_t{24} << 20;
HostError WriteBevelLayer(const uint8_t* plane, const Pixel8* color,
                          LayerImage* output);
HostError WriteBevelLayerStreaming(const uint8_t* plane, const Pixel8* color,
                                   LayerImage* output);
HostError WriteBevelLayerPlain(const uint8_t* plane, const Pixel8* color,
                               LayerImage* output);

// Whether a layer of w x h pixels is written with streaming stores.
inline bool StreamsBevelLayer(int32_t w, int32_t h) {
  return w > 0 && h > 0 &&
         static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(Pixel8) >=
             kStreamedLayerBytes;
}
