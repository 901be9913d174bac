// kernel_forms_bench: the SSE2 and the AVX2 forms of the column pass and the
// shading side by side, on the maps of the bevel job for 1920 x 1080 and
// 3840 x 2160 layers at Blur 5 and 20 (bench/job_stages.h):
//   forms/columns/FORM/...       the column pass alone;
//   forms/shade/FORM/...         the shading alone;
//   forms/pair/COLUMNS+SHADE/... the row pass (untimed), the column pass
//                                and the shading, as in the job; the last
//                                two timed together, with each one's own
//                                milliseconds (columns_ms, shade_ms), to see
//                                what the column pass's form does to the
//                                shading that follows it;
//   forms/after/SHADE/...        the same, the column pass's form taking
//                                turns from one round to the next, so that
//                                drift on a shared machine moves both
//                                alike: the median shading milliseconds
//                                after each form (after_sse2_ms,
//                                after_avx2_ms), their ratio, and the same
//                                with a pause of `pause_us` between the
//                                passes (paused_ratio).
// The AVX2 forms are skipped where the processor lacks AVX2. Pin it to one
// core for steady figures: taskset -c 2 build/release/bench/kernel_forms_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/job_stages.h"
#include "blur/blur_passes.h"
#include "blur/blur_passes_avx2.h"
#include "cpu/cpu_support.h"
#include "shade/light_vector.h"
#include "shade/shade_planes.h"
#include "shade/shade_planes_avx2.h"

namespace bench {
namespace {

enum class Form { kSse2, kAvx2 };

const char* FormName(Form form) {
  return form == Form::kSse2 ? "sse2" : "avx2";
}

struct Config {
  int32_t width, height, blur;
  int32_t OutputWidth() const { return width + 2 + 2 * blur; }
  int32_t OutputHeight() const { return height + 2 + 2 * blur; }
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) +
           "/blur:" + std::to_string(blur);
  }
};

// One job's maps at a time: a 4K job holds about 100 MB.
JobStages& JobFor(const Config& config) {
  static std::tuple<int32_t, int32_t, int32_t> key;
  static std::unique_ptr<JobStages> job;
  const auto wanted = std::make_tuple(config.width, config.height, config.blur);
  if (!job || key != wanted) {
    job.reset();
    job = std::make_unique<JobStages>(config.OutputWidth(),
                                      config.OutputHeight(), config.blur);
    key = wanted;
  }
  return *job;
}

// The column pass as the job's stage runs it, in the given form.
void RunColumns(JobStages& job, Form form) {
  const int32_t w = job.w;
  (form == Form::kSse2 ? BlurColumns : BlurColumnsAvx2)(
      &job.columns, job.intermediate.data(), job.heightMap.data(),
      job.scratchRow.data(), w - 2, 2 * w, 2 * w, job.radius * job.radius);
}

// The shading as the job's stage runs it (the default light, turned by
// Down), in the given form, into the job's planes.
void RunShade(JobStages& job, Form form) {
  LightVector light{};
  light.angle = 300.0;
  light.elevation = 30.0;
  light.depth = 5;
  ComputeLightVector(&light);
  (form == Form::kSse2 ? ShadePlanes : ShadePlanesAvx2)(
      job.heightMap.data(), job.HighlightPlane(), job.ShadowPlane(), job.h - 1,
      job.w - 1, 2 * job.w, job.w, light.lightZTerm, light.lightX, light.lightY,
      light.normalZSquared);
}

bool Unsupported(benchmark::State& state, Form a, Form b) {
  if ((a == Form::kAvx2 || b == Form::kAvx2) && !CpuSupportsAvx2()) {
    state.SkipWithError("no AVX2 on this processor or system");
    return true;
  }
  return false;
}

void Columns(benchmark::State& state, Config config, Form form) {
  if (Unsupported(state, form, form)) {
    return;
  }
  JobStages& job = JobFor(config);
  job.RunBefore(Stage::kColumns);
  for (auto _ : state) {
    RunColumns(job, form);
    benchmark::ClobberMemory();
  }
}

void Shade(benchmark::State& state, Config config, Form form) {
  if (Unsupported(state, form, form)) {
    return;
  }
  JobStages& job = JobFor(config);
  job.RunBefore(Stage::kShade);
  for (auto _ : state) {
    RunShade(job, form);
    benchmark::ClobberMemory();
  }
}

