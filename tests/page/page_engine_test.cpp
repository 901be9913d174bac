// The page's engine, built natively against the plug-in's library: what the
// page asks for and how it is read, the draft's reduction, the layer kept
// when a file is refused, the side-by-side download's chunks, alpha from
// luminance, and the words info --json gives the page. That the module's
// bytes are the native devhost's is the browser's byte table
// (tests/page/byte_table_test.py).
#include "devhost/wasm/page_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/options/declarations_json.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The table fixes both ends of the rule. 600 x 500 is 300000 pixels and stays whole, while 601 x
// 500 is 300500 and is halved. 1920 x 1080 is still 518400 pixels at 1/2, so it goes on to 1/4,
// which leaves 129600. 30000 x 30000 stops at 16 with about 3.5 million pixels left, so the
// halving ends there even though the budget is not met.
TEST(DraftDenominator, HalvesUntilTheDraftBudgetHolds) {
  struct Case {
    int32_t width, height;
    uint32_t denominator;
  };
  for (const Case c :
       {Case{1, 1, 1}, Case{600, 500, 1}, Case{601, 500, 2}, Case{1000, 700, 2},
        Case{1920, 1080, 4}, Case{2000, 1300, 4}, Case{3840, 2160, 8},
        Case{30000, 30000, 16}}) {
    EXPECT_EQ(devhost::DraftDenominator(c.width, c.height), c.denominator)
        << c.width << " x " << c.height;
  }
}

// A refusal has to say which part of the request was wrong. The second string is only a piece of
// the reason, so the wording around it may change, but the option's name and the kind of value
// wanted must stay.
TEST(ParsePageRequest, RefusesWhatIsNotARequest) {
  struct Case {
    const char* text;
    const char* why;
  };
  for (const Case c : {
           Case{"", "not a JSON object"},
           Case{"[1]", "not a JSON object"},
           Case{R"({"settings": [1]})", "give an object"},
           Case{R"({"settings": {"angle": [1]}})", "angle: give a number"},
           Case{R"({"settings": {"blur": {"a": 1}}})", "blur: give a number"},
           Case{R"({"settings": {"glow": "1"}})", "glow"},
           Case{R"({"view": "sideways"})", "view: choose"},
           Case{R"({"view": 3})", "view: choose"},
           Case{R"({"draft": "yes"})", "draft: give true or false"},
       }) {
    devhost::PageRequest request;
    std::string why;
    EXPECT_FALSE(devhost::ParsePageRequest(c.text, &request, &why)) << c.text;
    EXPECT_THAT(why, HasSubstr(c.why)) << c.text;
  }
  // Nested arrays deep enough to overflow a walk are refused unwalked.
  std::string deep = R"({"settings": {"angle": )" + std::string(20000, '[') +
                     std::string(20000, ']') + "}}";
  devhost::PageRequest request;
  std::string why;
  // Only the refusal is checked here, not its wording. A single array in the same place is refused
  // above with "angle: give a number".
  EXPECT_FALSE(devhost::ParsePageRequest(deep, &request, &why));
}

TEST(ParsePageRequest, ReadsTheViewsAndTheDraft) {
  struct Case {
    const char* view;
    devhost::PageView expected;
  };
  for (const Case c : {Case{"composite", devhost::PageView::kComposite},
                       Case{"highlight", devhost::PageView::kHighlight},
                       Case{"shadow", devhost::PageView::kShadow},
                       Case{"side-by-side", devhost::PageView::kSideBySide},
                       Case{"layer", devhost::PageView::kLayer},
                       Case{"render", devhost::PageView::kRender}}) {
    devhost::PageRequest request;
    std::string why;
    // The raw string stops inside the open quote of the view's value, so the view's name and the
    // closing quote and brace are appended to finish the JSON.
    ASSERT_TRUE(devhost::ParsePageRequest(
        std::string(R"({"draft": true, "settings": {"blur": 8}, "view": ")") +
            c.view + "\"}",
        &request, &why))
        << why;
    EXPECT_EQ(request.view, c.expected) << c.view;
    EXPECT_TRUE(request.draft);
    // The JSON number 8 is held as the text "8": option values are kept as strings whatever type
    // the request gave them.
    EXPECT_EQ(request.settings.effect.values[devhost::kOptionBlur], "8");
  }
}

