// A render that cannot finish: a job buffer refused at each of the four
// allocations, and a host fill or copy that fails. Also where the copy puts
// the layer, seen in the output a refused first buffer leaves as the render
// command made it.
#include <gtest/gtest.h>

#include "host/plugin_main.h"
#include "tests/render/render_test_support.h"

namespace render_test {
namespace {

constexpr char kOutOfMemory[] =
    "Not enough memory to create blur for Pixvale Layer Effect.";

// A session past global and parameter setup. Faults set afterwards count
// only the render's own requests.
class RenderFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.GlobalSetup(), kHostOk);
    ASSERT_EQ(session_.ParamsSetup(), kHostOk);
    handlesBefore_ = session_.AliveHandles();
  }

  void TearDown() override {
    devhost::ResetFaults();
    EXPECT_EQ(session_.GlobalSetdown(), kHostOk);
    EXPECT_EQ(session_.AliveHandles(), 0);
    for (const std::string& line : devhost::TakeMisuseReports()) {
      ADD_FAILURE() << "devhost: " << line;
    }
  }

  devhost::Session session_{PluginMain};
  int64_t handlesBefore_ = 0;
};

class OutOfMemory : public RenderFailure,
                    public ::testing::WithParamInterface<int> {};

TEST_P(OutOfMemory, ShowsTheMessageAndReleasesEverything) {
  const devhost::RenderRequest request =
      RequestFor(Disc(12, 4.0), {.showBevel = 1});
  devhost::RefuseNthHandleRequest(GetParam());
  const devhost::RenderResult result = session_.Render(request);

  EXPECT_EQ(result.error, kHostOutOfMemory);
  EXPECT_EQ(result.failedCommand, kCommandRender);
  EXPECT_EQ(result.reply.flags & kReplyShowMessage, kReplyShowMessage);
  EXPECT_EQ(result.message, kOutOfMemory);
  EXPECT_EQ(session_.AliveHandles(), handlesBefore_);
  // Filled and copied, not shaded.
  EXPECT_TRUE(
      SamePicture(PictureOf(result.output), PlacedFor(request, result)));
}

// The alpha map, the intermediate map, the height map, the scratch row.
INSTANTIATE_TEST_SUITE_P(EachBuffer, OutOfMemory, ::testing::Range(1, 5));

// The job asks for four buffers and no more: refusing a fifth request
// changes nothing.
TEST_F(RenderFailure, FourBuffersSuffice) {
  devhost::RefuseNthHandleRequest(5);
  const devhost::RenderResult result =
      session_.Render(RequestFor(Disc(12, 4.0), {}));
  EXPECT_EQ(result.error, kHostOk) << result.message;
  EXPECT_EQ(result.reply.flags & kReplyShowMessage, 0u);
  EXPECT_EQ(session_.AliveHandles(), handlesBefore_);
}

struct HostFault {
  const char* name;
  HostError fill;
  HostError copy;
};

void PrintTo(const HostFault& c, std::ostream* os) { *os << c.name; }

class HostServiceFails : public RenderFailure,
                         public ::testing::WithParamInterface<HostFault> {};

TEST_P(HostServiceFails, ReturnsItsCodeAndRunsNoJob) {
  const HostFault& fault = GetParam();
  if (fault.fill != kHostOk) {
    devhost::FailFillImage(fault.fill);
  }
  if (fault.copy != kHostOk) {
    devhost::FailCopyImage(fault.copy);
  }
  const devhost::RenderResult result =
      session_.Render(RequestFor(Disc(12, 4.0), {}));

  EXPECT_EQ(result.error, fault.fill != kHostOk ? fault.fill : fault.copy);
  EXPECT_EQ(result.failedCommand, kCommandRender);
  EXPECT_EQ(result.reply.flags & kReplyShowMessage, 0u);
  EXPECT_EQ(session_.AliveHandles(), handlesBefore_);
  // No layer write: the white colour reaches no pixel.
  for (const Pixel8& pixel : result.output.pixels) {
    ASSERT_EQ(pixel.alpha | pixel.red | pixel.green | pixel.blue, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostServiceFails,
                         ::testing::Values(HostFault{"Fill", -108, kHostOk},
                                           HostFault{"Copy", kHostOk, -109},
                                           HostFault{"Both", 21, 22}),
                         [](const auto& test) {
                           return std::string(test.param.name);
                         });

// Where the copy puts the layer: moved by the origin's low 16 bits, one
// pixel right and down, trimmed to columns 1..w-1 and rows 1..h-1.
struct Placement {
  const char* name;
  int32_t layerWidth;
  int32_t layerHeight;
  int32_t width;
  int32_t height;
  int32_t originX;
  int32_t originY;
  std::optional<Rect16> content{};
};

void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }

class LayerPlacement : public RenderFailure,
                       public ::testing::WithParamInterface<Placement> {};

TEST_P(LayerPlacement, AsTheRenderCommandLeavesIt) {
  const Placement& c = GetParam();
  const Picture layer = Noise(c.layerWidth, c.layerHeight, 31);
  devhost::RenderRequest request = RequestFor(layer, {});
  request.outputWidth = c.width;
  request.outputHeight = c.height;
  request.inputOriginX = c.originX;
  request.inputOriginY = c.originY;
  request.content = c.content;
  devhost::RefuseNthHandleRequest(1);
  const devhost::RenderResult result = session_.Render(request);
  ASSERT_EQ(result.error, kHostOutOfMemory);

  const Picture output = PictureOf(result.output);
  EXPECT_TRUE(SamePicture(output, PlacedFor(request, result)));
  for (int32_t x = 0; x < output.width; ++x) {
    EXPECT_EQ(output.at(x, 0).alpha, 0);
  }
  for (int32_t y = 0; y < output.height; ++y) {
    EXPECT_EQ(output.at(0, y).alpha, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerPlacement,
    ::testing::Values(
        // Layer pixel (0, 0) at output (1, 1).
        Placement{"OriginZero", 6, 5, 12, 12, 0, 0},
        Placement{"Inside", 6, 5, 12, 12, 3, 4},
        // Right edge moved to w + 5: six columns lost, the copy ends at w.
        Placement{"PastTheRight", 10, 6, 16, 12, 11, 2},
        Placement{"PastTheBottom", 6, 10, 12, 16, 2, 11},
        // Before the output once moved: cut at the top and left, and still
        // clear of row 0 and column 0.
        Placement{"BeforeTheTopLeft", 10, 10, 12, 12, -4, -1},
        Placement{"PastEverySide", 20, 20, 12, 12, -3, -5},
        Placement{"OnlyLowSixteenBitsOfTheOrigin", 6, 5, 12, 12, 0x10000 + 2,
                  0x7FFFF},  // (2, -1)
        Placement{"ContentPartOfTheLayer", 12, 12, 16, 16, 1, 2,
                  Rect16{2, 3, 9, 11}},
        Placement{"WhollyOutside", 6, 6, 12, 12, 20, 3},
        Placement{"TwoByTwo", 3, 3, 2, 2, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace render_test
