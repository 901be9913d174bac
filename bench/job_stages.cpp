#include "bench/job_stages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "bench/silhouette.h"
#include "blur/blur_passes.h"
#include "blur/blur_run_order.h"
#include "render/bevel_job.h"
#include "render/layer_kernels.h"
#include "shade/light_vector.h"
#include "shade/shade_planes.h"

namespace bench {
namespace {

constexpr double kElevation = 30.0;
constexpr double kAngle = 300.0;  // the defaults: 120, turned by Down
constexpr int32_t kDepth = 5;
constexpr Pixel8 kColor{255, 255, 255, 255};

BevelKernels Plain() {
  BevelKernels kernels;
  ChooseBevelKernels(KernelForm::kPlain, &kernels);
  return kernels;
}

}  // namespace

JobStages::JobStages(int32_t width, int32_t height, int32_t blurRadius)
    : w(width),
      h(height),
      radius(blurRadius),
      input(Silhouette(width, height)),
      output(Silhouette(width, height)),
      inputView(input.View()),
      view(output.View()),
      alphaMap(size_t(w + 1) * (h + 1)),
      intermediate(size_t(w + 1) * (h + 1)),
      heightMap(size_t(w + 1) * (h + 1)),
      scratchRow(2 * size_t(std::max(w + 1, h + 1))) {
  // The blur area: rows and columns 1 to h-1 and w-1 as both rectangles.
  PlanBlurSpan(1, w - 1, 1, w - 1, radius, &rows);
  PlanBlurSpan(1, h - 1, 1, h - 1, radius, &columns);
  // Every stage finds what the stages before it left.
  RunBefore(Stage::kWrite);
  Run(Stage::kWrite, Plain());
}

uint8_t* JobStages::ShadowPlane() {
  return reinterpret_cast<uint8_t*>(intermediate.data());
}

uint8_t* JobStages::HighlightPlane() { return ShadowPlane() + alphaMap.size(); }

// As AllocJobBuffer zeroes each buffer after locking it; with the plain
// kernels, memset alone.
static void ZeroBuffers(JobStages* job, bool plain) {
  const auto zero = [plain](void* memory, size_t size) {
    if (plain) {
      std::memset(memory, 0, size);
    } else {
      ZeroJobBuffer(memory, size);
    }
  };
  zero(job->alphaMap.data(), job->alphaMap.size());
  zero(job->intermediate.data(), job->intermediate.size() * 2);
  zero(job->heightMap.data(), job->heightMap.size() * 2);
  zero(job->scratchRow.data(), job->scratchRow.size() * 4);
}

void JobStages::Run(Stage stage, const BevelKernels& kernels) {
  const bool plain = kernels.form == KernelForm::kPlain;
  const int32_t divisor = radius * radius;
  switch (stage) {
    case Stage::kZero:
      ZeroBuffers(this, plain);
      break;
    case Stage::kAlpha:
      kernels.extractAlpha(&inputView, 0, h, alphaMap.data());
      break;
    case Stage::kRows:
      kernels.blurRows(&rows, alphaMap.data(), intermediate.data(), h - 2, w,
                       2 * w, divisor);
      break;
    case Stage::kColumns:
      kernels.blurColumns(&columns, 0, BlurSpanSteps(columns),
                          intermediate.data(), 0, heightMap.data(), 0,
                          scratchRow.data(), w - 2, 2 * w, 2 * w, divisor);
      break;
    case Stage::kShade: {
      // As the job does: the light once, then the loop.
      LightVector light{};
      light.angle = kAngle;
      light.elevation = kElevation;
      light.depth = kDepth;
      ComputeLightVector(&light);
      kernels.shadePlanes(heightMap.data(), HighlightPlane(), ShadowPlane(),
                          h - 1, w - 1, 2 * w, w, light.lightZTerm,
                          light.lightX, light.lightY, light.normalZSquared);
      break;
    }
    case Stage::kWrite:
      (StreamsBevelLayer(w, h)
           ? kernels.writeRowsStreaming
           : kernels.writeRows)(ShadowPlane(), w, &kColor, &view, 0, h - 1);
      FinishBevelLayer(&view);
      break;
  }
}

void JobStages::RunBefore(Stage stage) {
  const BevelKernels plain = Plain();
  for (const Stage before : {Stage::kZero, Stage::kAlpha, Stage::kRows,
                             Stage::kColumns, Stage::kShade, Stage::kWrite}) {
    if (before == stage) {
      return;
    }
    Run(before, plain);
  }
}

void JobStages::CopyLayer() {
  std::memcpy(output.pixels.data(), input.pixels.data(),
              input.pixels.size() * sizeof(Pixel8));
}

void JobStages::RunJob(const BevelKernels& kernels, int32_t bandRows) {
  ZeroBuffers(this, kernels.form == KernelForm::kPlain);
  PluginReplyRecord reply{};
  BevelJob job{};
  job.reply = &reply;
  job.blurRadius = radius * 65536;
  job.lightAngle = kAngle;
  job.depth = kDepth;
  job.showHighlight = false;
  job.color = &kColor;
  job.output = &view;
  job.kernelForm = kernels.form;
  job.bandRows = bandRows;
  const BevelJobMaps maps = {alphaMap.data(), intermediate.data(),
                             heightMap.data(), scratchRow.data()};
  RunBevelJobOnMaps(&job, &maps);
}

// What a render cannot do with less traffic if every map makes a trip
// through memory, each pass a plain memset or memcpy over buffers of the
// job's sizes:
//   the host's fill and copy:  memset of the output, memcpy input -> output;
//   the job's zeroing:         memset of the three maps and the scratch row
//                              (5 bytes a pixel and the row);
//   each map written once and read once, and the layer written, as the
//   stages move them: output -> alpha map (w h bytes), alpha map -> both
//   halves of the intermediate map, intermediate -> height map, height map
//   -> the planes, then the shadow plane -> the output and a memset of the
//   rest of the output's bytes.
void JobStages::StreamFloor() {
  const size_t pixels = size_t(w) * h;
  const size_t imageBytes = pixels * sizeof(Pixel8);
  const size_t mapBytes = alphaMap.size();
  uint8_t* out = reinterpret_cast<uint8_t*>(output.pixels.data());
  uint8_t* inter = reinterpret_cast<uint8_t*>(intermediate.data());
  uint8_t* height = reinterpret_cast<uint8_t*>(heightMap.data());
  std::memset(out, 0, imageBytes);
  std::memcpy(out, input.pixels.data(), imageBytes);
  ZeroBuffers(this, true);
  std::memcpy(alphaMap.data(), out, std::min(mapBytes, imageBytes));
  std::memcpy(inter, alphaMap.data(), mapBytes);
  std::memcpy(inter + mapBytes, alphaMap.data(), mapBytes);
  std::memcpy(height, inter, 2 * mapBytes);
  std::memcpy(inter, height, 2 * mapBytes);
  std::memcpy(out, inter, pixels);
  std::memset(out + pixels, 0, imageBytes - pixels);
}

// The host's fill and copy (a memset of the output, a memcpy of the layer
// into it), the layer read once (a sum over its words) and the output
// written once (a memset): what any render moves, with its maps kept in the
// cache.
void JobStages::LeastTraffic() {
  const size_t imageBytes = size_t(w) * h * sizeof(Pixel8);
  uint8_t* out = reinterpret_cast<uint8_t*>(output.pixels.data());
  std::memset(out, 0, imageBytes);
  std::memcpy(out, input.pixels.data(), imageBytes);
  uint64_t sum = 0;
  for (size_t k = 0; k + 8 <= imageBytes; k += 8) {
    uint64_t word;
    std::memcpy(&word, out + k, 8);
    sum += word;
  }
  benchmark::DoNotOptimize(sum);
  std::memset(out, 0x7F, imageBytes);
}

double JobStages::SlopedShare() const {
  const int32_t rowsShaded = h - 1;
  const int32_t columnsShaded = w - 1;
  size_t sloped = 0;
  for (int32_t i = 0; i < rowsShaded; ++i) {
    const uint16_t* t = heightMap.data() + size_t(i) * w;
    const uint16_t* m = t + w;
    const uint16_t* b = m + w;
    for (int32_t j = 0; j < columnsShaded; ++j) {
      const int32_t gx =
          (t[j] + m[j] + b[j]) - (t[j + 2] + m[j + 2] + b[j + 2]);
      const int32_t gy =
          (b[j] + b[j + 1] + b[j + 2]) - (t[j] + t[j + 1] + t[j + 2]);
      sloped += gx != 0 || gy != 0;
    }
  }
  return static_cast<double>(sloped) /
         (static_cast<double>(rowsShaded) * columnsShaded);
}

}  // namespace bench
