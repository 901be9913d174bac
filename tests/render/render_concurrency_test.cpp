// Renders on several threads at once, each in its own host session with its
// own layer and settings: each must give exactly the bytes it gives alone.
// Each job's scratch state lives in its own handles and on its own stack.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "host/plugin_main.h"
#include "tests/render/render_test_support.h"

namespace render_test {
namespace {

// 16.16 fixed point: Whole(45) is 2949120. Values above 32767 would overflow the 32-bit product.
constexpr Fixed Whole(int32_t value) { return value * 65536; }

// Layer, size and blur differ between the requests, so scratch state shared between two jobs would
// tend to show as wrong bytes.
std::vector<devhost::RenderRequest> Requests() {
  std::vector<devhost::RenderRequest> requests;
  requests.push_back(RequestFor(Disc(30, 11.0), {}));
  requests.push_back(RequestFor(Noise(24, 18, 41), {.angle = Whole(45),
                                                    .depth = Whole(3),
                                                    .blur = Whole(8),
                                                    .showBevel = 1}));
  requests.push_back(RequestFor(Square(16), {.blur = Whole(12), .style = 2}));
  requests.push_back(
      RequestFor(Line(28), {.angle = Whole(-30), .blur = Whole(3)}));
  requests.push_back(RequestFor(Disc(20, 6.5), {.depth = Whole(20)}));
  requests.push_back(RequestFor(Noise(10, 26, 42), {.blur = Whole(20)}));
  // Half resolution across only: the average factor is 0.75, so blur 20 becomes radius 15.
  requests.back().downsampleX = {1, 2};
  return requests;
}

TEST(ConcurrentRenders, EachGivesTheBytesItGivesAlone) {
  const std::vector<devhost::RenderRequest> requests = Requests();
  const size_t count = requests.size();

  // The baseline is rendered before any thread exists, so the ASSERT can return early without
  // leaving a joinable thread behind.
  std::vector<Picture> alone;
  for (const devhost::RenderRequest& request : requests) {
    const devhost::RenderResult result =
        devhost::RunRender(PluginMain, request);
    ASSERT_EQ(result.error, kHostOk) << result.message;
    alone.push_back(PictureOf(result.output));
  }

  constexpr int kRounds = 3;
  // Sized before the threads start: each thread then appends only to its own element i, which
  // needs no lock.
  std::vector<std::vector<Picture>> outputs(count);
  std::vector<std::vector<HostError>> errors(count);
  // Counts one arrival per thread; with a higher count the threads would wait forever.
  std::latch start(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < count; ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is shared by
    // reference and outlives the joins.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        const devhost::RenderResult result =
            devhost::RunRender(PluginMain, requests[i]);
        // Stored even when a render fails, so the checks below find kRounds entries for each
        // request.
        errors[i].push_back(result.error);
        outputs[i].push_back(PictureOf(result.output));
      }
    });
  }
  // Joining makes the threads' results visible here; nothing reads them earlier.
  for (std::thread& thread : threads) {
    thread.join();
  }

  for (size_t i = 0; i < count; ++i) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(errors[i][round], kHostOk) << "render " << i;
      EXPECT_TRUE(SamePicture(outputs[i][round], alone[i]))
          << "render " << i << ", round " << round;
    }
  }
  // Checked after the joins, when no render still holds handles. No fixture drains the misuse
  // reports for this test, so it takes them itself.
  EXPECT_EQ(devhost::AliveHandleCount(), 0);
  for (const std::string& line : devhost::TakeMisuseReports()) {
    ADD_FAILURE() << "devhost: " << line;
  }
}

}  // namespace
}  // namespace render_test
