// devhost preview run as a process: the layer with both sides of the
// relief laid over it, against the plug-in's renders made in-process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

using devhost::Image;
using devhost::ParamValues;
using devhost_test::InProcess;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;

class PreviewTool : public devhost_test::ToolFolder {};

TEST_F(PreviewTool, PreviewIsTheLayerWithBothSidesLaidOver) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "preview layer.png preview.png --angle 30 --blur 8 "
      "--style pillow-emboss");
  ASSERT_EQ(run.status, 0) << run.err;
  Image written;
  ASSERT_TRUE(Decoded("preview.png", &written));

  const ParamValues values = With(kDefaults, [](ParamValues* v) {
    v->angle = 0x1E0000;
    v->blur = 0x80000;
    v->style = 2;
  });
  const devhost::RenderResult shadow =
      InProcess(layer, With(values, [](ParamValues* v) {
                  v->color = {255, 0, 0, 0};
                  v->showBevel = 2;
                }));
  const devhost::RenderResult highlight =
      InProcess(layer, With(values, [](ParamValues* v) {
                  v->color = {255, 255, 255, 255};
                  v->showBevel = 1;
                }));
  // The output's size, with the layer where the host puts it: at the
  // origin frame setup gave.
  ASSERT_EQ(written.width, shadow.frameWidth);
  ASSERT_EQ(written.height, shadow.frameHeight);
  EXPECT_TRUE(
      SameImage(written, devhost_test::ReferencePreview(
                             layer, shadow.frameOriginX, shadow.frameOriginY,
                             shadow.output, highlight.output)));
}

}  // namespace
