// bevel_bench: for each layer size and Blur, in one run,
//   render/...            the render command through the entry point;
//   job/optimised|plain   the bevel job's stages with either set of kernels,
//                         on the benchmark's own buffers of the job's sizes;
//   floor/...             memset and memcpy passes over those buffers that
//                         move the bytes a render must (job_stages.cpp);
//   paired/...            the floor and the render in turn, both timed every
//                         round, for a ratio a drifting machine moves less;
//   stage/NAME/KERNELS    each stage alone;
// then a summary of the ratios: render against the floor, plain against
// optimised kernels, Blur 20 against Blur 5. On a busy machine,
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// interleaves the repetitions and the summary takes the fastest of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/job_stages.h"
#include "bench/render_bench.h"
#include "bench/silhouette.h"

namespace bench {
namespace {

struct Config {
  int32_t width, height, blur;  // the layer and the Blur
  int32_t outputWidth, outputHeight;

  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) +
           "/blur:" + std::to_string(blur);
  }
};

const std::pair<Stage, const char*> kStages[] = {
    {Stage::kZero, "zero"},   {Stage::kAlpha, "alpha"},
    {Stage::kRows, "rows"},   {Stage::kColumns, "columns"},
    {Stage::kShade, "shade"}, {Stage::kWrite, "write"}};

const char* KernelsName(Kernels kernels) {
  return kernels == Kernels::kPlain ? "plain" : "optimised";
}

// The job of the configuration being measured; one at a time, since a 4K
// job holds about 100 MB.
JobStages& JobFor(const Config& config) {
  static std::tuple<int32_t, int32_t, int32_t> key;
  static std::unique_ptr<JobStages> job;
  const auto wanted =
      std::make_tuple(config.outputWidth, config.outputHeight, config.blur);
  if (!job || key != wanted) {
    job.reset();
    job = std::make_unique<JobStages>(config.outputWidth, config.outputHeight,
                                      config.blur);
    key = wanted;
  }
  return *job;
}

