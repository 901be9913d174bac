// devhost composite run as a process: both sides over the layer over a
// background, and side by side, against the plug-in's renders made
// in-process and laid together by the composite's own code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devhost/tool/image/sheet_plan.h"
#include "devhost/tool/image/tiles.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

using devhost::Image;
using devhost::ParamValues;
using devhost_test::Bytes;
using devhost_test::ExpectedComposite;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;
using ::testing::HasSubstr;

class CompositeTool : public devhost_test::ToolFolder {};

TEST_F(CompositeTool, CompositeIsBothSidesOverTheLayerOverABackground) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  struct Case {
    std::string options;
    devhost::CompositeSettings settings;
    ParamValues values;
  };
  devhost::CompositeSettings own;
  own.highlightColor = {255, 255, 238, 170};
  own.shadowColor = {255, 0, 0, 128};
  own.highlightMode = devhost::BlendMode::kNormal;
  own.shadowMode = devhost::BlendMode::kScreen;
  own.highlightOpacity = 40;
  own.shadowOpacity = 100;
  own.background = {devhost::Background::kColor, {255, 255, 255, 255}};
  devhost::CompositeSettings clear;
  clear.background = {devhost::Background::kNone, {}};
  const Case cases[] = {
      {"", {}, kDefaults},
      {"--highlight-color '#fea' --shadow-color navy --highlight-mode Normal "
       "--shadow-mode screen --highlight-opacity 40 --shadow-opacity 100 "
       "--background white --blur 3 --direction up",
       own,
       With(kDefaults,
            [](ParamValues* v) {
              v->blur = 0x30000;
              v->direction = 1;
            })},
      {"--background none", clear, kDefaults},
  };
  for (const Case& c : cases) {
    const Outcome run = Devhost("composite layer.png out.png " + c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    Image written;
    ASSERT_TRUE(Decoded("out.png", &written));
    int32_t origin = 0;
    EXPECT_TRUE(SameImage(
        written, ExpectedComposite(layer, c.values, c.settings, &origin)))
        << c.options;
    EXPECT_THAT(run.out, HasSubstr("layer at " + std::to_string(origin) + "," +
                                   std::to_string(origin) + ")"));
  }
  // The settings of the last run are in the file.
  const Bytes file = devhost_test::ReadFile(At("out.png"));
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr("highlight-mode=screen highlight-opacity=75 "
                        "shadow-color=#000000 shadow-mode=multiply "
                        "shadow-opacity=75 background=none"));
}

TEST_F(CompositeTool, CompositeSideBySideIsFourCaptionedTiles) {
  const Image layer = devhost_test::FixtureLayer("edge");
  PutLayer("layer.png", layer);
  const Outcome run =
      Devhost("composite layer.png row.png --side-by-side --blur 2");
  ASSERT_EQ(run.status, 0) << run.err;
  Image row;
  ASSERT_TRUE(Decoded("row.png", &row));
  const ParamValues values =
      With(kDefaults, [](ParamValues* v) { v->blur = 0x20000; });
  const Image composite = ExpectedComposite(layer, values, {});
  // Four tiles on a frame: gaps between and round them, a caption band
  // under each.
  const int32_t gap = devhost::kTileGap;
  const int32_t band = devhost::CaptionBandHeight(composite.height);
  ASSERT_EQ(row.width, 4 * composite.width + 5 * gap);
  ASSERT_EQ(row.height, composite.height + band + 2 * gap);
  // The last tile is the composite.
  const int32_t at = gap + 3 * (composite.width + gap);
  for (int32_t y = 0; y < composite.height; ++y) {
    for (int32_t x = 0; x < composite.width; ++x) {
      ASSERT_EQ(row.at(at + x, gap + y).red, composite.at(x, y).red);
      ASSERT_EQ(row.at(at + x, gap + y).alpha, composite.at(x, y).alpha);
    }
  }
  // A row holds the layer at no one place: no oFFs, and no place in the
  // wrote line.
  EXPECT_EQ(
      devhost_test::ChunkData(devhost_test::ReadFile(At("row.png")), "oFFs"),
      0u);
  EXPECT_THAT(run.out, HasSubstr("wrote row.png (" + std::to_string(row.width) +
                                 " x " + std::to_string(row.height) + ")\n"));
}

}  // namespace
