// End to end: small layers rendered through the host's whole call sequence,
// with the defaults and with two non-default settings, against the bytes the
// reference derives from the definitions. One case per layer and setting.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "host/plugin_main.h"
#include "tests/render/render_test_support.h"

namespace render_test {
namespace {

using bevel_reference::BevelSettings;

struct GoldenLayer {
  const char* name;
  Picture (*make)();
  // A square that reaches past the output's right and bottom edges needs a
  // host that sends a smaller output than frame setup asked for.
  std::optional<int32_t> size{};
  std::optional<int32_t> origin{};
};

struct GoldenSetting {
  const char* name;
  bool declaredDefaults;  // the values the plug-in declares, not `values`
  devhost::ParamValues values;
  devhost::Ratio x{};
  devhost::Ratio y{};
  BevelSettings expected;  // worked out by hand from the values
};

const GoldenLayer kLayers[] = {
    {"Disc", [] { return Disc(24, 9.0); }},
    {"SquareTrimmed", [] { return Square(20); }, 26, 9},
    {"Line", [] { return Line(20); }},
    {"OnePixel", Dot},
};

const GoldenSetting kSettings[] = {
    // 120 degrees, Down with Emboss turns it to 300; blur 5, depth 5, the
    // shadow side in opaque white.
    {"Defaults", true, {}, {}, {}, {5, 300.0, 5, false, {255, 255, 255, 255}}},
    // 45.5 degrees, Up with Pillow Emboss: 225.5. Blur 12.5 rounds up to
    // radius 13. The highlight in a colour whose alpha must not show.
    {"Pillow",
     false,
     {{90, 200, 30, 160}, 0x2D8000, 0x70000, 0xC8000, 1, 2, 1},
     {},
     {},
     {13, 225.5, 7, true, {90, 200, 30, 160}}},
    // Half across, a quarter down: s = 0.375. Blur 20 and Depth 20 become
    // 7.5: radius 8, depth 7. Down with Pillow Emboss keeps -60 degrees.
    {"Downsampled",
     false,
     {{255, 10, 20, 90}, -0x3C0000, 0x140000, 0x140000, 2, 2, 2},
     {1, 2},
     {1, 4},
     {8, -60.0, 7, false, {255, 10, 20, 90}}},
};

// The defaults as parameter setup declares them.
devhost::ParamValues DeclaredDefaults() {
  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
    ADD_FAILURE() << "setup failed: " << session.Message();
    return {};
  }
  return devhost::DefaultValuesOf(session.DeclaredParams());
}

class Golden : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Golden, MatchesTheReference) {
  const GoldenLayer& layer = kLayers[std::get<0>(GetParam())];
  const GoldenSetting& setting = kSettings[std::get<1>(GetParam())];
  devhost::RenderRequest request =
      RequestFor(layer.make(), setting.declaredDefaults ? DeclaredDefaults()
                                                        : setting.values);
  request.downsampleX = setting.x;
  request.downsampleY = setting.y;
  request.outputWidth = layer.size;
  request.outputHeight = layer.size;
  request.inputOriginX = layer.origin;
  request.inputOriginY = layer.origin;

  const devhost::RenderResult result = devhost::RunRender(PluginMain, request);
  ASSERT_EQ(result.error, kHostOk) << result.message;
  const Picture expected = bevel_reference::RenderBevel(
      PlacedFor(request, result), setting.expected);
  EXPECT_TRUE(SamePicture(PictureOf(result.output), expected));
  // Some relief must show, or the case proves little.
  int shaded = 0;
  for (const Pixel8& pixel : expected.pixels) {
    shaded += pixel.alpha != 0;
  }
  EXPECT_GT(shaded, 0);
  for (const std::string& line : devhost::TakeMisuseReports()) {
    ADD_FAILURE() << "devhost: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Golden,
    ::testing::Combine(::testing::Range(0, int(std::size(kLayers))),
                       ::testing::Range(0, int(std::size(kSettings)))),
    [](const auto& test) {
      return std::string(kLayers[std::get<0>(test.param)].name) + "_" +
             kSettings[std::get<1>(test.param)].name;
    });

}  // namespace
}  // namespace render_test
