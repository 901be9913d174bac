// The preview's composition against a plain reference: each layer drawn
// over the picture so far by the straight-alpha 'over' of an opaque
// picture, in doubles rounded to the nearest byte; and the demo layer.
#include <gtest/gtest.h>

#include <random>

#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/demo_layer.h"
#include "tests/devhost/fixture_layers.h"

namespace {

using devhost::Image;

Image RandomImage(int32_t width, int32_t height, std::mt19937& draw) {
  Image image = Image::Blank(width, height);
  for (Pixel8& pixel : image.pixels) {
    const uint32_t bits = draw();
    pixel = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
             uint8_t(bits >> 24)};
    // Many pixels fully clear or fully opaque, as in renders.
    if ((bits & 0x300) == 0) {
      pixel.alpha = 0;
    } else if ((bits & 0x300) == 0x100) {
      pixel.alpha = 255;
    }
  }
  return image;
}

TEST(Preview, ComposesLikeTheReference) {
  struct Placement {
    int32_t x;
    int32_t y;
    int32_t layerWidth;
    int32_t layerHeight;
  };
  // Inside as frame setup places it; reaching past the right and bottom;
  // starting before the left and top; larger than the picture.
  const Placement placements[] = {
      {6, 6, 12, 8}, {15, 10, 12, 8}, {-3, -5, 12, 8}, {-2, -2, 30, 30}};
  std::mt19937 draw(5);
  for (const Placement& p : placements) {
    const Image layer = RandomImage(p.layerWidth, p.layerHeight, draw);
    const Image shadow = RandomImage(24, 16, draw);
    const Image highlight = RandomImage(24, 16, draw);
    const Image actual =
        devhost::ComposePreview(layer, p.x, p.y, shadow, highlight);
    const Image expected =
        devhost_test::ReferencePreview(layer, p.x, p.y, shadow, highlight);
    EXPECT_TRUE(devhost_test::SameImage(actual, expected))
        << "layer at " << p.x << ", " << p.y;
  }
}

TEST(DemoLayer, HasOpaqueShapesWithSoftEdgesOnAClearGround) {
  const Image layer = devhost::MakeDemoLayer();
  ASSERT_EQ(layer.width, devhost::kDemoLayerWidth);
  ASSERT_EQ(layer.height, devhost::kDemoLayerHeight);
  int clear = 0;
  int opaque = 0;
  int soft = 0;
  for (const Pixel8& pixel : layer.pixels) {
    clear += pixel.alpha == 0;
    opaque += pixel.alpha == 255;
    soft += pixel.alpha != 0 && pixel.alpha != 255;
  }
  EXPECT_GT(clear, 0);
  EXPECT_GT(opaque, 0);
  EXPECT_GT(soft, 0);
  // The border stays clear, so the relief is never cut by the layer's edge;
  // the disc's centre, the box's, the ring's and a stroke of the word's
  // first letter are opaque.
  for (int32_t x = 0; x < layer.width; ++x) {
    EXPECT_EQ(layer.at(x, 0).alpha, 0);
    EXPECT_EQ(layer.at(x, layer.height - 1).alpha, 0);
  }
  for (int32_t y = 0; y < layer.height; ++y) {
    EXPECT_EQ(layer.at(0, y).alpha, 0);
    EXPECT_EQ(layer.at(layer.width - 1, y).alpha, 0);
  }
  EXPECT_EQ(layer.at(88, 92).alpha, 255);
  EXPECT_EQ(layer.at(240, 92).alpha, 255);
  EXPECT_EQ(layer.at(392 + 43, 92).alpha, 255);
  EXPECT_EQ(layer.at(392, 92).alpha, 0);  // the ring's hole
  EXPECT_EQ(layer.at(85, 185).alpha, 255);
}

}  // namespace
