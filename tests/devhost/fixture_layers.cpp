/*
 * Draws small test layers, renders them through the plug-in inside the test process, and gives
 * tests the means to compare the results. A golden case read from the text file names a layer and
 * lists option words: FixtureLayer draws the layer, RenderInProcess turns the words into settings
 * and renders, and Fnv1a64 with Hex64 turns the output into text like the checksum the case
 * records. ReferencePreview and SameImage serve comparisons pixel by pixel. The random layers seed
 * their own generators, so the order in which layers are drawn changes nothing.
 */
#include "tests/devhost/fixture_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "devhost/tool/image/demo_layer.h"
#include "host/plugin_main.h"

namespace devhost_test {
namespace {

using devhost::Image;

// The standard fixes the numbers mt19937 gives but leaves a distribution's method to each library,
// so using one here could change the colours and with them the checksums.
uint8_t Byte(std::mt19937& draw) { return static_cast<uint8_t>(draw() >> 24); }

// A disc of radius 14 around (20, 22) whose alpha falls off over its outer
// four pixels, and a box of alpha 200 with a two-pixel ramp on its left.
Image Blobs() {
  Image image = Image::Blank(64, 48);
  std::mt19937 draw(11);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      Pixel8& pixel = image.at(x, y);
      // Alpha starts at 0, so a pixel outside both shapes is transparent yet still has a colour.
      // Braces evaluate the three draws from left to right; as arguments of an ordinary call their
      // order would be open.
      pixel = {0, Byte(draw), Byte(draw), Byte(draw)};
      // Squared distance in quarter pixels from the disc's centre.
      const int32_t dx = 4 * x + 2 - 80;
      const int32_t dy = 4 * y + 2 - 88;
      const int32_t d2 = dx * dx + dy * dy;
      constexpr int32_t kInner = 40 * 40;  // radius 10
      constexpr int32_t kOuter = 56 * 56;  // radius 14
      if (d2 <= kInner) {
        pixel.alpha = 255;
      } else if (d2 < kOuter) {
        // Falls linearly with the squared distance, in whole numbers rounded down: pixel (31, 22)
        // has dx = 46 and dy = 2, so d2 = 2120 and alpha is 255 * 1016 / 1536 = 168.
        pixel.alpha =
            static_cast<uint8_t>(255 * (kOuter - d2) / (kOuter - kInner));
      }
      if (x >= 36 && x < 58 && y >= 10 && y < 40) {
        pixel.alpha = static_cast<uint8_t>(x == 36 ? 70 : x == 37 ? 140 : 200);
      }
    }
  }
  return image;
}

Image Noise() {
  Image image = Image::Blank(24, 20);
  std::mt19937 draw(7);
  for (Pixel8& pixel : image.pixels) {
    pixel = {Byte(draw), Byte(draw), Byte(draw), Byte(draw)};
  }
  return image;
}

Image Edge() {
  Image image = Image::Blank(30, 20);
  std::mt19937 draw(3);
  for (Pixel8& pixel : image.pixels) {
    pixel = {255, Byte(draw), Byte(draw), Byte(draw)};
  }
  return image;
}

Image Dot() {
  Image image = Image::Blank(1, 1);
  image.at(0, 0) = {255, 200, 100, 50};
  return image;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

}  // namespace

Image FixtureLayer(const std::string& name) {
  if (name == "blobs") {
    return Blobs();
  }
  if (name == "noise") {
    return Noise();
  }
  if (name == "edge") {
    return Edge();
  }
  if (name == "dot") {
    return Dot();
  }
  if (name == "demo") {
    return devhost::MakeDemoLayer();
  }
  return {};
}

// Pixel8 lists alpha first, so the channels are named one by one to hash them with alpha last.
// Width and height don't enter the sum: the same pixels as 2 x 3 or 3 x 2 give one hash, and an
// empty image gives the starting value.
uint64_t Fnv1a64(const Image& image) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const Pixel8& pixel : image.pixels) {
    for (uint8_t byte : {pixel.red, pixel.green, pixel.blue, pixel.alpha}) {
      hash ^= byte;
      hash *= 0x100000001b3u;
    }
  }
  return hash;
}

