// The render command through the entry point, with devhost's services: the
// host's fill and copy, the four job buffers from host handles, the blur, the
// shading and the layer write. The output is the size frame setup asks for.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/silhouette.h"
#include "devhost/core/dev_host.h"
#include "host/param_layout.h"
#include "host/plugin_main.h"

namespace bench {
namespace {

constexpr Fixed Whole(int32_t value) { return value * 65536; }

void BM_RenderCommand(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const Fixed blur = Whole(static_cast<int32_t>(state.range(2)));

  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
    state.SkipWithError("setup failed");
    return;
  }
  // The parameter list as the host hands it back: the layer, then the
  // declared records with their defaults and this run's Blur.
  devhost::Image input = Silhouette(width, height);
  const std::vector<ParamRecord>& declared = session.DeclaredParams();
  std::vector<ParamRecord> records(declared.size() + 1);
  records[kParamIndexLayer].kind = kParamLayer;
  records[kParamIndexLayer].value.layer = input.View();
  for (size_t i = 0; i < declared.size(); ++i) {
    records[i + 1] = declared[i];
  }
  records[kParamIndexBlur].value.slider.value = blur;
  records[kParamIndexDirection].value.popup.value = kDirectionDown;
  records[kParamIndexStyle].value.popup.value = kStyleEmboss;
  records[kParamIndexShowBevel].value.popup.value = kShowShadow;
  std::vector<ParamRecord*> list;
  for (ParamRecord& record : records) {
    list.push_back(&record);
  }

  HostCallRecord& call = session.Call();
  PluginReplyRecord reply{};
  reply.globalState = call.globalState;
  PluginMain(kCommandFrameSetup, &call, &reply, list.data(), nullptr);
  devhost::Image output =
      devhost::Image::Blank(reply.outputWidth, reply.outputHeight);
  LayerImage view = output.View();
  call.inputOriginX = reply.outputOriginX;
  call.inputOriginY = reply.outputOriginY;

  for (auto _ : state) {
    const HostError error =
        PluginMain(kCommandRender, &call, &reply, list.data(), &view);
    if (error != kHostOk) {
      state.SkipWithError("render failed");
      break;
    }
    benchmark::DoNotOptimize(output.pixels.data());
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(output.width) * output.height;
  state.counters["pixels/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["cover"] = Coverage(input);
  state.SetLabel(std::to_string(output.width) + "x" +
                 std::to_string(output.height) + " output");
}

BENCHMARK(BM_RenderCommand)
    ->ArgNames({"w", "h", "blur"})
    ->Args({1920, 1080, 5})
    ->Args({1920, 1080, 20})
    ->Args({3840, 2160, 5})
    ->Args({3840, 2160, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace bench
