// Each stage of the bevel job alone, on a w x h output holding the
// silhouette, with the job's buffers, pitches and blur area: alpha
// extraction, the row pass, the column pass, the shading and the layer
// write. Buffers come from the benchmark, not from host handles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/silhouette.h"
#include "blur/blur_height_map.h"
#include "blur/blur_passes.h"
#include "blur/blur_span_plan.h"
#include "render/bevel_job.h"
#include "shade/shade_height_map.h"

namespace bench {
namespace {

constexpr double kElevation = 30.0;
constexpr double kAngle = 300.0;  // the defaults: 120, turned by Down
constexpr int32_t kDepth = 5;

// One job's maps for a w x h output, laid out as the job lays them out.
struct Stages {
  int32_t w;
  int32_t h;
  int32_t radius;
  devhost::Image output;
  LayerImage view;
  std::vector<uint8_t> alphaMap;       // (w + 1)(h + 1), pitch w
  std::vector<uint16_t> intermediate;  // (w + 1)(h + 1), pitch w; the planes
  std::vector<uint16_t> heightMap;     // (w + 1)(h + 1), pitch w
  std::vector<int32_t> scratchRow;     // 2 max(w + 1, h + 1)
  BlurSpanPlan rows{};
  BlurSpanPlan columns{};

  Stages(int32_t width, int32_t height, int32_t r)
      : w(width),
        h(height),
        radius(r),
        output(Silhouette(width, height)),
        view(output.View()),
        alphaMap(size_t(w + 1) * (h + 1)),
        intermediate(size_t(w + 1) * (h + 1)),
        heightMap(size_t(w + 1) * (h + 1)),
        scratchRow(2 * size_t(std::max(w + 1, h + 1))) {
    // The blur area: rows and columns 1 to h-1 and w-1 as both rectangles.
    PlanBlurSpan(1, w - 1, 1, w - 1, radius, &rows);
    PlanBlurSpan(1, h - 1, 1, h - 1, radius, &columns);
  }

  uint8_t* ShadowPlane() {
    return reinterpret_cast<uint8_t*>(intermediate.data());
  }
  uint8_t* HighlightPlane() { return ShadowPlane() + alphaMap.size(); }

  void RowPass() {
    BlurRows(&rows, alphaMap.data(), intermediate.data(), h - 2, w, 2 * w,
             radius * radius);
  }

  void ColumnPass() {
    BlurColumns(&columns, intermediate.data(), heightMap.data(),
                scratchRow.data(), w - 2, 2 * w, 2 * w, radius * radius);
  }

  void Shade() {
    ShadeHeightMap(kAngle, kElevation, kDepth, heightMap.data(),
                   HighlightPlane(), ShadowPlane(), h - 1, w - 1, 2 * w, w);
  }
};

enum class Stage { kAlpha, kRows, kColumns, kShade, kWrite };

void RunStage(benchmark::State& state, Stage stage) {
  const int32_t w = static_cast<int32_t>(state.range(0));
  const int32_t h = static_cast<int32_t>(state.range(1));
  const int32_t radius = static_cast<int32_t>(state.range(2));
  Stages job(w, h, radius);
  // Every stage finds what the stages before it left.
  ExtractAlphaMap(&job.view, job.alphaMap.data());
  job.RowPass();
  job.ColumnPass();
  job.Shade();
  const Pixel8 color{255, 255, 255, 255};

  for (auto _ : state) {
    switch (stage) {
      case Stage::kAlpha:
        ExtractAlphaMap(&job.view, job.alphaMap.data());
        break;
      case Stage::kRows:
        job.RowPass();
        break;
      case Stage::kColumns:
        job.ColumnPass();
        break;
      case Stage::kShade:
        job.Shade();
        break;
      case Stage::kWrite:
        WriteBevelLayer(job.ShadowPlane(), &color, &job.view);
        break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(w) * h * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_AlphaExtraction(benchmark::State& state) {
  RunStage(state, Stage::kAlpha);
}
void BM_RowPass(benchmark::State& state) { RunStage(state, Stage::kRows); }
void BM_ColumnPass(benchmark::State& state) {
  RunStage(state, Stage::kColumns);
}
void BM_Shading(benchmark::State& state) { RunStage(state, Stage::kShade); }
void BM_LayerWrite(benchmark::State& state) { RunStage(state, Stage::kWrite); }

// Sizes and blur radii; stages the blur does not touch still see the height
// map and planes of that radius.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "blur"});
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    for (int blur : {5, 20}) {
      b->Args({w, h, blur});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

void OneBlur(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "blur"});
  b->Args({1920, 1080, 5});
  b->Args({3840, 2160, 5});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AlphaExtraction)->Apply(OneBlur);
BENCHMARK(BM_RowPass)->Apply(Sizes);
BENCHMARK(BM_ColumnPass)->Apply(Sizes);
BENCHMARK(BM_Shading)->Apply(Sizes);
BENCHMARK(BM_LayerWrite)->Apply(OneBlur);

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
