// The job's buffers as the host sees them: which handles it asks for, in
// which order it disposes of them, and output sizes no sane host sends, at
// the ends of the 32-bit range, where the render must neither overflow its
// own arithmetic nor ask for a buffer it cannot use. The host's fill and copy
// are stood in for by ones that accept any image and touch nothing, since
// devhost's own would refuse the odd outputs before the job is reached.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"

namespace {

constexpr char kOutOfMemory[] =
    "Not enough memory to create blur for Pixvale Layer Effect.";

HostError AcceptFill(uint32_t, const Pixel8*, const Rect16*, LayerImage*) {
  return kHostOk;
}

HostError AcceptCopy(uint32_t, const LayerImage*, LayerImage*, const Rect16*,
                     const Rect16*) {
  return kHostOk;
}

// Handle traffic, passed on to devhost's services: the sizes asked for and
// the handles given, in order, and the handles disposed of, in order.
struct HandleLog {
  std::vector<uint32_t> sizes;
  std::vector<HostHandle> made;
  std::vector<HostHandle> disposed;
};
HandleLog gLog;
NewHandleFn gHostNewHandle = nullptr;
DisposeHandleFn gHostDispose = nullptr;

HostHandle LoggedNewHandle(uint32_t size) {
  gLog.sizes.push_back(size);
  HostHandle handle = gHostNewHandle(size);
  if (handle != nullptr) {
    gLog.made.push_back(handle);
  }
  return handle;
}

void LoggedDispose(HostHandle handle) {
  gLog.disposed.push_back(handle);
  gHostDispose(handle);
}

// A session past global setup, with a render call record of its own.
class DirectRender : public ::testing::Test {
 protected:
  void SetUp() override {
    devhost::ResetFaults();
    devhost::TakeMisuseReports();
    utilities_ = devhost::MakeUtilityServices();
    utilities_.fillImage = AcceptFill;
    utilities_.copyImage = AcceptCopy;
    gLog = HandleLog{};
    gHostNewHandle = utilities_.newHandle;
    gHostDispose = utilities_.dispose;
    utilities_.newHandle = LoggedNewHandle;
    utilities_.dispose = LoggedDispose;
    effect_ = devhost::NewEffect();
    devhost::InitCallRecord(&call_, &utilities_, effect_);
    PluginReplyRecord reply;
    std::memset(&reply, 0, sizeof(reply));
    ASSERT_EQ(PluginMain(kCommandGlobalSetup, &call_, &reply, nullptr, nullptr),
              kHostOk);
    call_.globalState = reply.globalState;
    gLog = HandleLog{};
    std::memset(records_, 0, sizeof(records_));
    for (int i = 0; i < 8; ++i) {
      list_[i] = &records_[i];
    }
    records_[0].value.layer.pixels = layerPixels_;
    records_[0].value.layer.rowBytes = 4 * 2;
    records_[0].value.layer.width = 2;
    records_[0].value.layer.height = 2;
    records_[0].value.layer.content = Rect16{0, 0, 2, 2};
    records_[4].value.slider.value = 0x50000;
    records_[5].value.popup.value = 2;
    records_[6].value.popup.value = 1;
    records_[7].value.popup.value = 2;
  }

  void TearDown() override {
    devhost::ResetFaults();
    PluginReplyRecord reply;
    std::memset(&reply, 0, sizeof(reply));
    reply.globalState = call_.globalState;
    EXPECT_EQ(
        PluginMain(kCommandGlobalSetdown, &call_, &reply, nullptr, nullptr),
        kHostOk);
    devhost::ReleaseEffect(effect_);
    EXPECT_EQ(devhost::AliveHandleCount(), 0);
    for (const std::string& line : devhost::TakeMisuseReports()) {
      ADD_FAILURE() << "devhost: " << line;
    }
  }

