// The bevel job: turns the output image of one render, whose alpha holds the
// layer's silhouette, into the finished bevel layer. Its working buffers come
// from host handles and are all disposed before RenderBevelJob returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_records.h"

// Everything the render command hands the job beside the call record.
struct BevelJob {
  PluginReplyRecord* reply;  // receives the out-of-memory message and flag
  Fixed blurRadius;          // output pixels, already scaled for downsampling
  double lightAngle;         // degrees, already turned where the style says
  double depth;              // already scaled; shaded truncated toward zero
  bool showHighlight;        // true: highlight plane; false: shadow plane
  const Pixel8* color;       // the Color parameter's value, in its record
  LayerImage* output;        // read for its alpha, then overwritten
};

// Runs the job on job->output (w x h): alpha map, blur, shading, layer write.
// Returns 0, 4 when a buffer is refused (with the message in the reply and
// flag 0x100), or the first non-zero code of a step. Every handle obtained is
// disposed on every return. The job's state lives in its own buffers and on
// the stack: renders on several threads at once share nothing.
HostError RenderBevelJob(HostCallRecord* call, const BevelJob* job);

// Asks the host for count x rows x elementSize bytes, stores the handle in
// *handle at once (null when refused) and, when given, the locked memory,
// zeroed in full, in *memory. A refused handle shows the out-of-memory
// message and returns 4; so does a size that is negative or does not fit
// 31 bits, which no output of at most 30000 x 30000 pixels needs.
HostError AllocJobBuffer(HostCallRecord* call, PluginReplyRecord* reply,
                         int32_t count, int32_t rows, int32_t elementSize,
                         HostHandle* handle, void** memory);

// Sets the size bytes from memory on to 0, as AllocJobBuffer does to each
// buffer. A buffer of kStreamedZeroBytes or more is not read again until
// the job has moved more bytes than a cache holds (a 3840 x 2160 job zeroes
// 41 MB and then reads the 33 MB image), so it is written with streaming
// stores, which pass the cache by and do not read the lines they fill; a
// smaller one, likely still in the cache when it is used, with memset.
// ZeroBytesStreaming streams whatever the size (memset without SSE2).
// Both return 0.
constexpr size_t kStreamedZeroBytes = size_t{6} << 20;
HostError ZeroJobBuffer(void* memory, size_t size);
HostError ZeroBytesStreaming(void* memory, size_t size);

// The two kernels of the job's own: ExtractAlphaMap and WriteBevelLayer are
// vectorised where the build has SSE2; the ..Plain forms are the plain loops,
// the reference the tests and benchmarks compare with. Both give the same
// bytes.
//
// alphaMap[y * w + x] = alpha of output pixel (x, y), for the whole image.
// Nothing else of the image is read. Returns 0.
HostError ExtractAlphaMap(const LayerImage* image, uint8_t* alphaMap);
HostError ExtractAlphaMapPlain(const LayerImage* image, uint8_t* alphaMap);

// Writes the plane (pitch w) as the alpha of the flat colour: pixel (x, y)
// for x < w - 1 and y < h - 1 takes the colour's red, green and blue and
// alpha plane[y * w + x]; the last column and the last row get alpha 0 and
// keep their colour bytes. The colour's own alpha is never written.
// Returns 0.
//
// A layer of kStreamedLayerBytes or more is more than a cache keeps around
// the job's maps (a 3840 x 2160 layer is 33 MB), so its rows are written
// with streaming stores, which do not read the lines they fill; a smaller
// one, which the host may find in the cache, with ordinary stores.
// WriteBevelLayerStreaming streams whatever the size (the plain loop without
// SSE2).
constexpr size_t kStreamedLayerBytes = size_t{24} << 20;
HostError WriteBevelLayer(const uint8_t* plane, const Pixel8* color,
                          LayerImage* output);
HostError WriteBevelLayerStreaming(const uint8_t* plane, const Pixel8* color,
                                   LayerImage* output);
HostError WriteBevelLayerPlain(const uint8_t* plane, const Pixel8* color,
                               LayerImage* output);