// The chunk types of a PNG file, in order.
std::vector<std::string> ChunkTypes(const std::vector<unsigned char>& file) {
  std::vector<std::string> types;
  // Chunks start after the 8-byte PNG signature. The loop needs 8 readable bytes, a length and a
  // type, so an empty or cut-off file ends the walk without a read past its end.
  for (size_t at = 8; at + 8 <= file.size();) {
    // PNG lengths are big-endian. Each byte is widened before its shift so that a high byte does
    // not land in a signed int's sign bit.
    const uint32_t length = uint32_t(file[at]) << 24 |
                            uint32_t(file[at + 1]) << 16 |
                            uint32_t(file[at + 2]) << 8 | file[at + 3];
    types.emplace_back(file.begin() + at + 4, file.begin() + at + 8);
    // The length counts the data alone; the other 12 bytes are the length, the type and the
    // checksum. The 13-byte IHDR at 8 therefore puts the next chunk at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return types;
}

class PageEngineTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no layer carries over from one to the next.
  // A failed open is fatal here and keeps the test's body from running.
  void SetUp() override { ASSERT_EQ(engine_.Open(), devhost::kExitDone); }

  devhost::PageRequest Request(const std::string& text) {
    devhost::PageRequest request;
    std::string why;
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns one, so a
    // bad request is recorded as a failure and the test goes on. Download checks its exit code
    // with EXPECT_EQ for the same reason.
    EXPECT_TRUE(devhost::ParsePageRequest(text, &request, &why)) << why;
    return request;
  }

  std::vector<unsigned char> Download(const std::string& text) {
    std::vector<unsigned char> file;
    EXPECT_EQ(engine_.Download(Request(text), &file), devhost::kExitDone);
    return file;
  }

  devhost::PageEngine engine_{PLUGIN_PATH};
};

TEST_F(PageEngineTest, SideBySideDownloadHoldsTheLayerAtNoOnePlace) {
  engine_.UseDemoLayer("demo.png");
  const std::vector<std::string> composite =
      ChunkTypes(Download(R"({"view": "composite"})"));
  // oFFs is the PNG chunk that gives an image's position. A composite has one, but a row of
  // pictures does not sit at any single position, so the chunk must be absent there while the text
  // notes remain.
  EXPECT_THAT(composite, ::testing::Contains("oFFs"));
  const std::vector<std::string> row =
      ChunkTypes(Download(R"({"view": "side-by-side"})"));
  EXPECT_THAT(row, ::testing::Not(::testing::Contains("oFFs")));
  EXPECT_THAT(row, ::testing::Contains("tEXt"));
  // A download is never a draft, whatever the request says.
  EXPECT_EQ(Download(R"({"view": "composite", "draft": true})"),
            Download(R"({"view": "composite"})"));
}

TEST_F(PageEngineTest, AlphaFromLuminanceIsUsedAndSaid) {
  // An opaque layer: a left-to-right ramp of grey.
  devhost::Image layer = devhost::Image::Blank(40, 30);
  for (int32_t y = 0; y < layer.height; ++y) {
    for (int32_t x = 0; x < layer.width; ++x) {
      // The last column is 39 x 6 = 234, so the ramp fits a byte without wrapping.
      const auto grey = static_cast<uint8_t>(x * 6);
      layer.at(x, y) = Pixel8{255, grey, grey, grey};
    }
  }
  std::string why;
  // The layer goes in as an encoded PNG because LoadLayer takes a file's bytes, as with an upload.
  std::vector<unsigned char> file =
      devhost::EncodePng(layer, devhost::PngNotes{}, &why);
  ASSERT_FALSE(file.empty()) << why;
  ASSERT_EQ(engine_.LoadLayer("ramp.png", file), devhost::kExitDone);
  EXPECT_TRUE(engine_.LayerOpaque());
  // An empty request takes every default, and alpha-from defaults to the layer's own alpha, which
  // is 255 everywhere here.
  const auto own = Download(R"({})");
  const auto luminance =
      Download(R"({"settings": {"alpha-from": "luminance"}})");
  EXPECT_NE(own, luminance);
  std::string text;
  ASSERT_TRUE(engine_.SettingsText(
      Request(R"({"settings": {"alpha-from": "luminance"}})"), &text, &why));
  EXPECT_THAT(text, HasSubstr("alpha-from=luminance"));
  // The whole file is searched as one string. Building it from iterators keeps the zero bytes,
  // where a C string would end at the first one.
  const std::string settings(luminance.begin(), luminance.end());
  EXPECT_THAT(settings, HasSubstr("alpha-from=luminance"));
}

TEST_F(PageEngineTest, ARefusedFileKeepsTheLayerBefore) {
  engine_.UseDemoLayer("demo.png");
  EXPECT_FALSE(engine_.LayerOpaque());
  const devhost::Image demo = devhost::MakeDemoLayer();
  std::vector<std::string> reports;
  {
    // The capture lives only for this block, so the report of the refused file lands in the vector
    // and later reports do not.
    devhost::ReportCapture capture(&reports);
    EXPECT_NE(engine_.LoadLayer("bad.png", {'n', 'o', 't', ' ', 'a'}),
              devhost::kExitDone);
  }
  // The size check is fatal because the next line reads the first report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_THAT(reports[0], HasSubstr("bad.png"));
  EXPECT_EQ(engine_.LayerName(), "demo.png");
  EXPECT_EQ(engine_.Layer().width, demo.width);
  EXPECT_EQ(engine_.Layer().height, demo.height);
}

