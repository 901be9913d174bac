/*
 * Drives the plug-in's entry point as a host would and times its render command alone. A session
 * is set up and its declared parameters are copied into records, then frame setup reports the
 * output size and origin that the render needs. RenderSetup does all this once, outside the timed
 * loop, and holds the buffers that every round reuses. The two benchmark functions differ only in
 * whether another workload is timed just before each render.
 */
#include "bench/render_bench.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/silhouette.h"
#include "devhost/core/dev_host.h"
#include "host/param_layout.h"
#include "host/plugin_main.h"

namespace bench {
namespace {

// 16.16 fixed point: 5 becomes 327680. The product must fit in 32 bits, so values above 32767
// overflow.
constexpr Fixed Whole(int32_t value) { return value * 65536; }

// The parameter list as the host hands it back: the layer, then the declared
// records with their defaults and this run's Blur.
struct CommandParams {
  std::vector<ParamRecord> records;
  // Points into `records`, which must not grow or be copied away once this is filled.
  std::vector<ParamRecord*> list;

  CommandParams(devhost::Session& session, devhost::Image& input,
                int32_t blurRadius) {
    const std::vector<ParamRecord>& declared = session.DeclaredParams();
    records.resize(declared.size() + 1);
    records[kParamIndexLayer].kind = kParamLayer;
    records[kParamIndexLayer].value.layer = input.View();
    for (size_t i = 0; i < declared.size(); ++i) {
      // Declared record i lands at i + 1 because the layer takes a slot of its own. The copy
      // replaces whole records, so the values set below must come after it.
      records[i + 1] = declared[i];
    }
    records[kParamIndexBlur].value.slider.value = Whole(blurRadius);
    records[kParamIndexDirection].value.popup.value = kDirectionDown;
    records[kParamIndexStyle].value.popup.value = kStyleEmboss;
    records[kParamIndexShowBevel].value.popup.value = kShowShadow;
    for (ParamRecord& record : records) {
      list.push_back(&record);
    }
  }
};

}  // namespace

// On false, the two output sizes are left untouched.
bool RenderOutputSize(int32_t width, int32_t height, int32_t blurRadius,
                      int32_t* outputWidth, int32_t* outputHeight) {
  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
    return false;
  }
  devhost::Image input = Silhouette(width, height);
  CommandParams params(session, input, blurRadius);
  HostCallRecord& call = session.Call();
  PluginReplyRecord reply{};
  reply.globalState = call.globalState;
  PluginMain(kCommandFrameSetup, &call, &reply, params.list.data(), nullptr);
  *outputWidth = reply.outputWidth;
  *outputHeight = reply.outputHeight;
  return true;
}

namespace {

// A session ready to render the benchmark layer: frame setup done, the
// output made, the input origin set.
struct RenderSetup {
  devhost::Session session{PluginMain};
  devhost::Image input;
  // Built late, since it needs the declared parameters that exist only after ParamsSetup.
  std::unique_ptr<CommandParams> params;
  devhost::Image output;
  LayerImage view{};
  PluginReplyRecord reply{};
  bool ready = false;

  RenderSetup(int32_t width, int32_t height, int32_t blurRadius) {
    if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
      return;
    }
    input = Silhouette(width, height);
    params = std::make_unique<CommandParams>(session, input, blurRadius);
    // A host hands out pooled memory as it is: the pattern devhost's tests
    // fill new handles with, to catch a plug-in that forgets to zero, is no
    // part of a render's cost.
    devhost::FillFreshHandleMemory(false);
    HostCallRecord& call = session.Call();
    reply.globalState = call.globalState;
    PluginMain(kCommandFrameSetup, &call, &reply, params->list.data(), nullptr);
    output = devhost::Image::Blank(reply.outputWidth, reply.outputHeight);
    view = output.View();
    // The render learns where the layer sits in the enlarged output from the origin that frame
    // setup replied with.
    call.inputOriginX = reply.outputOriginX;
    call.inputOriginY = reply.outputOriginY;
    ready = true;
  }
  // A copy's parameter list and view would still refer to the original's members, and its
  // destructor would turn the memory fill back on early.
  RenderSetup(const RenderSetup&) = delete;
  RenderSetup& operator=(const RenderSetup&) = delete;
  // Runs after a failed setup too, and sets the fill on whatever it was before, so two setups
  // should not be alive at once.
  ~RenderSetup() { devhost::FillFreshHandleMemory(true); }

  HostError Render() {
    return PluginMain(kCommandRender, &session.Call(), &reply,
                      params->list.data(), &view);
  }

  void SetCounters(benchmark::State& state) const {
    const double pixels = static_cast<double>(output.width) * output.height;
    state.counters["pixels/s"] =
        benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["cover"] = Coverage(input);
    state.SetLabel(std::to_string(output.width) + "x" +
                   std::to_string(output.height) + " output");
  }
};

// Takes its own copy because nth_element reorders it. An even count gives the upper middle value:
// 1, 2, 3, 4 yields 3.
double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0.0;
  }
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  return values[middle];
}

}  // namespace

void RenderCommand(benchmark::State& state, int32_t width, int32_t height,
                   int32_t blurRadius) {
  RenderSetup setup(width, height, blurRadius);
  if (!setup.ready) {
    state.SkipWithError("setup failed");
    return;
  }
  for (auto _ : state) {
    if (setup.Render() != kHostOk) {
      state.SkipWithError("render failed");
      break;
    }
    // Keeps the compiler from dropping pixel writes that nothing here reads.
    benchmark::DoNotOptimize(setup.output.pixels.data());
    benchmark::ClobberMemory();
  }
  setup.SetCounters(state);
}

void RenderBesideOther(benchmark::State& state, int32_t width, int32_t height,
                       int32_t blurRadius, const std::function<void()>& other) {
  RenderSetup setup(width, height, blurRadius);
  if (!setup.ready) {
    state.SkipWithError("setup failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto milliseconds = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::vector<double> renders;
  std::vector<double> others;
  std::vector<double> ratios;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    other();
    benchmark::ClobberMemory();
    // One clock reading ends the other work and starts the render, so no time falls between them.
    const Clock::time_point between = Clock::now();
    if (setup.Render() != kHostOk) {
      state.SkipWithError("render failed");
      break;
    }
    benchmark::DoNotOptimize(setup.output.pixels.data());
    benchmark::ClobberMemory();
    const Clock::time_point end = Clock::now();
    const double otherTime = milliseconds(between - start);
    const double renderTime = milliseconds(end - between);
    // Seconds, for a benchmark registered with manual time; pixels/s then counts the other work's
    // time as well.
    state.SetIterationTime((otherTime + renderTime) / 1000.0);
    others.push_back(otherTime);
    renders.push_back(renderTime);
    ratios.push_back(otherTime > 0.0 ? renderTime / otherTime : 0.0);
  }
  state.counters["render_ms"] = Median(renders);
  state.counters["floor_ms"] = Median(others);
  // Not the quotient of the two medians: renders 10, 30, 20 beside others 10, 10, 20 give ratios
  // 1, 3, 1 and so 1, where the medians would give 20 / 10 = 2.
  state.counters["ratio"] = Median(ratios);
  setup.SetCounters(state);
}

}  // namespace bench
