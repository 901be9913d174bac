// The page's WebAssembly module as the page sees it: C functions that take
// and give JSON text and byte buffers in the module's memory
// (devhost/page/bevel_module.js wraps them). One engine, made on the first
// call; every answer is valid until the next call.
#include <emscripten/emscripten.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/platform/platform.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"
#include "devhost/wasm/page_engine.h"

namespace devhost {
namespace {

using Json = nlohmann::json;

// The name the page's command line gives the demo layer, as devhost demo
// writes it.
constexpr char kDemoLayerName[] = "out/demo-layer.png";

std::unique_ptr<PageEngine> gEngine;
std::string gAnswer;                // the last JSON answer
std::vector<unsigned char> gBytes;  // the last picture's RGBA or PNG file

// Keeps the reports made meanwhile; the first is the answer.
class Reports {
 public:
  Reports() : capture_(&lines_) {}
  std::string First() const {
    return lines_.empty() ? "devhost: the render failed" : lines_.front();
  }

 private:
  std::vector<std::string> lines_;
  ReportCapture capture_;
};

// The host's pixels (alpha, red, green, blue) as a canvas takes them (red,
// green, blue, alpha), four pixels at a time where WebAssembly SIMD is there.
void ToRgba(const Pixel8* pixels, size_t count, unsigned char* out) {
  size_t i = 0;
#if defined(__wasm_simd128__)
  static_assert(sizeof(Pixel8) == 4);
  for (; i + 4 <= count; i += 4) {
    const v128_t argb = wasm_v128_load(pixels + i);
    wasm_v128_store(out + 4 * i,
                    wasm_i8x16_shuffle(argb, argb, 1, 2, 3, 0, 5, 6, 7, 4, 9,
                                       10, 11, 8, 13, 14, 15, 12));
  }
#endif
  for (; i < count; ++i) {
    out[4 * i] = pixels[i].red;
    out[4 * i + 1] = pixels[i].green;
    out[4 * i + 2] = pixels[i].blue;
    out[4 * i + 3] = pixels[i].alpha;
  }
}

const char* Answer(const Json& json) {
  gAnswer = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  return gAnswer.c_str();
}

const char* Failure(const std::string& line) {
  return Answer(Json{{"error", line}});
}

// The layer as the page shows it; a layer without transparency carries the
// command line's warning.
Json LayerJson(const PageEngine& engine) {
  Json layer{{"name", engine.LayerName()},
             {"width", engine.Layer().width},
             {"height", engine.Layer().height},
             {"opaque", engine.LayerOpaque()}};
  if (engine.LayerOpaque()) {
    layer["warning"] = std::string(kOpaqueLayerWarning);
  }
  return layer;
}

// The engine, opened with the demo layer on the first call; nullptr after
// a report when the plug-in cannot be opened.
PageEngine* Engine(std::string* failure) {
  if (!gEngine) {
    Reports reports;
    auto engine = std::make_unique<PageEngine>(kPluginFileName);
    if (engine->Open() != kExitDone) {
      *failure = reports.First();
      return nullptr;
    }
    engine->UseDemoLayer(kDemoLayerName);
    gEngine = std::move(engine);
  }
  return gEngine.get();
}

template <typename Fn>
const char* Guarded(Fn&& fn) {
  std::string failure;
  PageEngine* engine = Engine(&failure);
  if (engine == nullptr) {
    return Failure(failure);
  }
  try {
    return fn(*engine);
  } catch (const std::bad_alloc&) {
    gBytes = {};
    return Failure("devhost: not enough memory to render this layer");
  }
}

}  // namespace
}  // namespace devhost

using devhost::Answer;
using devhost::Failure;
using devhost::Json;