void SetRate(benchmark::State& state, const Config& config) {
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(config.outputWidth) * config.outputHeight *
          static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// Milliseconds per iteration of every finished benchmark, by name; the least
// of its repetitions when run with --benchmark_repetitions.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        std::string name = run.benchmark_name();
        for (const std::string suffix : {"/real_time", "/manual_time"}) {
          if (name.size() > suffix.size() &&
              name.compare(name.size() - suffix.size(), suffix.size(),
                           suffix) == 0) {
            name.resize(name.size() - suffix.size());
          }
        }
        // With repetitions, the fastest: the one least disturbed.
        const double time = run.GetAdjustedRealTime();
        const auto found = milliseconds.find(name);
        if (found == milliseconds.end() || time < found->second) {
          milliseconds[name] = time;
        }
        for (const char* counter : {"render_ms", "floor_ms", "ratio"}) {
          const auto value = run.counters.find(counter);
          if (value != run.counters.end()) {
            counters[name + "#" + counter].push_back(value->second.value);
          }
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Get(const std::string& name) const {
    const auto found = milliseconds.find(name);
    return found == milliseconds.end() ? 0.0 : found->second;
  }

  // The median of a counter's values over the repetitions; 0 if none.
  double Counter(const std::string& name, const char* counter) const {
    const auto found = counters.find(name + "#" + counter);
    if (found == counters.end() || found->second.empty()) {
      return 0.0;
    }
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  std::map<std::string, double> milliseconds;
  std::map<std::string, std::vector<double>> counters;
};

double Ratio(double a, double b) { return b > 0.0 ? a / b : 0.0; }

void PrintSummary(
    const SummaryReporter& results, const std::vector<Config>& configs,
    const std::map<std::string, std::pair<double, double>>& shares) {
  std::printf("\nSummary (ms per render, real time)\n");
  for (const Config& c : configs) {
    const std::string name = c.Name();
    const double render = results.Get("render/" + name);
    const double floor = results.Get("floor/" + name);
    const double fast = results.Get("job/optimised/" + name);
    const double plain = results.Get("job/plain/" + name);
    // The render command with the plain kernels: the same host work around
    // the job, the plain job in place of the optimised one.
    const double plainRender = render - fast + plain;
    if (render == 0.0 && floor == 0.0 && fast == 0.0 && plain == 0.0) {
      continue;  // filtered out of this run
    }
    const auto share = shares.at(name);
    std::printf(
        "\n%s  (output %dx%d; layer pixels not 0: %.1f %%; sloped windows: "
        "%.1f %%)\n",
        name.c_str(), c.outputWidth, c.outputHeight, 100.0 * share.first,
        100.0 * share.second);
    std::printf("  render command            %8.2f\n", render);
    std::printf(
        "  floor (memset/memcpy)     %8.2f   render / floor       %5.2f\n",
        floor, Ratio(render, floor));
    const std::string paired = "paired/" + name;
    if (results.Counter(paired, "ratio") > 0.0) {
      std::printf(
          "  paired rounds: render %.2f, floor %.2f   render / floor       "
          "%5.2f\n",
          results.Counter(paired, "render_ms"),
          results.Counter(paired, "floor_ms"),
          results.Counter(paired, "ratio"));
    }
    std::printf("  job, optimised kernels    %8.2f\n", fast);
    std::printf(
        "  job, plain kernels        %8.2f   plain / optimised    %5.2f\n",
        plain, Ratio(plain, fast));
    std::printf(
        "  render, plain kernels     %8.2f   (render - optimised job + "
        "plain job)\n",
        plainRender);
    std::printf(
        "                                       plain render / render "
        "%5.2f\n",
        Ratio(plainRender, render));
    std::printf("  %-10s %10s %10s %8s\n", "stage", "plain", "optimised",
                "ratio");
    for (const auto& [stage, stageName] : kStages) {
      const double p =
          results.Get(std::string("stage/") + stageName + "/plain/" + name);
      const double f =
          results.Get(std::string("stage/") + stageName + "/optimised/" + name);
      std::printf("  %-10s %10.2f %10.2f %8.2f\n", stageName, p, f,
                  Ratio(p, f));
    }
  }
  std::printf("\nBlur 20 / Blur 5 (render command)\n");
  for (const Config& c : configs) {
    if (c.blur != 20) {
      continue;
    }
    Config five = c;
    five.blur = 5;
    std::printf("  %dx%d  %5.2f\n", c.width, c.height,
                Ratio(results.Get("render/" + c.Name()),
                      results.Get("render/" + five.Name())));
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  std::vector<Config> configs;
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    for (const int32_t blur : {5, 20}) {
      Config config{w, h, blur, 0, 0};
      if (!RenderOutputSize(w, h, blur, &config.outputWidth,
                            &config.outputHeight)) {
        std::fprintf(stderr, "bevel_bench: the plug-in's setup failed\n");
        return 1;
      }
      configs.push_back(config);
    }
  }
  std::map<std::string, std::pair<double, double>> shares;
  for (const Config& c : configs) {
    const std::string name = c.Name();
    shares[name] = {Coverage(Silhouette(c.width, c.height)),
                    JobFor(c).SlopedShare()};
    // Interleaved per configuration: the render, the jobs, the floor, then
    // each stage with both kernels.
    benchmark::RegisterBenchmark(("render/" + name).c_str(),
                                 [c](benchmark::State& state) {
                                   RenderCommand(state, c.width, c.height,
                                                 c.blur);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Kernels kernels : {Kernels::kOptimised, Kernels::kPlain}) {
      benchmark::RegisterBenchmark(
          (std::string("job/") + KernelsName(kernels) + "/" + name).c_str(),
          [c, kernels](benchmark::State& state) {
            JobStages& job = JobFor(c);
            for (auto _ : state) {
              job.RunAll(kernels);
              benchmark::ClobberMemory();
            }
            SetRate(state, c);
          })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    // The render and the floor timed in turn, round by round.
    benchmark::RegisterBenchmark(("paired/" + name).c_str(),
                                 [c](benchmark::State& state) {
                                   JobStages& job = JobFor(c);
                                   RenderBesideOther(
                                       state, c.width, c.height, c.blur,
                                       [&job] { job.StreamFloor(); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("floor/" + name).c_str(),
                                 [c](benchmark::State& state) {
                                   JobStages& job = JobFor(c);
                                   for (auto _ : state) {
                                     job.StreamFloor();
                                     benchmark::ClobberMemory();
                                   }
                                   SetRate(state, c);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const auto& [stage, stageName] : kStages) {
      for (const Kernels kernels : {Kernels::kPlain, Kernels::kOptimised}) {
        benchmark::RegisterBenchmark(
            (std::string("stage/") + stageName + "/" + KernelsName(kernels) +
             "/" + name)
                .c_str(),
            [c, kernels, stage = stage](benchmark::State& state) {
              JobStages& job = JobFor(c);
              // Repeated runs of one stage leave its own input alone.
              job.RunBefore(stage);
              for (auto _ : state) {
                job.Run(stage, kernels);
                benchmark::ClobberMemory();
              }
              SetRate(state, c);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter, configs, shares);
  benchmark::Shutdown();
  return 0;
}