TEST_F(PageEngineTest, DraftsAreTheLayerReducedAndRenderedAtThatDownsample) {
  // 1000 x 700 is 700000 pixels, over the draft budget, and 500 x 350 is 175000, under it, so the
  // draft below must come out at exactly 1/2.
  devhost::Image big = devhost::Image::Blank(1000, 700);
  for (int32_t y = 200; y < 500; ++y) {
    for (int32_t x = 300; x < 700; ++x) {
      big.at(x, y) = Pixel8{255, 200, 40, 40};
    }
  }
  std::string why;
  ASSERT_EQ(engine_.LoadLayer(
                "big.png", devhost::EncodePng(big, devhost::PngNotes{}, &why)),
            devhost::kExitDone);
  devhost::PagePicture full;
  devhost::PagePicture draft;
  ASSERT_EQ(engine_.Draw(Request(R"({"settings": {"blur": 10}})"), &full),
            devhost::kExitDone);
  ASSERT_EQ(
      engine_.Draw(Request(R"({"settings": {"blur": 10}, "draft": true})"),
                   &draft),
      devhost::kExitDone);
  EXPECT_EQ(full.reduced.denominator, 1u);
  EXPECT_EQ(draft.reduced.numerator, 1u);
  EXPECT_EQ(draft.reduced.denominator, 2u);
  // The 16 pixels allow for parts of the width that do not halve exactly. A draft left at full
  // width would still fail, since any width above 32 is more than its own half plus 16.
  EXPECT_LT(draft.image.width, full.image.width / 2 + 16);
  // A draft of settings that already reduce the layer is not reduced again.
  devhost::PagePicture given;
  ASSERT_EQ(engine_.Draw(Request(R"({"settings": {"downsample": "1/4"},
                                     "draft": true})"),
                         &given),
            devhost::kExitDone);
  // The reduced ratio covers only what the draft itself adds. It stays 1 here, since another
  // halving would render the layer at 1/8 when the settings ask for 1/4.
  EXPECT_EQ(given.reduced.denominator, 1u);
}

TEST_F(PageEngineTest, InfoGivesThePageEveryWordItShows) {
  const Json info = Json::parse(engine_.InfoJson());
  for (const Json& entry : info["parameters"]) {
    EXPECT_FALSE(entry["description"].get<std::string>().empty())
        << entry["option"];
    // The description does not start with the parameter's own name.
    EXPECT_NE(entry["description"].get<std::string>().rfind(
                  entry["name"].get<std::string>() + ":", 0),
              0u)
        << entry["option"];
  }
  // A unit only where the number is counted in one.
  EXPECT_EQ(info["parameters"][1]["unit"], "degrees");
  // Parameters are looked up by position, so a change in their order moves these checks: 1 is
  // counted in degrees, 3 in pixels, and 2 has no unit.
  EXPECT_EQ(info["parameters"][3]["unit"], "pixels");
  // The key is tested with contains because reading a missing key from a const Json object with []
  // is undefined.
  EXPECT_FALSE(info["parameters"][2].contains("unit"));
  for (const Json& entry : info["composite"]) {
    EXPECT_FALSE(entry["name"].get<std::string>().empty()) << entry["option"];
    EXPECT_FALSE(entry["description"].get<std::string>().empty())
        << entry["option"];
    // A missing unit reads as an empty string, so this checks both ways: a percent entry must have
    // "%", and any other kind must have no unit or an empty one.
    EXPECT_EQ(entry.value("unit", ""), entry["kind"] == "percent" ? "%" : "")
        << entry["option"];
  }
  EXPECT_EQ(info["upload-limit"], devhost::kLargestPageUpload);
  // The size has to be settled before the first entry is read, since [] on a const array does no
  // bounds check.
  ASSERT_EQ(info["layer"].size(), 1u);
  const Json& alphaFrom = info["layer"][0];
  EXPECT_EQ(alphaFrom["option"], "alpha-from");
  EXPECT_EQ(alphaFrom["name"], "Alpha from");
  EXPECT_EQ(alphaFrom["choices"], Json::array({"alpha", "luminance"}));
  // The names pair with the choices by position, so the two arrays must keep the same order and
  // length. The default below is a choice, not a shown name.
  EXPECT_EQ(alphaFrom["choice-names"],
            Json::array({"the layer", "its luminance"}));
  EXPECT_EQ(alphaFrom["default"], "alpha");
}

}  // namespace
