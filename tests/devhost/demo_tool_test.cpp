// devhost demo run as a process: the built-in layer, its bevel and its
// preview, written as one set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "devhost/tool/image/demo_layer.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost::Image;
using devhost::ParamValues;
using devhost_test::Bytes;
using devhost_test::InProcess;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;
using ::testing::HasSubstr;

class DemoTool : public devhost_test::ToolFolder {};

TEST_F(DemoTool, DemoWritesTheLayerItsBevelAndItsPreview) {
  const Outcome run = Devhost("demo shown");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("wrote shown/demo-layer.png (480 x 270)"));
  EXPECT_THAT(run.out,
              HasSubstr("wrote shown/demo.png (492 x 282, layer at 6,6)"));
  EXPECT_THAT(run.out, HasSubstr("shown/demo-preview.png"));
  EXPECT_EQ(Files(),
            (std::set<std::string>{"shown/demo-layer.png", "shown/demo.png",
                                   "shown/demo-preview.png"}));
  Image layer;
  Image composite;
  Image preview;
  ASSERT_TRUE(Decoded("shown/demo-layer.png", &layer));
  ASSERT_TRUE(Decoded("shown/demo.png", &composite));
  ASSERT_TRUE(Decoded("shown/demo-preview.png", &preview));
  EXPECT_TRUE(SameImage(layer, devhost::MakeDemoLayer()));
  // The composite with the defaults, from the plug-in's own renders.
  const devhost::RenderResult highlight = InProcess(
      layer, With(kDefaults, [](ParamValues* v) { v->showBevel = 1; }));
  const devhost::RenderResult shadow =
      InProcess(layer, With(kDefaults, [](ParamValues* v) {
                  v->color = {255, 0, 0, 0};
                }));
  EXPECT_TRUE(SameImage(
      composite,
      devhost::ComposeBevel(layer, shadow.frameOriginX, shadow.frameOriginY,
                            highlight.output, shadow.output, {})));
  EXPECT_EQ(preview.width, shadow.frameWidth);
  EXPECT_EQ(preview.height, shadow.frameHeight);
  // Opaque, and not one flat grey.
  std::set<uint32_t> colours;
  for (const Pixel8& p : preview.pixels) {
    EXPECT_EQ(p.alpha, 255);
    colours.insert(uint32_t{p.red} << 16 | uint32_t{p.green} << 8 | p.blue);
  }
  EXPECT_GT(colours.size(), 100u);
}

TEST_F(DemoTool, DemoWritesToOutByDefault) {
  const Outcome run = Devhost("demo");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(),
            (std::set<std::string>{"out/demo-layer.png", "out/demo.png",
                                   "out/demo-preview.png"}));
}

// Every file is written before any is put in place: one that cannot be
// written leaves the set there was before whole, and no temporary file.
TEST_F(DemoTool, DemoThatCannotWriteAFileLeavesTheOldSet) {
  ASSERT_EQ(Devhost("demo out").status, 0);
  // demo.png cannot be replaced: a folder of that name.
  fs::remove(At("out/demo.png"));
  Put("out/demo.png/keep", Bytes{'k'});
  // The old files differ from what the demo writes.
  Put("out/demo-layer.png", Bytes{'o', 'l', 'd'});
  Put("out/demo-preview.png", Bytes{'o', 'l', 'd'});
  const Outcome run = Devhost("demo out");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("out/demo.png: a folder"));
  EXPECT_EQ(Files(),
            (std::set<std::string>{"out/demo-layer.png", "out/demo.png/keep",
                                   "out/demo-preview.png"}));
  EXPECT_EQ(devhost_test::ReadFile(At("out/demo-layer.png")),
            (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(devhost_test::ReadFile(At("out/demo-preview.png")),
            (Bytes{'o', 'l', 'd'}));
}

}  // namespace
