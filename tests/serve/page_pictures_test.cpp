// What the server draws and hands out, against the command line: the
// download is devhost composite's file for the same settings, for each view
// and with the alpha made from the luminance; never a draft; the layer's
// PNG as given; each upload answered with its own layer; a name cut at
// either slash; one render running and four waiting; a plug-in's failure
// answered as the server's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/serve/page_server.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"
#include "tests/serve/serve_client.h"

namespace {

namespace fs = std::filesystem;
using devhost_test::Bytes;
using serve_test::Exchange;
using serve_test::Parse;
using serve_test::Reply;
using serve_test::Request;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class PagePicturesTest : public serve_test::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    folder_ = fs::temp_directory_path() /
              ("serve-pictures-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    ServerTest::TearDown();
  }

  std::string Upload(const Bytes& png, const std::string& name) {
    return Post("/api/layer", std::string(png.begin(), png.end()),
                {"X-File-Name: " + name})
        .body;
  }

  fs::path folder_;
};

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The demo layer's PNG as the server hands it out is the layer it draws.
TEST_F(PagePicturesTest, HandsOutTheDemoLayersPng) {
  const Reply layer = Get("/api/layer.png");
  ASSERT_EQ(layer.status, 200);
  EXPECT_THAT(layer.headers, HasSubstr("Content-Type: image/png"));
  devhost::Image decoded;
  std::string why;
  ASSERT_TRUE(devhost_test::DecodePng(
      Bytes(layer.body.begin(), layer.body.end()), &decoded, &why))
      << why;
  EXPECT_EQ(devhost_test::Fnv1a64(decoded),
            devhost_test::Fnv1a64(devhost::MakeDemoLayer()));
}

// The same layer uploaded and given to devhost composite: the download is
// the command's file, byte for byte.
TEST_F(PagePicturesTest, DownloadIsTheCompositeCommandsFile) {
  const Bytes png =
      devhost_test::EncodeRgba8(devhost_test::FixtureLayer("blobs"));
  ASSERT_THAT(Upload(png, "layer.png"), HasSubstr("\"width\":64"));
  ASSERT_TRUE(devhost_test::WriteFile(folder_ / "layer.png", png));

  const struct {
    const char* request;
    const char* options;
  } cases[] = {
      {R"({"settings":{"blur":4}})", "--blur 4"},
      {R"({"settings":{"blur":4,"alpha-from":"luminance"}})",
       "--blur 4 --alpha-from luminance"},
      {R"({"settings":{"alpha-from":"luminance","scale":"1/2"}})",
       "--alpha-from luminance --scale 1/2"},
      {R"({"settings":{"depth":7},"view":"side-by-side"})",
       "--depth 7 --side-by-side"},
      {R"({"settings":{"alpha-from":"luminance"},"view":"side-by-side"})",
       "--alpha-from luminance --side-by-side"},
      // A side alone downloads as the composite.
      {R"({"settings":{"blur":3},"view":"shadow"})", "--blur 3"},
  };
  for (const auto& c : cases) {
    const Reply download = Post("/api/download", c.request);
    ASSERT_EQ(download.status, 200) << c.request << ": " << download.body;
    const devhost_test::Outcome cli = devhost_test::RunDevhost(
        std::string("composite layer.png out.png ") + c.options, folder_);
    ASSERT_EQ(cli.status, 0) << c.options << ": " << cli.err;
    const Bytes file = devhost_test::ReadFile(folder_ / "out.png");
    EXPECT_TRUE(download.body == Text(file))
        << c.request << " differs from composite " << c.options;
    // The file's own settings give the same bytes again.
    const devhost_test::Outcome again = devhost_test::RunDevhost(
        std::string("composite layer.png again.png --settings-from out.png") +
            (std::string(c.options).find("side-by-side") != std::string::npos
                 ? " --side-by-side"
                 : ""),
        folder_);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Text(devhost_test::ReadFile(folder_ / "again.png")) ==
                download.body)
        << c.request;
  }
}

