// Where the render command places the layer, at the ends of the 16-bit
// edges a careless host's content rectangle and input origin can reach:
// the copy is never asked to write outside the output, and the render
// succeeds with nothing copied.
#include <gtest/gtest.h>

#include <string>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"

namespace {

struct PlacementCase {
  const char* name;
  Rect16 content;
  int32_t originX;
  int32_t originY;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class PlacementLimits : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementLimits, NeverAsksForACopyOutsideTheOutput) {
  const PlacementCase& c = GetParam();
  devhost::ResetFaults();
  devhost::TakeMisuseReports();
  devhost::RenderRequest request;
  request.input = devhost::Image::Blank(25, 3);
  for (Pixel8& pixel : request.input.pixels) {
    pixel = {255, 1, 2, 3};
  }
  request.content = c.content;
  request.inputOriginX = c.originX;
  request.inputOriginY = c.originY;
  request.outputWidth = 7;
  request.outputHeight = 7;
  const devhost::RenderResult result = devhost::RunRender(PluginMain, request);
  EXPECT_EQ(result.error, kHostOk) << result.message;
  for (const std::string& line : devhost::TakeMisuseReports()) {
    ADD_FAILURE() << "devhost: " << line;
  }
  // Nothing of the layer was copied: no relief anywhere.
  for (const Pixel8& pixel : result.output.pixels) {
    EXPECT_EQ(pixel.alpha, 0);
  }
  EXPECT_EQ(devhost::AliveHandleCount(), 0);
}

// Rect16 is top, left, bottom, right. Moved by the origin, the left or top
// edge lands on 32767 and the right or bottom edge wraps below zero.
INSTANTIATE_TEST_SUITE_P(
    Edges, PlacementLimits,
    ::testing::Values(
        PlacementCase{"LeftEdgeAtTheLargest", {0, 0, 3, 25}, 32767, 0},
        PlacementCase{"TopEdgeAtTheLargest", {0, 0, 3, 25}, 0, 32767},
        PlacementCase{
            "LeftEdgeAtTheLargestFromTheContent", {0, 32760, 3, 32767}, 7, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
