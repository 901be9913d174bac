// PNG reading and writing beside the render, on a 3840 x 2160 layer: the
// encoder's settings one by one (time and size), devhost's own read and
// write, a plain decode and encode of the same image, `devhost render` end
// to end as a user runs it, and, when it is installed, `vips copy` of the
// same file (Debian's libvips-tools) as a general image tool's copy. Then
// `devhost batch` of 16 such frames on one thread and on several, and the
// speed-up of --jobs 8 over --jobs 1 from rounds that run both in turn.
//
// Wall-clock times (the processes are timed from outside). Run with
// build/release/bench/png_bench; the files live in a temporary folder that
// is removed at the end.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/silhouette.h"
#include "devhost/core/dev_host.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/io/png_output.h"
#include "host/plugin_main.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 3840;
constexpr int32_t kHeight = 2160;
constexpr int kFrames = 16;
// The longer batch of the paired rounds: the start of the workers and the
// last frames, when fewer are left than workers, weigh less in it.
constexpr int kLongBatchFrames = 48;

// The layer as a file, the render of it, and the frames of a batch, made
// once for the whole run.
struct Files {
  fs::path folder;
  std::string layer;
  devhost::Image render;
  bool ready = false;

  Files() {
    folder = fs::temp_directory_path() / "devhost-png-bench";
    fs::remove_all(folder);
    fs::create_directories(folder / "frames");
    layer = (folder / "layer.png").string();
    std::string why;
    const devhost::Image& image = Silhouette(kWidth, kHeight);
    if (!devhost::WritePng(layer, image, {}, &why)) {
      std::fprintf(stderr, "png_bench: %s: %s\n", layer.c_str(), why.c_str());
      return;
    }
    fs::create_directories(folder / "frames48");
    for (int i = 0; i < kLongBatchFrames; ++i) {
      const std::string name = "frame" + std::to_string(i) + ".png";
      if (i < kFrames) {
        fs::copy_file(layer, folder / "frames" / name);
      }
      fs::copy_file(layer, folder / "frames48" / name);
    }
    devhost::RenderRequest request;
    request.input = image;
    // The defaults: the shadow side in opaque white.
    devhost::RenderResult result = devhost::RunRender(PluginMain, request);
    render = std::move(result.output);
    ready = result.error == kHostOk;
  }
  ~Files() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// One encoder setting: zlib level (range 0), the filter choice bits
// (range 1) and zlib's strategy (range 2), on the render (flat colour with
// alpha).
void BM_EncodeRender(benchmark::State& state) {
  Files& files = Shared();
  if (!files.ready) {
    state.SkipWithError("no render");
    return;
  }
  const devhost::PngCompression compression{static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1)),
                                            static_cast<int>(state.range(2))};
  size_t bytes = 0;
  for (auto _ : state) {
    std::string why;
    bytes = devhost::EncodePng(files.render, {}, &why, compression).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_EncodeRender)
    ->ArgNames({"level", "filters", "strategy"})
    // Filter bits: 8 none, 16 sub, 32 up, 128 paeth, 248 all (adaptive).
    // Strategies: 0 zlib's default, 1 filtered (spng's default), 3 RLE.
    ->ArgsProduct({{1, 3, 6}, {8, 16, 32, 128, 248}, {0, 1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DevhostRead(benchmark::State& state) {
  Files& files = Shared();
  for (auto _ : state) {
    devhost::Image image;
    std::string why;
    if (!devhost::ReadPngLayer(files.layer, &image, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_DevhostRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DevhostWriteRender(benchmark::State& state) {
  Files& files = Shared();
  const std::string path = (files.folder / "written.png").string();
  for (auto _ : state) {
    std::string why;
    if (!devhost::WritePng(path, files.render, {}, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
}
BENCHMARK(BM_DevhostWriteRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same image decoded and encoded again, in-process, no render.
void BM_DecodeEncodeLayer(benchmark::State& state) {
  Files& files = Shared();
  const std::string path = (files.folder / "copied.png").string();
  for (auto _ : state) {
    devhost::Image image;
    std::string why;
    if (!devhost::ReadPngLayer(files.layer, &image, &why) ||
        !devhost::WritePng(path, image, {}, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
}
BENCHMARK(BM_DecodeEncodeLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command a user runs: process start, plug-in load, read, render,
// write.
void BM_DevhostRenderProcess(benchmark::State& state) {
  Files& files = Shared();
  const std::string command = std::string("'") + DEVHOST_PATH + "' render '" +
                              files.layer + "' '" +
                              (files.folder / "render.png").string() + "'";
  for (auto _ : state) {
    if (!Run(command)) {
      state.SkipWithError("devhost render failed");
      return;
    }
  }
}
BENCHMARK(BM_DevhostRenderProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_VipsCopyProcess(benchmark::State& state) {
  Files& files = Shared();
  if (!Run("command -v vips")) {
    state.SkipWithError(
        "vips is not installed (apt-get install libvips-tools)");
    return;
  }
  const std::string command = "vips copy '" + files.layer + "' '" +
                              (files.folder / "vips.png").string() + "'";
  for (auto _ : state) {
    if (!Run(command)) {
      state.SkipWithError("vips copy failed");
      return;
    }
  }
}
BENCHMARK(BM_VipsCopyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// devhost batch of the frames (16, or with `frames` 48 the longer batch's)
// with --jobs `jobs`.
std::string BatchCommand(int jobs, int frames = kFrames) {
  Files& files = Shared();
  const char* folder = frames == kFrames ? "frames" : "frames48";
  return std::string("'") + DEVHOST_PATH + "' batch '" +
         (files.folder / folder).string() + "' --out-dir '" +
         (files.folder / "bevelled").string() + "' --jobs " +
         std::to_string(jobs);
}

// devhost batch of the frames; range 0 is --jobs.
void BM_DevhostBatchProcess(benchmark::State& state) {
  const std::string command = BatchCommand(int(state.range(0)));
  for (auto _ : state) {
    if (!Run(command)) {
      state.SkipWithError("devhost batch failed");
      return;
    }
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(kFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DevhostBatchProcess)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --jobs 1 and --jobs 8 in turn, each round timing both, so that a drift
// of what a shared machine leaves free moves both alike: "speed-up" is the
// median of the rounds' ratios (the time is the rounds' own). Range 0 is
// the number of frames, 16 or 48. The goal: 6.5 on 16 frames, 7 on 48.
void BM_DevhostBatchSpeedUp(benchmark::State& state) {
  const int frames = int(state.range(0));
  const std::string one = BatchCommand(1, frames);
  const std::string eight = BatchCommand(8, frames);
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ranOne = Run(one);
    const auto middle = std::chrono::steady_clock::now();
    const bool ranEight = Run(eight);
    const auto end = std::chrono::steady_clock::now();
    if (!ranOne || !ranEight) {
      state.SkipWithError("devhost batch failed");
      return;
    }
    ratios.push_back(std::chrono::duration<double>(middle - start).count() /
                     std::chrono::duration<double>(end - middle).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["speed-up"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_DevhostBatchSpeedUp)
    ->ArgName("frames")
    ->Arg(kFrames)
    ->Arg(kLongBatchFrames)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace bench

BENCHMARK_MAIN();
