#include "render/bevel_job.h"

#include <cstddef>
#include <cstring>

#include "blur/blur_height_map.h"
#include "blur/blur_run_order.h"
#include "blur/blur_span_plan.h"
#include "render/bevel_kernels.h"
#include "render/layer_kernels.h"
#include "shade/light_vector.h"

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
  BevelJobMaps maps;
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
  buffers->maps.alphaMap = static_cast<uint8_t*>(memory);
  error = AllocJobBuffer(call, reply, columns, rows, 2,
                         &buffers->intermediateHandle, &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->maps.intermediateMap = static_cast<uint16_t*>(memory);
  error = AllocJobBuffer(call, reply, columns, rows, 2, &buffers->heightHandle,
                         &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->maps.heightMap = static_cast<uint16_t*>(memory);
  const int32_t longest = w > h ? columns : rows;
  error = AllocJobBuffer(call, reply, WrappingSum(longest, longest), 1, 4,
                         &buffers->scratchHandle, &memory);
  if (error != kHostOk) {
    return error;
  }
  buffers->maps.scratchRow = static_cast<int32_t*>(memory);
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

// What every stage of one job needs, worked out once: the blur's plans over
// the blur area (alpha-map rows 0 to h - 3 and columns 0 to w - 3; the rest
// of the maps keeps its zeros), the light and the layer write's stores.
struct JobPlan {
  int32_t w;
  int32_t h;
  bool blurs;               // the blur area is not empty
  int32_t lines;            // rows of the blur area, h - 2
  int32_t columns;          // columns of the blur area, w - 2
  int32_t divisor;          // r^2
  int32_t columnSteps;      // every step of the column pass's walk
  BlurSpanPlan rowPlan;     // along a row, columns 1 to w - 1
  BlurSpanPlan columnPlan;  // down a column, rows 1 to h - 1
  LightVector light;
  WriteBevelRowsForm writeRows;
};

static JobPlan PlanJob(const BevelJob* job, const BevelKernels& kernels,
                       int32_t w, int32_t h) {
  JobPlan plan{};
  plan.w = w;
  plan.h = h;
  plan.lines = h - 2;
  plan.columns = w - 2;
  plan.blurs = plan.lines > 0 && plan.columns > 0;
  const int32_t radius = BlurRadiusOf(job->blurRadius);
  plan.divisor = radius * radius;
  if (plan.blurs) {
    PlanBlurSpan(1, w - 1, 1, w - 1, radius, &plan.rowPlan);
    PlanBlurSpan(1, h - 1, 1, h - 1, radius, &plan.columnPlan);
    plan.columnSteps = BlurSpanSteps(plan.columnPlan);
  }
  plan.light.angle = job->lightAngle;
  plan.light.elevation = kLightElevation;
  plan.light.depth = TruncateToInt32(job->depth);
  ComputeLightVector(&plan.light);
  plan.writeRows =
      StreamsBevelLayer(w, h) ? kernels.writeRowsStreaming : kernels.writeRows;
  return plan;
}

// Shades plane rows first to end - 1 (height-map rows first on) into planes
// of the given pitch.
static void ShadeRows(const BevelKernels& kernels, const JobPlan& plan,
                      const BevelJobMaps* maps, uint8_t* highlightPlane,
                      uint8_t* shadowPlane, int32_t planePitch, int32_t first,
                      int32_t end) {
  const ptrdiff_t offset = static_cast<ptrdiff_t>(first) * planePitch;
  kernels.shadePlanes(maps->heightMap + static_cast<ptrdiff_t>(first) * plan.w,
                      highlightPlane + offset, shadowPlane + offset,
                      end - first, plan.w - 1, 2 * plan.w, planePitch,
                      plan.light.lightZTerm, plan.light.lightX,
                      plan.light.lightY, plan.light.normalZSquared);
}

// Each stage over the whole image in turn: the alpha map, the row pass, the
// column pass, the shading, the layer write. The two planes take the
// intermediate map's memory, whose values are no longer needed: the shadow
// plane its first (w + 1)(h + 1) bytes, the highlight plane the next as
// many, both of pitch w.
static HostError RunJobStages(const BevelJob* job, const BevelKernels& kernels,
                              const JobPlan& plan, const BevelJobMaps* maps) {
  const int32_t w = plan.w;
  const int32_t h = plan.h;
  kernels.extractAlpha(job->output, 0, h, maps->alphaMap);
  if (plan.blurs) {
    kernels.blurRows(&plan.rowPlan, maps->alphaMap, maps->intermediateMap,
                     plan.lines, w, 2 * w, plan.divisor);
    kernels.blurColumns(&plan.columnPlan, 0, plan.columnSteps,
                        maps->intermediateMap, 0, maps->heightMap, 0,
                        maps->scratchRow, plan.columns, 2 * w, 2 * w,
                        plan.divisor);
  }
  uint8_t* shadowPlane = reinterpret_cast<uint8_t*>(maps->intermediateMap);
  uint8_t* highlightPlane =
      shadowPlane + static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
  if (h > 1 && w > 1) {
    ShadeRows(kernels, plan, maps, highlightPlane, shadowPlane, w, 0, h - 1);
  }
  const uint8_t* plane = job->showHighlight ? highlightPlane : shadowPlane;
  plan.writeRows(plane, w, job->color, job->output, 0, h - 1);
  return FinishBevelLayer(job->output);
}

// The rows of one map the banded job keeps: row `first` and those after it
// in the map's first `capacity` rows, row k at row k - first. Moving the
// window to a later first row copies the rows still needed down to its
// start, so the maps' rows stay in a small part of their buffers, which the
// cache keeps, instead of passing once through the whole of each.
struct RowWindow {
  int32_t first;     // the map row held in the buffer's row 0
  int32_t capacity;  // buffer rows the window may use
};

// The buffer rows a window holds beside the band's: enough for the rows the
// column pass and the shading still read behind the band (the blur's reach
// and a few rows), times this many bands before it moves again.
constexpr int32_t kWindowBands = 4;

static RowWindow WindowOf(int32_t reachRows, int32_t bandRows,
                          int32_t bufferRows) {
  const int64_t rows = static_cast<int64_t>(reachRows) +
                       static_cast<int64_t>(kWindowBands) * bandRows;
  RowWindow window{0, bufferRows};
  if (rows < bufferRows) {
    window.capacity = static_cast<int32_t>(rows);
  }
  return window;
}

// Moves the window over `map` (pitch w elements) so that it starts at row
// `first`, keeping rows first to end - 1, unless rows up to `need` - 1 fit
// already. A window that cannot move yet runs on past its capacity: the
// capacity only says when to move, and every row a map holds, at any
// window's place, lies within its buffer of h + 1 rows.
template <typename Element>
static void MoveWindow(RowWindow* window, Element* map, int32_t w,
                       int32_t first, int32_t end, int32_t need) {
  if (need - window->first <= window->capacity || first <= window->first) {
    return;
  }
  const size_t pitch = static_cast<size_t>(w);
  if (end > first) {
    // The rows kept may overlap the rows they move to.
    std::memmove(map, map + static_cast<size_t>(first - window->first) * pitch,
                 static_cast<size_t>(end - first) * pitch * sizeof(Element));
  }
  window->first = first;
}

// Row k of a window over `map` (pitch w elements).
template <typename Element>
static Element* WindowRow(const RowWindow& window, Element* map, int32_t w,
                          int32_t k) {
  return map + static_cast<ptrdiff_t>(k - window.first) * w;
}

// Rows first to end - 1 of the output as an image of their own, and the row
// after them, which the layer write is told exists.
static LayerImage RowsOf(const LayerImage* image, int32_t first, int32_t end,
                         int32_t after) {
  LayerImage rows = *image;
  rows.pixels = reinterpret_cast<Pixel8*>(
      reinterpret_cast<uint8_t*>(image->pixels) +
      static_cast<ptrdiff_t>(image->rowBytes) * first);
  rows.height = end - first + after;
  return rows;
}

// The stages band by band, so that each map is read back while it is still
// in the cache: the alpha map and the row pass take the next band of rows,
// the column pass advances its sums as far as the rows the row pass has
// written allow, the shading follows as far as the height rows it reads are
// written, and the layer write follows the shading. The alpha rows are
// taken before the layer write overwrites their pixels.
//
// Each map keeps only a window of its rows (RowWindow): the alpha map the
// band's, the intermediate map those from the first row not yet shaded to
// the row pass's front, the height map those from the first row not yet
// shaded to the column pass's output. The planes take intermediate rows the
// column pass has finished with: plane row i lies in intermediate row i,
// the shadow plane in its first w bytes and the highlight plane in the next
// w (pitch 2w), and is shaded only once the column pass's trail tap has
// passed that row. Shading row i reads height rows i to i + 2 and the first
// elements of row i + 3; past the column pass's last output row those are
// zeros, which a window that has moved must write again.
static HostError RunJobBands(const BevelJob* job, const BevelKernels& kernels,
                             const JobPlan& plan, const BevelJobMaps* maps,
                             int32_t bandRows) {
  const int32_t w = plan.w;
  const int32_t h = plan.h;
  const int32_t shadedRows = h - 1;
  const int32_t radius = BlurRadiusOf(job->blurRadius);
  const int32_t windowBand = bandRows < plan.lines ? bandRows : plan.lines;
  RowWindow intermediate = WindowOf(2 * radius + 8, windowBand, h + 1);
  RowWindow heights = WindowOf(radius + 12, windowBand, h + 1);
  int32_t front = 0;   // alpha and intermediate rows 0 to front - 1 are done
  int32_t steps = 0;   // of the column pass
  int32_t shaded = 0;  // plane and layer rows 0 to shaded - 1 are done
  while (shaded < shadedRows) {
    if (front < plan.lines) {
      const int32_t next =
          plan.lines - front > bandRows ? front + bandRows : plan.lines;
      MoveWindow(&intermediate, maps->intermediateMap, w, shaded, front, next);
      const LayerImage bandImage = RowsOf(job->output, front, next, 0);
      kernels.extractAlpha(&bandImage, 0, next - front, maps->alphaMap);
      kernels.blurRows(&plan.rowPlan, maps->alphaMap,
                       WindowRow(intermediate, maps->intermediateMap, w, front),
                       next - front, w, 2 * w, plan.divisor);
      front = next;
    }
    const int32_t reach = front == plan.lines
                              ? plan.columnSteps
                              : BlurSpanStepsWithin(plan.columnPlan, front);
    if (reach > steps) {
      const BlurSpanPosition from =
          BlurSpanPositionAfter(plan.columnPlan, steps);
      // The last piece leaves room for the zero rows past the outputs.
      const int32_t need =
          reach == plan.columnSteps
              ? h + 2
              : BlurSpanPositionAfter(plan.columnPlan, reach).out;
      MoveWindow(&heights, maps->heightMap, w, shaded, from.out, need);
      kernels.blurColumns(
          &plan.columnPlan, steps, reach,
          WindowRow(intermediate, maps->intermediateMap, w, from.trail),
          from.trail, WindowRow(heights, maps->heightMap, w, from.out),
          from.out, maps->scratchRow, plan.columns, 2 * w, 2 * w, plan.divisor);
      steps = reach;
    }
    int32_t end = shadedRows;
    if (steps < plan.columnSteps) {
      const BlurSpanPosition at = BlurSpanPositionAfter(plan.columnPlan, steps);
      end = at.out - 3 < at.trail ? at.out - 3 : at.trail;
      end = end < shadedRows ? end : shadedRows;
    } else if (heights.first > 0) {
      // The last rows are shaded in this round. The height rows past the
      // column pass's outputs hold the buffer's zeros until the window
      // moves over them; once it has, they are written again.
      std::memset(WindowRow(heights, maps->heightMap, w, plan.lines), 0,
                  static_cast<size_t>(h + 2 - plan.lines) *
                      static_cast<size_t>(w) * sizeof(uint16_t));
    }
    if (end > shaded) {
      MoveWindow(&intermediate, maps->intermediateMap, w, shaded, front, end);
      uint8_t* shadowPlane = reinterpret_cast<uint8_t*>(
          WindowRow(intermediate, maps->intermediateMap, w, shaded));
      uint8_t* highlightPlane = shadowPlane + w;
      kernels.shadePlanes(
          WindowRow(heights, maps->heightMap, w, shaded), highlightPlane,
          shadowPlane, end - shaded, w - 1, 2 * w, 2 * w, plan.light.lightZTerm,
          plan.light.lightX, plan.light.lightY, plan.light.normalZSquared);
      LayerImage rows = RowsOf(job->output, shaded, end, 1);
      plan.writeRows(job->showHighlight ? highlightPlane : shadowPlane, 2 * w,
                     job->color, &rows, 0, end - shaded);
      shaded = end;
    }
  }
  return FinishBevelLayer(job->output);
}

HostError RunBevelJobOnMaps(const BevelJob* job, const BevelJobMaps* maps) {
  const int32_t w = job->output->width;
  const int32_t h = job->output->height;
  BevelKernels kernels;
  ChooseBevelKernels(job->kernelForm, &kernels);
  const JobPlan plan = PlanJob(job, kernels, w, h);
  const int32_t bandRows = job->bandRows == 0 ? kJobBandRows : job->bandRows;
  if (!plan.blurs || bandRows == kJobStageByStage) {
    return RunJobStages(job, kernels, plan, maps);
  }
  return RunJobBands(job, kernels, plan, maps, bandRows);
}

HostError RenderBevelJob(HostCallRecord* call, const BevelJob* job) {
  const int32_t w = job->output->width;
  const int32_t h = job->output->height;
  JobBuffers buffers = {};
  HostError error = AllocJobBuffers(call, job->reply, w, h, &buffers);
  if (error == kHostOk) {
    error = RunBevelJobOnMaps(job, &buffers.maps);
  }
  ReleaseJobBuffers(call, &buffers);
  return error;
}