TEST_F(PagePicturesTest, RendersTheAlphaFromTheLuminance) {
  const Reply plain = Post("/api/render", R"({"settings":{"blur":4}})");
  const Reply luminance = Post(
      "/api/render", R"({"settings":{"blur":4,"alpha-from":"luminance"}})");
  ASSERT_EQ(plain.status, 200);
  ASSERT_EQ(luminance.status, 200);
  EXPECT_EQ(plain.body.size(), luminance.body.size());
  EXPECT_NE(plain.body, luminance.body);
  // A draft of it too (the reduced copy is made from the luminance's).
  const Reply draft = Post(
      "/api/render", R"({"settings":{"alpha-from":"luminance"},"draft":true})");
  EXPECT_EQ(draft.status, 200);
}

// Whatever the request says, a download is the full render.
TEST_F(PagePicturesTest, DownloadIsNeverADraft) {
  const devhost::Image large = [] {
    devhost::Image image = devhost::Image::Blank(1600, 1200);
    for (int32_t y = 300; y < 900; ++y) {
      for (int32_t x = 400; x < 1200; ++x) {
        image.at(x, y) = Pixel8{200, 120, 40, 255};
      }
    }
    return image;
  }();
  ASSERT_THAT(Upload(devhost_test::EncodeRgba8(large), "large.png"),
              HasSubstr("\"width\":1600"));
  const Reply draft = Post("/api/render", R"({"draft":true})");
  ASSERT_EQ(draft.status, 200);
  EXPECT_THAT(draft.headers, HasSubstr("X-Reduced: 1/2"));
  const Reply asked = Post("/api/download", R"({"draft":true})");
  const Reply full = Post("/api/download", R"({"draft":false})");
  ASSERT_EQ(asked.status, 200);
  EXPECT_TRUE(asked.body == full.body);
  EXPECT_THAT(asked.body, HasSubstr("downsample=1/1"));
  devhost::Image decoded;
  std::string why;
  ASSERT_TRUE(devhost_test::DecodePng(
      Bytes(asked.body.begin(), asked.body.end()), &decoded, &why));
  EXPECT_GT(decoded.width, 1600);
}

// The layer named on the command line is handed out as its own file.
TEST(PageServerLayerFile, HandsOutTheNamedLayersFile) {
  const fs::path file =
      fs::temp_directory_path() / ("serve-named-" + std::to_string(getpid()));
  // With a text chunk after its header, which devhost reads past.
  Bytes png = devhost_test::EncodeRgba8(devhost_test::FixtureLayer("blobs"));
  const Bytes text = {0,   0, 0,   4,   't',  'E',  'X',  't',
                      'a', 0, 'b', 'c', 0xB7, 0x6E, 0x7F, 0xE9};
  png.insert(png.begin() + 33, text.begin(), text.end());
  ASSERT_TRUE(devhost_test::WriteFile(file, png));
  devhost::PageServer server(PLUGIN_PATH);
  ASSERT_EQ(server.Open(), 0);
  ASSERT_EQ(server.UseLayerFile(file.string()), 0);
  const int port = server.Bind(0);
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.Serve(); });
  const Reply reply =
      Parse(Exchange(port, Request("GET", "/api/layer.png",
                                   "127.0.0.1:" + std::to_string(port))));
  server.Stop();
  serving.join();
  EXPECT_EQ(server.Close(), 0);
  fs::remove(file);
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body == Text(png));
}

