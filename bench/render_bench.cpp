#include "bench/render_bench.h"

#include <string>
#include <vector>

#include "bench/silhouette.h"
#include "devhost/core/dev_host.h"
#include "host/param_layout.h"
#include "host/plugin_main.h"

namespace bench {
namespace {

constexpr Fixed Whole(int32_t value) { return value * 65536; }

// The parameter list as the host hands it back: the layer, then the declared
// records with their defaults and this run's Blur.
struct CommandParams {
  std::vector<ParamRecord> records;
  std::vector<ParamRecord*> list;

  CommandParams(devhost::Session& session, devhost::Image& input,
                int32_t blurRadius) {
    const std::vector<ParamRecord>& declared = session.DeclaredParams();
    records.resize(declared.size() + 1);
    records[kParamIndexLayer].kind = kParamLayer;
    records[kParamIndexLayer].value.layer = input.View();
    for (size_t i = 0; i < declared.size(); ++i) {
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

void RenderCommand(benchmark::State& state, int32_t width, int32_t height,
                   int32_t blurRadius) {
  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
    state.SkipWithError("setup failed");
    return;
  }
  devhost::Image input = Silhouette(width, height);
  CommandParams params(session, input, blurRadius);
  std::vector<ParamRecord*>& list = params.list;
  // A host hands out pooled memory as it is: the pattern devhost's tests
  // fill new handles with, to catch a plug-in that forgets to zero, is no
  // part of a render's cost.
  devhost::FillFreshHandleMemory(false);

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
  devhost::FillFreshHandleMemory(true);
  const double pixels = static_cast<double>(output.width) * output.height;
  state.counters["pixels/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["cover"] = Coverage(input);
  state.SetLabel(std::to_string(output.width) + "x" +
                 std::to_string(output.height) + " output");
}

}  // namespace bench
