// The bevel job: turns the output image of one render, whose alpha holds the
// layer's silhouette, into the finished bevel layer. Its working buffers come
// from host handles and are all disposed before RenderBevelJob returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_records.h"
#include "render/bevel_kernels.h"

// The rows a band of the job takes through every stage in turn, and the value
// of BevelJob::bandRows that runs each stage over the whole image instead.
// Bands of 4 to 128 rows were measured (bevel_bench, bands:N) at 1920 x 1080
// and 3840 x 2160, Blur 5 and 20, on the 64-bit and the 32-bit build: 32 was
// the fastest, or within the machine's noise of it, in six of the eight
// cases. The banded job keeps only a window of each map's rows, a few bands
// deep (under 3 MB at 3840 wide, Blur 20), so the maps stay in the cache.
constexpr int32_t kJobBandRows = 32;
constexpr int32_t kJobStageByStage = -1;

// Everything the render command hands the job beside the call record.
struct BevelJob {
  PluginReplyRecord* reply;  // receives the out-of-memory message and flag
  Fixed blurRadius;          // output pixels, already scaled for downsampling
  double lightAngle;         // degrees, already turned where the style says
  double depth;              // already scaled; shaded truncated toward zero
  bool showHighlight;        // true: highlight plane; false: shadow plane
  const Pixel8* color;       // the Color parameter's value, in its record
  LayerImage* output;        // read for its alpha, then overwritten
  // How the job runs; a render leaves both 0 (the widest kernels the
  // processor runs, bands of kJobBandRows), the tests choose. A form the
  // processor lacks runs the plain kernels.
  KernelForm kernelForm;
  int32_t bandRows;  // 1 or more, 0 for kJobBandRows, or kJobStageByStage
};

// Runs the job on job->output (w x h): alpha map, blur, shading, layer write.
// Returns 0, 4 when a buffer is refused (with the message in the reply and
// flag 0x100), or the first non-zero code of a step. Every handle obtained is
// disposed on every return. The job's state lives in its own buffers and on
// the stack: renders on several threads at once share nothing.
HostError RenderBevelJob(HostCallRecord* call, const BevelJob* job);

// The job's four buffers, as RenderBevelJob lays them out for a w x h
// output: the alpha map, the intermediate map and the height map, each of
// (w + 1) x (h + 1) elements used with a pitch of w, and the scratch row of
// 2 max(w + 1, h + 1) elements; all zeroed.
struct BevelJobMaps {
  uint8_t* alphaMap;
  uint16_t* intermediateMap;
  uint16_t* heightMap;
  int32_t* scratchRow;
};

// The job's stages on the caller's maps (RenderBevelJob's own work once its
// buffers are taken; the benchmarks time it on theirs). Returns 0.
HostError RunBevelJobOnMaps(const BevelJob* job, const BevelJobMaps* maps);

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
