// The job band by band against the job stage by stage, byte for byte: many
// output sizes, every kind of blur plan (narrow and wide, radii from 2 to 50),
// bands of one row up to more than the image, so that bands end at every
// row near the edges, within the blur's reach, and every form of the kernels
// the switch forces, each against the plain kernels' stage-by-stage output.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"
#include "render/bevel_job.h"
#include "render/bevel_kernels.h"

namespace {

// A session past global setup, whose call record the job takes.
class BandOrder : public ::testing::TestWithParam<KernelForm> {
 protected:
  void SetUp() override {
    devhost::ResetFaults();
    devhost::TakeMisuseReports();
    utilities_ = devhost::MakeUtilityServices();
    effect_ = devhost::NewEffect();
    devhost::InitCallRecord(&call_, &utilities_, effect_);
    PluginReplyRecord reply;
    std::memset(&reply, 0, sizeof(reply));
    ASSERT_EQ(PluginMain(kCommandGlobalSetup, &call_, &reply, nullptr, nullptr),
              kHostOk);
    call_.globalState = reply.globalState;
  }

  void TearDown() override {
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

  // The job's output for `pixels` (w x h), run with the given kernels in
  // bands of `bandRows` (or stage by stage).
  std::vector<Pixel8> Run(std::vector<Pixel8> pixels, int32_t w, int32_t h,
                          int32_t radius, bool highlight, KernelForm form,
                          int32_t bandRows) {
    LayerImage output;
    std::memset(&output, 0, sizeof(output));
    output.pixels = pixels.data();
    output.rowBytes = 4 * w;
    output.width = w;
    output.height = h;
    PluginReplyRecord reply;
    std::memset(&reply, 0, sizeof(reply));
    const Pixel8 color = {0, 40, 150, 250};
    BevelJob job{};
    job.reply = &reply;
    job.blurRadius = radius * 65536;
    job.lightAngle = 300.0;
    job.depth = 5.0;
    job.showHighlight = highlight;
    job.color = &color;
    job.output = &output;
    job.kernelForm = form;
    job.bandRows = bandRows;
    EXPECT_EQ(RenderBevelJob(&call_, &job), kHostOk);
    return pixels;
  }

  UtilityServices utilities_{};
  uint32_t effect_ = 0;
  HostCallRecord call_{};
};

// An output as the host leaves it: a border of zeros, a silhouette of
// opaque and clear runs with soft and random edges, colour bytes random.
std::vector<Pixel8> Silhouette(int32_t w, int32_t h, std::mt19937* random) {
  std::uniform_int_distribution<int32_t> byte(0, 255);
  std::uniform_int_distribution<int32_t> kind(0, 9);
  std::vector<Pixel8> pixels(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      Pixel8& p = pixels[static_cast<size_t>(y) * w + x];
      p.red = static_cast<uint8_t>(byte(*random));
      p.green = static_cast<uint8_t>(byte(*random));
      p.blue = static_cast<uint8_t>(byte(*random));
      const bool inside = x > 0 && y > 0 && x < w - 1 && y < h - 1;
      const int32_t k = kind(*random);
      p.alpha = !inside                 ? 0
                : ((x / 5 + y / 3) & 1) ? (k == 0 ? byte(*random) : 255)
                : k < 8                 ? 0
                                        : byte(*random);
    }
  }
  return pixels;
}

// Whether two outputs hold the same bytes.
bool SameBytes(const std::vector<Pixel8>& a, const std::vector<Pixel8>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(Pixel8)) == 0;
}

std::string FormName(KernelForm form) {
  switch (form) {
    case KernelForm::kPlain:
      return "Plain";
    case KernelForm::kSse2:
      return "Sse2";
    case KernelForm::kAvx2:
      return "Avx2";
    case KernelForm::kBest:
      return "Best";
  }
  return "Unknown";
}

TEST_P(BandOrder, WritesWhatTheStagesWriteOnEverySizeAndRadius) {
  BevelKernels kernels;
  if (!ChooseBevelKernels(GetParam(), &kernels)) {
    GTEST_SKIP() << FormName(GetParam()) << ": not on this build or processor";
  }
  std::mt19937 random(7501);
  for (const int32_t radius : {2, 3, 5, 7, 20, 50}) {
    for (const int32_t w : {3, 4, 9, 17, 40, 67}) {
      for (const int32_t h : {3, 4, 5, 6, 7, 9, 13, 30, 61, 120}) {
        const std::vector<Pixel8> layer = Silhouette(w, h, &random);
        const bool highlight = ((w + h + radius) & 1) != 0;
        const std::vector<Pixel8> stages =
            Run(layer, w, h, radius, highlight, KernelForm::kPlain,
                kJobStageByStage);
        // Bands of every height up to past the blur's reach, and larger.
        std::vector<int32_t> bands = {kJobBandRows, 2 * radius + 3, h, h + 1};
        for (int32_t band = 1; band <= 9; ++band) {
          bands.push_back(band);
        }
        for (const int32_t band : bands) {
          EXPECT_TRUE(SameBytes(
              Run(layer, w, h, radius, highlight, GetParam(), band), stages))
              << "r " << radius << ", " << w << " x " << h << ", bands of "
              << band;
        }
        EXPECT_TRUE(SameBytes(
            Run(layer, w, h, radius, highlight, GetParam(), kJobStageByStage),
            stages))
            << "r " << radius << ", " << w << " x " << h << ", stage by stage";
      }
    }
  }
}

// A render leaves the choice to the job: the widest form, in bands.
TEST_P(BandOrder, TheJobsOwnChoiceWritesTheSameBytes) {
  BevelKernels kernels;
  if (!ChooseBevelKernels(GetParam(), &kernels)) {
    GTEST_SKIP() << FormName(GetParam()) << ": not on this build or processor";
  }
  std::mt19937 random(7502);
  const int32_t w = 301;
  const int32_t h = 211;
  const std::vector<Pixel8> layer = Silhouette(w, h, &random);
  for (const int32_t radius : {5, 20}) {
    EXPECT_TRUE(SameBytes(
        Run(layer, w, h, radius, false, GetParam(), 0),
        Run(layer, w, h, radius, false, KernelForm::kPlain, kJobStageByStage)))
        << "r " << radius;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, BandOrder,
                         testing::Values(KernelForm::kPlain, KernelForm::kSse2,
                                         KernelForm::kAvx2, KernelForm::kBest),
                         [](const testing::TestParamInfo<KernelForm>& form) {
                           return FormName(form.param);
                         });

}  // namespace