// Leading zeros are kept, since ReadGoldenCases insists on 16 characters. Tests compare the text
// itself, so recorded checksums must be in lower case too.
std::string Hex64(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

Image ReferencePreview(const Image& layer, int32_t x, int32_t y,
                       const Image& shadow, const Image& highlight) {
  auto over = [](uint8_t top, uint8_t base, uint8_t alpha) {
    const double a = alpha / 255.0;
    // lround goes to the nearest byte: black at alpha 128 over a base of 128 gives 128 * (1 - 128
    // / 255) = 63.75, stored as 64.
    return static_cast<uint8_t>(std::lround(top * a + base * (1.0 - a)));
  };
  Image picture = Image::Blank(shadow.width, shadow.height);
  for (int32_t row = 0; row < picture.height; ++row) {
    for (int32_t column = 0; column < picture.width; ++column) {
      Pixel8 pixel{255, 128, 128, 128};
      auto draw = [&pixel, &over](const Pixel8& top) {
        pixel.red = over(top.red, pixel.red, top.alpha);
        pixel.green = over(top.green, pixel.green, top.alpha);
        pixel.blue = over(top.blue, pixel.blue, top.alpha);
      };
      // (x, y) is where the layer's top left corner lands and may be negative. Layer pixels
      // outside the picture are not visited, and where the layer does not reach, the grey stays.
      const int32_t lx = column - x;
      const int32_t ly = row - y;
      if (lx >= 0 && ly >= 0 && lx < layer.width && ly < layer.height) {
        draw(layer.at(lx, ly));
      }
      draw(shadow.at(column, row));
      draw(highlight.at(column, row));
      picture.at(column, row) = pixel;
    }
  }
  return picture;
}

::testing::AssertionResult SameImage(const Image& actual,
                                     const Image& expected) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << actual.width << " x " << actual.height << " instead of "
           << expected.width << " x " << expected.height;
  }
  size_t differ = 0;
  size_t first = 0;
  // Runs from the last pixel to the first without stopping, so that the count is complete and
  // first ends as the lowest differing index.
  for (size_t i = expected.pixels.size(); i-- > 0;) {
    const Pixel8& a = actual.pixels[i];
    const Pixel8& e = expected.pixels[i];
    if (a.alpha != e.alpha || a.red != e.red || a.green != e.green ||
        a.blue != e.blue) {
      ++differ;
      first = i;
    }
  }
  if (differ == 0) {
    return ::testing::AssertionSuccess();
  }
  const Pixel8& a = actual.pixels[first];
  const Pixel8& e = expected.pixels[first];
  // Pixels are stored row by row: in a picture 64 wide, index 65 is (1, 1).
  return ::testing::AssertionFailure()
         << differ << " pixel(s) differ, the first at ("
         << first % size_t(expected.width) << ", "
         << first / size_t(expected.width) << "): ARGB " << int(a.alpha) << " "
         << int(a.red) << " " << int(a.green) << " " << int(a.blue)
         << " instead of " << int(e.alpha) << " " << int(e.red) << " "
         << int(e.green) << " " << int(e.blue);
}

// The fields of a line are name, layer, checksum and arguments, whereas GoldenCase has the
// arguments before the checksum. The arguments may be empty, but the bar before them must be
// there.
std::vector<GoldenCase> ReadGoldenCases() {
  std::ifstream in(GOLDEN_RENDERS_PATH);
  EXPECT_TRUE(in.good()) << "cannot read " << GOLDEN_RENDERS_PATH;
  std::vector<GoldenCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      const size_t bar = line.find('|', from);
      // Without a further bar the count is npos - from, which substr cuts down to the rest of the
      // line.
      fields.push_back(Trimmed(line.substr(from, bar - from)));
      if (bar == std::string::npos) {
        break;
      }
      from = bar + 1;
    }
    if (fields.size() != 4 || fields[0].empty() || fields[2].size() != 16) {
      ADD_FAILURE() << "malformed golden line: " << line;
      continue;
    }
    cases.push_back({fields[0], fields[1], Words(fields[3]), fields[2]});
  }
  return cases;
}

// Only names are checked here; values pass on as text. A name given twice keeps its last value,
// and after a false return the text may be partly filled.
bool OptionTextOf(const std::vector<std::string>& arguments,
                  devhost::EffectOptionText* text) {
  *text = {};
  if (arguments.size() % 2 != 0) {
    return false;
  }
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& name = arguments[i];
    const std::string& value = arguments[i + 1];
    bool known = false;
    for (size_t o = 0; o < devhost::kEffectOptionCount; ++o) {
      if (name == std::string("--") + devhost::kEffectOptions[o].name) {
        text->values[o] = value;
        known = true;
      }
    }
    if (name == "--downsample") {
      text->downsample = value;
    } else if (name == "--downsample-x") {
      text->downsampleX = value;
    } else if (name == "--downsample-y") {
      text->downsampleY = value;
    } else if (!known) {
      return false;
    }
  }
  return true;
}

// Setup must come before the options, because they are applied to the records the plug-in declares
// there. An early failure leaves result as it was constructed, so callers look at problem first.
InProcessRender RenderInProcess(const Image& layer,
                                const std::vector<std::string>& arguments) {
  InProcessRender render;
  devhost::EffectOptionText text;
  devhost::ParsedEffectOptions parsed;
  if (!OptionTextOf(arguments, &text) ||
      !devhost::ParseEffectOptions(text, &parsed, &render.problem)) {
    render.problem = "options: " + render.problem;
    return render;
  }
  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != kHostOk || session.ParamsSetup() != kHostOk) {
    render.problem = "setup failed: " + session.Message();
    return render;
  }
  devhost::EffectSettings settings;
  if (!devhost::ApplyEffectOptions(session.DeclaredParams(), parsed, &settings,
                                   &render.problem)) {
    return render;
  }
  devhost::RenderRequest request;
  request.input = layer;
  request.values = settings.values;
  request.downsampleX = settings.downsampleX;
  request.downsampleY = settings.downsampleY;
  render.result = session.Render(request);
  if (render.result.error != kHostOk) {
    render.problem = "render failed with code " +
                     std::to_string(render.result.error) + ": " +
                     render.result.message;
  }
  return render;
}

}  // namespace devhost_test