void Pair(benchmark::State& state, Config config, Form columns, Form shade) {
  if (Unsupported(state, columns, shade)) {
    return;
  }
  JobStages& job = JobFor(config);
  job.RunBefore(Stage::kColumns);
  using Clock = std::chrono::steady_clock;
  double columnsSeconds = 0.0;
  double shadeSeconds = 0.0;
  for (auto _ : state) {
    // The planes lie in the intermediate map's buffer, as in the job: the
    // row pass gives the column pass its input again, untimed.
    job.Run(Stage::kRows, Kernels::kOptimised);
    benchmark::ClobberMemory();
    const auto start = Clock::now();
    RunColumns(job, columns);
    benchmark::ClobberMemory();
    const auto middle = Clock::now();
    RunShade(job, shade);
    benchmark::ClobberMemory();
    const auto end = Clock::now();
    const double first = std::chrono::duration<double>(middle - start).count();
    const double second = std::chrono::duration<double>(end - middle).count();
    columnsSeconds += first;
    shadeSeconds += second;
    state.SetIterationTime(first + second);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["columns_ms"] = 1000.0 * columnsSeconds / n;
  state.counters["shade_ms"] = 1000.0 * shadeSeconds / n;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// One round: the row pass and the column pass of the given form untimed, a
// pause of `pause` (none when zero), then the shading's seconds.
double ShadeSecondsAfter(JobStages& job, Form columns, Form shade,
                         std::chrono::microseconds pause) {
  using Clock = std::chrono::steady_clock;
  job.Run(Stage::kRows, Kernels::kOptimised);
  RunColumns(job, columns);
  benchmark::ClobberMemory();
  const auto paused = Clock::now();
  while (Clock::now() - paused < pause) {
  }
  const auto start = Clock::now();
  RunShade(job, shade);
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void After(benchmark::State& state, Config config, Form shade) {
  if (Unsupported(state, Form::kAvx2, shade)) {
    return;
  }
  JobStages& job = JobFor(config);
  job.RunBefore(Stage::kColumns);
  const std::chrono::microseconds pause(2000);
  std::vector<double> afterSse2, afterAvx2, pausedSse2, pausedAvx2;
  for (auto _ : state) {
    const double a = ShadeSecondsAfter(job, Form::kSse2, shade, {});
    const double b = ShadeSecondsAfter(job, Form::kAvx2, shade, {});
    const double c = ShadeSecondsAfter(job, Form::kSse2, shade, pause);
    const double d = ShadeSecondsAfter(job, Form::kAvx2, shade, pause);
    afterSse2.push_back(a);
    afterAvx2.push_back(b);
    pausedSse2.push_back(c);
    pausedAvx2.push_back(d);
    state.SetIterationTime(a + b + c + d);
  }
  const double sse2 = Median(afterSse2);
  const double avx2 = Median(afterAvx2);
  state.counters["after_sse2_ms"] = 1000.0 * sse2;
  state.counters["after_avx2_ms"] = 1000.0 * avx2;
  state.counters["ratio"] = sse2 > 0.0 ? avx2 / sse2 : 0.0;
  state.counters["pause_us"] = static_cast<double>(pause.count());
  const double paused = Median(pausedSse2);
  state.counters["paused_ratio"] =
      paused > 0.0 ? Median(pausedAvx2) / paused : 0.0;
}

void RegisterAll() {
  for (const Config config : {Config{1920, 1080, 5}, Config{1920, 1080, 20},
                              Config{3840, 2160, 5}, Config{3840, 2160, 20}}) {
    for (const Form form : {Form::kSse2, Form::kAvx2}) {
      benchmark::RegisterBenchmark(
          ("forms/columns/" + std::string(FormName(form)) + "/" + config.Name())
              .c_str(),
          Columns, config, form)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(
          ("forms/shade/" + std::string(FormName(form)) + "/" + config.Name())
              .c_str(),
          Shade, config, form)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    for (const auto& [columns, shade] : {std::pair{Form::kSse2, Form::kSse2},
                                         std::pair{Form::kAvx2, Form::kSse2},
                                         std::pair{Form::kSse2, Form::kAvx2},
                                         std::pair{Form::kAvx2, Form::kAvx2}}) {
      benchmark::RegisterBenchmark(
          ("forms/pair/" + std::string(FormName(columns)) + "+" +
           FormName(shade) + "/" + config.Name())
              .c_str(),
          Pair, config, columns, shade)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
    for (const Form shade : {Form::kSse2, Form::kAvx2}) {
      benchmark::RegisterBenchmark(
          ("forms/after/" + std::string(FormName(shade)) + "/" + config.Name())
              .c_str(),
          After, config, shade)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->MinTime(1.0);
    }
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
