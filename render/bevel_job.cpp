#include "render/bevel_job.h"

#include <cstddef>

#include "blur/blur_height_map.h"
#include "render/layer_kernels.h"
#include "shade/shade_height_map.h"

// The light's elevation above the image plane, degrees.
constexpr double kLightElevation = 30.0;

static GlobalState* GlobalStateOf(HostHandle handle) {
  return static_cast<GlobalState*>(*handle);
}

static HostError ShowOutOfMemory(HostCallRecord* call,
                                 PluginReplyRecord* reply) {
  const uint32_t table = GlobalStateOf(call->globalState)->stringTable;
  const char* message = call->getString(table, kStringOutOfMemory);
  reply->flags |= kReplyShowMessage;
  // The message serves as its own format, with no arguments.
  call->utilities->format(reply->message, message);
  return kHostOutOfMemory;
}

HostError AllocJobBuffer(HostCallRecord* call, PluginReplyRecord* reply,
                         int32_t count, int32_t rows, int32_t elementSize,
                         HostHandle* handle, void** memory) {
  *handle = nullptr;
  if (count < 0 || rows < 0 || elementSize < 0) {
    return ShowOutOfMemory(call, reply);
  }
  const uint64_t size = static_cast<uint64_t>(count) *
                        static_cast<uint64_t>(rows) *
                        static_cast<uint64_t>(elementSize);
  if (size > 0x7FFFFFFFu) {
    return ShowOutOfMemory(call, reply);
  }
  // Stored at once, so a refused request leaves the slot empty.
  *handle = call->utilities->newHandle(static_cast<uint32_t>(size));
  if (*handle == nullptr) {
    return ShowOutOfMemory(call, reply);
  }
  void* locked = call->utilities->lockHandle(*handle);
  ZeroJobBuffer(locked, static_cast<size_t>(size));
  if (memory != nullptr) {
    *memory = locked;
  }
  return kHostOk;
}

// The four buffers of one job. Every slot starts empty, so one release path
// serves every exit.
struct JobBuffers {
  HostHandle alphaHandle;
  HostHandle intermediateHandle;
  HostHandle heightHandle;
  HostHandle scratchHandle;
  uint8_t* alphaMap;
  uint16_t* intermediateMap;
  uint16_t* heightMap;
  int32_t* scratchRow;
};

// a + b as 32-bit numbers add, wrapping: a size no host sends turns into a
// negative count, which AllocJobBuffer refuses.
static int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) +
                              static_cast<uint32_t>(b));
}

static HostError AllocJobBuffers(HostCallRecord* call, PluginReplyRecord* reply,
                                 int32_t w, int32_t h, JobBuffers* buffers) {
  void* memory = nullptr;
  // Each map has w + 1 by h + 1 elements but is used with a pitch of w: the
  // slack lets the shading's windows read one row and one element past the
  // image and find zeros there.
  const int32_t columns = WrappingSum(w, 1);
  const int32_t rows = WrappingSum(h, 1);
  HostError error = AllocJobBuffer(call, reply, columns, rows, 1,
                                   &buffers->alphaHandle, &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->alphaMap = static_cast<uint8_t*>(memory);
  error = AllocJobBuffer(call, reply, columns, rows, 2,
                         &buffers->intermediateHandle, &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->intermediateMap = static_cast<uint16_t*>(memory);
  error = AllocJobBuffer(call, reply, columns, rows, 2, &buffers->heightHandle,
                         &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->heightMap = static_cast<uint16_t*>(memory);
  const int32_t longest = w > h ? columns : rows;
  error = AllocJobBuffer(call, reply, WrappingSum(longest, longest), 1, 4,
                         &buffers->scratchHandle, &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->scratchRow = static_cast<int32_t*>(memory);
  return kHostOk;
}

static void ReleaseJobBuffers(HostCallRecord* call, JobBuffers* buffers) {
  // Handles go while still locked; there is no separate unlock.
  HostHandle* const handles[] = {
      &buffers->alphaHandle, &buffers->intermediateHandle,
      &buffers->heightHandle, &buffers->scratchHandle};
  for (HostHandle* handle : handles) {
    if (*handle != nullptr) {
      call->utilities->dispose(*handle);
      *handle = nullptr;
    }
  }
}

static HostError RunJobSteps(const BevelJob* job, const JobBuffers* buffers,
                             int32_t w, int32_t h) {
  HostError error = ExtractAlphaMap(job->output, buffers->alphaMap);
  if (error != kHostOk) {
    return error;
  }
  // The blur covers alpha-map rows 0 to h - 3 and columns 0 to w - 3; the
  // rest of the maps keeps its zeros.
  const Rect16 area = {1, 1, static_cast<int16_t>(h - 1),
                       static_cast<int16_t>(w - 1)};
  error = BlurHeightMap(job->blurRadius, &area, &area, buffers->alphaMap, w,
                        buffers->intermediateMap, 2 * w, buffers->heightMap,
                        2 * w, buffers->scratchRow);
  if (error != kHostOk) {
    return error;
  }
  // The two planes take the intermediate map's memory, whose values are no
  // longer needed: the shadow plane its first (w + 1)(h + 1) bytes, the
  // highlight plane the next as many.
  uint8_t* shadowPlane = reinterpret_cast<uint8_t*>(buffers->intermediateMap);
  uint8_t* highlightPlane =
      shadowPlane + static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
  error = ShadeHeightMap(job->lightAngle, kLightElevation,
                         TruncateToInt32(job->depth), buffers->heightMap,
                         highlightPlane, shadowPlane, h - 1, w - 1, 2 * w, w);
  if (error != kHostOk) {
    return error;
  }
  const uint8_t* plane = job->showHighlight ? highlightPlane : shadowPlane;
  return WriteBevelLayer(plane, job->color, job->output);
}

HostError RenderBevelJob(HostCallRecord* call, const BevelJob* job) {
  const int32_t w = job->output->width;
  const int32_t h = job->output->height;
  JobBuffers buffers = {};
  HostError error = AllocJobBuffers(call, job->reply, w, h, &buffers);
  if (error == kHostOk) {
    error = RunJobSteps(job, &buffers, w, h);
  }
  ReleaseJobBuffers(call, &buffers);
  return error;
}
