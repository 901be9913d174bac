// The golden renders of golden_renders.txt, in-process with the plug-in
// linked in: every build, the 32-bit one included, must give the same
// checksums.
#include <gtest/gtest.h>

#include "tests/devhost/clean_accounts.h"
#include "tests/devhost/fixture_layers.h"

namespace {

class GoldenRenders : public CleanAccountsTest {};

TEST_F(GoldenRenders, GiveTheRecordedChecksums) {
  const std::vector<devhost_test::GoldenCase> cases =
      devhost_test::ReadGoldenCases();
  ASSERT_GE(cases.size(), 6u);
  for (const devhost_test::GoldenCase& c : cases) {
    const devhost::Image layer = devhost_test::FixtureLayer(c.layer);
    ASSERT_FALSE(layer.pixels.empty()) << c.name << ": no layer " << c.layer;
    const devhost_test::InProcessRender render =
        devhost_test::RenderInProcess(layer, c.arguments);
    ASSERT_EQ(render.problem, "") << c.name;
    const std::string sum =
        devhost_test::Hex64(devhost_test::Fnv1a64(render.result.output));
    EXPECT_EQ(sum, c.checksum) << c.name << " (" << render.result.output.width
                               << " x " << render.result.output.height << ")";
    // A case whose output shows no relief would prove little.
    int shown = 0;
    for (const Pixel8& pixel : render.result.output.pixels) {
      shown += pixel.alpha != 0;
    }
    EXPECT_GT(shown, 0) << c.name;
  }
}

}  // namespace