  UtilityServices utilities_{};
  uint32_t effect_ = 0;
  HostCallRecord call_{};
  ParamRecord records_[8];
  ParamRecord* list_[8];
  Pixel8 layerPixels_[4]{};
  Pixel8 outputPixels_[4]{};
};

// The alpha map, the intermediate map, the height map and the scratch row,
// asked for in that order and at those sizes, and disposed of in the same
// order, also when a request is refused; nothing is asked for after a
// refusal.
class BufferOrder : public DirectRender,
                    public ::testing::WithParamInterface<int> {};

TEST_P(BufferOrder, AskedForAndDisposedInJobOrder) {
  const int refused = GetParam();  // 0: none
  constexpr int32_t w = 7;
  constexpr int32_t h = 5;
  std::vector<Pixel8> pixels(w * h, Pixel8{255, 1, 2, 3});
  LayerImage output;
  std::memset(&output, 0, sizeof(output));
  output.pixels = pixels.data();
  output.rowBytes = 4 * w;
  output.width = w;
  output.height = h;
  PluginReplyRecord reply;
  std::memset(&reply, 0, sizeof(reply));
  devhost::RefuseNthHandleRequest(refused);

  const HostError error =
      PluginMain(kCommandRender, &call_, &reply, list_, &output);
  EXPECT_EQ(error, refused == 0 ? kHostOk : kHostOutOfMemory);
  const std::vector<uint32_t> sizes = {(w + 1) * (h + 1), 2 * (w + 1) * (h + 1),
                                       2 * (w + 1) * (h + 1), 4 * 2 * (w + 1)};
  const size_t asked = refused == 0 ? 4 : static_cast<size_t>(refused);
  EXPECT_EQ(gLog.sizes,
            std::vector<uint32_t>(sizes.begin(), sizes.begin() + asked));
  EXPECT_EQ(gLog.made.size(), refused == 0 ? 4u : asked - 1);
  EXPECT_EQ(gLog.disposed, gLog.made);
}

INSTANTIATE_TEST_SUITE_P(RefusedRequest, BufferOrder, ::testing::Range(0, 5));

struct OddSize {
  const char* name;
  int32_t width;
  int32_t height;
};

class OddOutputSize : public DirectRender,
                      public ::testing::WithParamInterface<OddSize> {};

TEST_P(OddOutputSize, RefusesTheJobAndLeavesNothingBehind) {
  const OddSize& c = GetParam();
  LayerImage output;
  std::memset(&output, 0, sizeof(output));
  output.pixels = outputPixels_;
  output.rowBytes = 4 * 2;
  output.width = c.width;
  output.height = c.height;
  PluginReplyRecord reply;
  std::memset(&reply, 0, sizeof(reply));
  const int64_t handlesBefore = devhost::AliveHandleCount();

  EXPECT_EQ(PluginMain(kCommandRender, &call_, &reply, list_, &output),
            kHostOutOfMemory);
  EXPECT_EQ(reply.flags, kReplyShowMessage);
  EXPECT_STREQ(reply.message, kOutOfMemory);
  EXPECT_EQ(devhost::AliveHandleCount(), handlesBefore);
  for (const Pixel8& pixel : outputPixels_) {
    EXPECT_EQ(pixel.alpha | pixel.red | pixel.green | pixel.blue, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddOutputSize,
    ::testing::Values(
        // w + 1 and h + 1, the maps' allocated widths and heights.
        OddSize{"WidestRow", INT32_MAX, 3},
        OddSize{"TallestColumn", 3, INT32_MAX},
        // w - 1 and h - 1, the last column and row the copy may reach.
        OddSize{"MostNegativeWidth", INT32_MIN, 3},
        OddSize{"MostNegativeHeight", 3, INT32_MIN},
        // w - 1 is INT32_MIN: the copy's right edge exceeds it by more than
        // a 32-bit number holds.
        OddSize{"NegativeWidthLastColumnMinimal", INT32_MIN + 1, 3},
        OddSize{"NegativeHeightLastRowMinimal", 3, INT32_MIN + 1},
        // The maps are empty, so they are granted; the scratch row's
        // 2 * (h + 1) elements are past the 32-bit range.
        OddSize{"EmptyMapsLongScratchRow", -1, 0x40000000}),
    [](const auto& test) { return std::string(test.param.name); });

// Outputs with no pixels: the maps are empty or have no rows, nothing is
// read or written, and the job succeeds with every handle disposed of.
class EmptyOutput : public DirectRender,
                    public ::testing::WithParamInterface<std::pair<int, int>> {
};

TEST_P(EmptyOutput, RendersNothingAndSucceeds) {
  const auto [width, height] = GetParam();
  LayerImage output;
  std::memset(&output, 0, sizeof(output));
  output.pixels = outputPixels_;
  output.rowBytes = 4 * 2;
  output.width = width;
  output.height = height;
  PluginReplyRecord reply;
  std::memset(&reply, 0, sizeof(reply));

  EXPECT_EQ(PluginMain(kCommandRender, &call_, &reply, list_, &output),
            kHostOk);
  EXPECT_EQ(reply.flags, 0u);
  EXPECT_EQ(gLog.made.size(), 4u);
  EXPECT_EQ(gLog.disposed, gLog.made);
  for (const Pixel8& pixel : outputPixels_) {
    EXPECT_EQ(pixel.alpha | pixel.red | pixel.green | pixel.blue, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EmptyOutput,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 7},
                                           std::pair{7, 0}, std::pair{-1, 5},
                                           std::pair{5, -1}));

}  // namespace
