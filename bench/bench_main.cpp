// bevel_bench: for each layer size and Blur, in one run,
//   render/...                 the render command through the entry point;
//   job/FORM/bands|stages/...  the bevel job with one form of the kernels,
//                              band by band as the render runs it, or stage
//                              by stage, on the benchmark's own buffers;
//   bands:N/...                the job in bands of N rows, the widest form;
//   floor/...                  memset and memcpy passes over those buffers
//                              that move the bytes a render must if every
//                              map makes a trip through memory;
//   least/...                  the least a render can move: the host's fill
//                              and copy, the layer read once, the output
//                              written once;
//   paired/..., paired-least/...  the floor (or the least) and the render in
//                              turn, both timed every round, for a ratio a
//                              drifting machine moves less;
//   stage/NAME/FORM            each stage alone;
// then a summary of the ratios: the render against the floor and the least,
// the forms against each other and the band order against the stages, stage
// by stage, Blur 20 against Blur 5. On a busy machine,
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
#include "render/bevel_job.h"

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

// The forms of the kernels this build and this processor run, by name.
std::vector<std::pair<BevelKernels, std::string>> Forms() {
  std::vector<std::pair<BevelKernels, std::string>> forms;
  for (const auto& [form, name] : {std::pair{KernelForm::kPlain, "plain"},
                                   std::pair{KernelForm::kSse2, "sse2"},
                                   std::pair{KernelForm::kAvx2, "avx2"}}) {
    BevelKernels kernels;
    if (ChooseBevelKernels(form, &kernels)) {
      forms.emplace_back(kernels, name);
    }
  }
  return forms;
}

const int32_t kBandSweep[] = {4, 8, 16, 32, 64, 128};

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
  const auto forms = Forms();
  std::printf("\nSummary (ms per render, real time)\n");
  for (const Config& c : configs) {
    const std::string name = c.Name();
    const double render = results.Get("render/" + name);
    const double floor = results.Get("floor/" + name);
    const double least = results.Get("least/" + name);
    if (render == 0.0 && floor == 0.0) {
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
    std::printf(
        "  least a render moves      %8.2f   render / least       %5.2f\n",
        least, Ratio(render, least));
    for (const char* pairing : {"paired/", "paired-least/"}) {
      const std::string paired = pairing + name;
      if (results.Counter(paired, "ratio") > 0.0) {
        std::printf("  %-14s render %.2f, other %.2f   render / other %5.2f\n",
                    pairing, results.Counter(paired, "render_ms"),
                    results.Counter(paired, "floor_ms"),
                    results.Counter(paired, "ratio"));
      }
    }
    // The jobs: each form stage by stage and band by band.
    const double sse2Stages = results.Get("job/sse2/stages/" + name);
    std::printf("  %-8s %10s %10s %14s %16s\n", "job", "stages", "bands",
                "stages / bands", "SSE2 stages / it");
    for (const auto& [kernels, form] : forms) {
      const double stages = results.Get("job/" + form + "/stages/" + name);
      const double bands = results.Get("job/" + form + "/bands/" + name);
      std::printf("  %-8s %10.2f %10.2f %14.2f %16.2f\n", form.c_str(), stages,
                  bands, Ratio(stages, bands), Ratio(sse2Stages, bands));
    }
    // Each stage alone, in every form.
    std::printf("  %-8s", "stage");
    for (const auto& [kernels, form] : forms) {
      std::printf(" %10s", form.c_str());
    }
    std::printf("\n");
    for (const auto& [stage, stageName] : kStages) {
      std::printf("  %-8s", stageName);
      for (const auto& [kernels, form] : forms) {
        std::printf(" %10.2f", results.Get(std::string("stage/") + stageName +
                                           "/" + form + "/" + name));
      }
      std::printf("\n");
    }
    std::printf("  bands of");
    for (const int32_t rows : kBandSweep) {
      std::printf(" %6d", rows);
    }
    std::printf("\n          ");
    for (const int32_t rows : kBandSweep) {
      std::printf(" %6.2f",
                  results.Get("bands:" + std::to_string(rows) + "/" + name));
    }
    std::printf("   (the job uses %d)\n", kJobBandRows);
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
    // The job: each form band by band and stage by stage.
    for (const auto& [kernels, form] : Forms()) {
      for (const bool bands : {true, false}) {
        benchmark::RegisterBenchmark(
            ("job/" + form + (bands ? "/bands/" : "/stages/") + name).c_str(),
            [c, kernels = kernels, bands](benchmark::State& state) {
              JobStages& job = JobFor(c);
              for (auto _ : state) {
                state.PauseTiming();
                job.CopyLayer();
                state.ResumeTiming();
                job.RunJob(kernels, bands ? 0 : kJobStageByStage);
                benchmark::ClobberMemory();
              }
              SetRate(state, c);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
    // Bands of other heights, with the widest form.
    for (const int32_t rows : kBandSweep) {
      benchmark::RegisterBenchmark(
          ("bands:" + std::to_string(rows) + "/" + name).c_str(),
          [c, rows](benchmark::State& state) {
            JobStages& job = JobFor(c);
            BevelKernels kernels;
            ChooseBevelKernels(KernelForm::kBest, &kernels);
            for (auto _ : state) {
              state.PauseTiming();
              job.CopyLayer();
              state.ResumeTiming();
              job.RunJob(kernels, rows);
              benchmark::ClobberMemory();
            }
            SetRate(state, c);
          })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    // The render and the floor, and the render and the least, timed in
    // turn, round by round.
    benchmark::RegisterBenchmark(("paired/" + name).c_str(),
                                 [c](benchmark::State& state) {
                                   JobStages& job = JobFor(c);
                                   RenderBesideOther(
                                       state, c.width, c.height, c.blur,
                                       [&job] { job.StreamFloor(); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("paired-least/" + name).c_str(),
                                 [c](benchmark::State& state) {
                                   JobStages& job = JobFor(c);
                                   RenderBesideOther(
                                       state, c.width, c.height, c.blur,
                                       [&job] { job.LeastTraffic(); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    for (const bool least : {false, true}) {
      benchmark::RegisterBenchmark(
          ((least ? "least/" : "floor/") + name).c_str(),
          [c, least](benchmark::State& state) {
            JobStages& job = JobFor(c);
            for (auto _ : state) {
              if (least) {
                job.LeastTraffic();
              } else {
                job.StreamFloor();
              }
              benchmark::ClobberMemory();
            }
            SetRate(state, c);
          })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    for (const auto& [stage, stageName] : kStages) {
      for (const auto& [kernels, form] : Forms()) {
        benchmark::RegisterBenchmark(
            (std::string("stage/") + stageName + "/" + form + "/" + name)
                .c_str(),
            [c, kernels = kernels, stage = stage](benchmark::State& state) {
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