// Two clients uploading at once: each answer names and measures the layer
// its own request made.
TEST_F(PagePicturesTest, AnswersEachUploadWithItsOwnLayer) {
  const Bytes wide = devhost_test::EncodeRgba8(devhost::Image::Blank(7, 3));
  const Bytes tall = devhost_test::EncodeRgba8(devhost::Image::Blank(3, 9));
  std::atomic<int> wrong{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (const bool isWide : {true, false, true, false}) {
    clients.emplace_back([&, isWide] {
      for (int i = 0; i < 150; ++i) {
        const Reply reply = Post("/api/layer", Text(isWide ? wide : tall),
                                 {std::string("X-File-Name: ") +
                                  (isWide ? "wide" : "tall") + ".png"});
        if (reply.status == 503) {
          continue;  // two layers were being read already
        }
        ++answered;
        const bool right =
            reply.status == 200 &&
            reply.body.find(isWide ? "\"name\":\"wide.png\""
                                   : "\"name\":\"tall.png\"") !=
                std::string::npos &&
            reply.body.find(isWide ? "\"width\":7" : "\"width\":3") !=
                std::string::npos;
        if (!right) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }
  EXPECT_GT(answered.load(), 100);
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(PagePicturesTest, CutsAnUploadedNameAtEitherSlash) {
  const Bytes good =
      devhost_test::EncodeRgba8(devhost_test::FixtureLayer("blobs"));
  const struct {
    const char* sent;
    const char* shown;
  } cases[] = {
      {"..%2F..%2Fetc%2Fblobs.png", "blobs.png"},
      {"C:%5CUsers%5Cme%5Cback.png", "back.png"},
      {"C:\\Users\\me\\raw.png", "raw.png"},
      {"a/b\\c/mixed.png", "mixed.png"},
      {"plain.png", "plain.png"},
      {"folder%2F", "the dropped file"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Upload(good, c.sent),
                HasSubstr(std::string("\"name\":\"") + c.shown + "\""))
        << c.sent;
  }
}

// A layer large enough that its render takes a while.
Bytes SlowLayer() {
  constexpr int32_t kSide = 2400;
  devhost::Image image = devhost::Image::Blank(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const int64_t dx = x - kSide / 2;
      const int64_t dy = y - kSide / 2;
      if (dx * dx + dy * dy < int64_t{kSide / 3} * (kSide / 3)) {
        image.at(x, y) = Pixel8{255, 200, 80, 40};
      }
    }
  }
  return devhost_test::EncodeRgba8(image);
}

// Six at once: one drawn while four wait, the sixth told the server is
// busy. The first is sent alone and given time to start, so the other five
// all arrive while it runs.
TEST_F(PagePicturesTest, RunsOneRenderAndKeepsFourWaiting) {
  ASSERT_THAT(Upload(SlowLayer(), "slow.png"), HasSubstr("\"width\":2400"));
  std::atomic<int> drawn{0};
  std::atomic<int> busy{0};
  std::atomic<int> other{0};
  const auto client = [&] {
    const Reply reply = Post("/api/render", R"({"settings":{"blur":20}})");
    (reply.status == 200 ? drawn : reply.status == 503 ? busy : other)++;
    if (reply.status == 503) {
      EXPECT_THAT(reply.body, StartsWith("devhost serve: busy"));
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  clients.emplace_back(client);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 5; ++i) {
    clients.emplace_back(client);
  }
  // The sixth's answer comes first; the rest wait for the renders.
  for (std::thread& c : clients) {
    c.join();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(busy.load(), 1) << "in " << seconds << " s";
  EXPECT_EQ(drawn.load(), 5);
}

// A render that misuses the host's services, or that returns an error, is
// the plug-in's failure, not the page's: the server answers it with a 5xx
// and the line the command line prints.
TEST(PageServerPluginFault, AnswersAPluginFailureAsTheServers) {
  for (const char* plugin :
       {FAKE_RENDER_DISPOSES_TWICE_PATH, FAKE_RENDER_FAILS_PATH}) {
    devhost::PageServer server(plugin);
    ASSERT_EQ(server.Open(), 0) << plugin;
    server.UseDemoLayer("demo.png");
    const int port = server.Bind(0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.Serve(); });
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const Reply render =
        Parse(Exchange(port, Request("POST", "/api/render", host, {}, "{}")));
    const Reply download =
        Parse(Exchange(port, Request("POST", "/api/download", host, {}, "{}")));
    server.Stop();
    serving.join();
    server.Close();
    for (const Reply& reply : {render, download}) {
      EXPECT_GE(reply.status, 500) << plugin << ": " << reply.body;
      EXPECT_LT(reply.status, 600);
      EXPECT_THAT(reply.body, StartsWith("devhost: ")) << plugin;
    }
  }
}

}  // namespace