extern "C" {

// The declarations, as devhost info --json gives them, with the build's
// vector form beside them: {"declarations": {...}, "simd": true}.
EMSCRIPTEN_KEEPALIVE const char* bevel_info() {
  return devhost::Guarded([](devhost::PageEngine& engine) {
    return Answer(Json {
      {"declarations", Json::parse(engine.InfoJson())},
#if defined(__wasm_simd128__)
          {"simd", true},
#else
                       {"simd", false},
#endif
      {
        "layer", devhost::LayerJson(engine)
      }
    });
  });
}

// A new layer from a PNG file's `size` bytes at `bytes` (made with malloc;
// the module frees them). {"name", "width", "height", "opaque"} (and
// "warning" when opaque), or
// {"error": line} with the layer before kept.
EMSCRIPTEN_KEEPALIVE const char* bevel_load_layer(unsigned char* bytes,
                                                  size_t size,
                                                  const char* name) {
  std::vector<unsigned char> file;
  try {
    file.assign(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    std::free(bytes);
    return Failure(std::string("devhost: ") + name +
                   ": not enough memory to read it");
  }
  std::free(bytes);
  const std::string shown = name;
  return devhost::Guarded([&](devhost::PageEngine& engine) {
    devhost::Reports reports;
    if (engine.LoadLayer(shown, std::move(file)) != devhost::kExitDone) {
      return Failure(reports.First());
    }
    return Answer(devhost::LayerJson(engine));
  });
}

// Back to the demo layer.
EMSCRIPTEN_KEEPALIVE const char* bevel_use_demo_layer() {
  return devhost::Guarded([](devhost::PageEngine& engine) {
    engine.UseDemoLayer(devhost::kDemoLayerName);
    return Answer(devhost::LayerJson(engine));
  });
}

// A picture for the request ({"settings", "view", "draft"}): {"width",
// "height", "layerX", "layerY", "reduced": [N, D], "milliseconds", "pixels":
// address, "size": bytes} with its RGBA bytes at that address, or {"error"}.
EMSCRIPTEN_KEEPALIVE const char* bevel_picture(const char* text) {
  return devhost::Guarded([&](devhost::PageEngine& engine) {
    const auto start = std::chrono::steady_clock::now();
    devhost::PageRequest request;
    std::string why;
    if (!devhost::ParsePageRequest(text, &request, &why)) {
      return Failure("devhost: " + why);
    }
    devhost::Reports reports;
    devhost::PagePicture picture;
    if (engine.Draw(request, &picture) != devhost::kExitDone) {
      return Failure(reports.First());
    }
    const devhost::Image& image = picture.image;
    devhost::gBytes.resize(image.pixels.size() * 4);
    devhost::ToRgba(image.pixels.data(), image.pixels.size(),
                    devhost::gBytes.data());
    const double milliseconds = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
    return Answer(Json{
        {"width", image.width},
        {"height", image.height},
        {"layerX", picture.layerX},
        {"layerY", picture.layerY},
        {"reduced", {picture.reduced.numerator, picture.reduced.denominator}},
        {"milliseconds", milliseconds},
        {"pixels", reinterpret_cast<uintptr_t>(devhost::gBytes.data())},
        {"size", devhost::gBytes.size()}});
  });
}

// The PNG file the command line writes for the request: {"pixels":
// address, "size": bytes}, or {"error"}.
EMSCRIPTEN_KEEPALIVE const char* bevel_download(const char* text) {
  return devhost::Guarded([&](devhost::PageEngine& engine) {
    devhost::PageRequest request;
    std::string why;
    if (!devhost::ParsePageRequest(text, &request, &why)) {
      return Failure("devhost: " + why);
    }
    devhost::Reports reports;
    if (engine.Download(request, &devhost::gBytes) != devhost::kExitDone) {
      return Failure(reports.First());
    }
    return Answer(
        Json{{"pixels", reinterpret_cast<uintptr_t>(devhost::gBytes.data())},
             {"size", devhost::gBytes.size()}});
  });
}

// The settings as a PNG's "Settings" text: {"text"}, or {"error"}.
EMSCRIPTEN_KEEPALIVE const char* bevel_settings_text(const char* text) {
  return devhost::Guarded([&](devhost::PageEngine& engine) {
    devhost::PageRequest request;
    std::string why;
    std::string words;
    if (!devhost::ParsePageRequest(text, &request, &why) ||
        !engine.SettingsText(request, &words, &why)) {
      return Failure("devhost: " + why);
    }
    return Answer(Json{{"text", words}});
  });
}

}  // extern "C"
