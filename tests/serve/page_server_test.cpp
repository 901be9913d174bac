// devhost serve's server in-process, on a free loopback port, spoken to over
// plain sockets: who it answers (its own Host and Origin only), what it
// hands out (the embedded page and nothing from the disk), layers checked
// as the command line checks a file (the same one-line messages), malformed
// and aborted requests and many connections at once (no crash, no leak,
// still answering), and the bounded render queue.
#include "devhost/tool/serve/page_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/serve/page_files.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"
#include "tests/serve/serve_client.h"

namespace {

namespace fs = std::filesystem;
using devhost_test::Bytes;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using serve_test::Connect;
using serve_test::Exchange;
using serve_test::Parse;
using serve_test::ReadToEnd;
using serve_test::Reply;
using serve_test::Request;
using serve_test::SendAll;

// Short deadlines, so that a request left unfinished is answered soon.
class PageServerTest : public serve_test::ServerTest {
 protected:
  devhost::HttpLimits Limits() const override {
    devhost::HttpLimits limits;
    limits.head = std::chrono::seconds(1);
    limits.body = std::chrono::seconds(1);
    return limits;
  }
};

TEST_F(PageServerTest, AnswersOnlyRequestsAddressedToItself) {
  const std::string port = std::to_string(port_);
  const std::string other = std::to_string(port_ == 65535 ? 1 : port_ + 1);
  struct Case {
    std::string host;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      // A name rebound to 127.0.0.1 by a page elsewhere.
      {"attacker.example:" + port, 403},
      {"127.0.0.1.attacker.example:" + port, 403},
      {"localhost:" + port + ".attacker.example", 403},
      // Names that only end in the server's own.
      {"attacker.localhost:" + port, 403},
      {"evil-localhost:" + port, 403},
      {"x127.0.0.1:" + port, 403},
      {"127.0.0.1:" + other, 403},
      {"127.0.0.1", 403},
      {"[::1]:" + port, 403},
      {"", 403},  // no Host at all
  };
  for (const Case& c : cases) {
    const Reply reply = Parse(Exchange(port_, Request("GET", "/", c.host)));
    EXPECT_EQ(reply.status, c.status) << "Host: " << c.host;
    if (c.status == 403) {
      EXPECT_THAT(reply.body, StartsWith("devhost serve: refused"));
      EXPECT_THAT(reply.body, Not(HasSubstr("<html")));
    }
  }
}

TEST_F(PageServerTest, RefusesRequestsFromOtherSites) {
  const std::string port = std::to_string(port_);
  struct Case {
    std::string header;
    int status;
  };
  const Case cases[] = {
      {"Origin: http://127.0.0.1:" + port, 200},
      {"Origin: http://localhost:" + port, 200},
      {"Origin: http://attacker.example", 403},
      {"Origin: null", 403},
      {"Origin: https://127.0.0.1:" + port, 403},
      {"Origin: http://127.0.0.1:" + port + ".attacker.example", 403},
      {"Origin: http://attacker.localhost:" + port, 403},
      {"Origin: http://evil-localhost:" + port, 403},
      {"Sec-Fetch-Site: cross-site", 403},
      {"Sec-Fetch-Site: same-site", 403},
      {"Sec-Fetch-Site: same-origin", 200},
  };
  for (const Case& c : cases) {
    const Reply reply =
        Post("/api/render", R"({"settings":{"blur":2}})", {c.header});
    EXPECT_EQ(reply.status, c.status) << c.header;
  }
  // A layer sent from another site is not taken.
  const Reply upload =
      Post("/api/layer", "\x89PNG", {"Origin: http://attacker.example"});
  EXPECT_EQ(upload.status, 403);
  ExpectAnswering();
}

TEST_F(PageServerTest, HandsOutTheEmbeddedPageAndNothingElse) {
  const Reply index = Get("/");
  ASSERT_EQ(index.status, 200);
  const devhost::PageFile* file = devhost::FindPageFile("bevel.html");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(index.body, std::string(reinterpret_cast<const char*>(file->bytes),
                                    file->size));
  // The page is one file: its scripts and stylesheet are inside it.
  for (const char* name : {"/page.js", "/page.css", "/bevel.html"}) {
    EXPECT_EQ(Get(name).status, 404) << name;
  }
  // Paths that name files on the disk, or the page's own sources.
  for (const char* path :
       {"/etc/passwd", "/../../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
        "//etc/passwd", "/page.js/../../../etc/passwd", "/index.html/",
        "/devhost/page/page.js", "/api/../../etc/passwd", "/CMakeLists.txt",
        "/api/info/../../../etc/passwd"}) {
    const Reply reply = Get(path);
    EXPECT_TRUE(reply.status == 404 || reply.status == 400)
        << path << ": " << reply.status;
    EXPECT_THAT(reply.body, Not(HasSubstr("root:"))) << path;
  }
}

// The layer the page's module reads: the demo layer as a PNG file, named.
TEST_F(PageServerTest, OffersItsLayerAsAPngFile) {
  const Reply reply = Get("/api/layer.png");
  ASSERT_EQ(reply.status, 200);
  EXPECT_THAT(reply.headers, HasSubstr("Content-Type: image/png"));
  EXPECT_THAT(reply.headers, HasSubstr("X-Layer-Name: out%2Fdemo-layer.png"));
  devhost::PngSource source;
  devhost::Image layer;
  std::string why;
  ASSERT_TRUE(devhost::OpenPngBytes(
      std::vector<unsigned char>(reply.body.begin(), reply.body.end()),
      devhost::kLargestLayerPixels, &source, &why))
      << why;
  ASSERT_TRUE(devhost::DecodePng(source, &layer, &why)) << why;
  const devhost::Image demo = devhost::MakeDemoLayer();
  ASSERT_EQ(layer.width, demo.width);
  ASSERT_EQ(layer.height, demo.height);
  EXPECT_TRUE(std::equal(layer.pixels.begin(), layer.pixels.end(),
                         demo.pixels.begin(), [](Pixel8 a, Pixel8 b) {
                           return a.alpha == b.alpha && a.red == b.red &&
                                  a.green == b.green && a.blue == b.blue;
                         }));
}

// Each broken request is answered with an error or dropped, and the
// server goes on.
TEST_F(PageServerTest, SurvivesMalformedRequests) {
  const std::string host = "Host: " + host_ + "\r\n";
  std::mt19937 random(20);
  std::string noise(4096, '\0');
  for (char& c : noise) {
    c = char(random());
  }
  const std::string refused[] = {
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      "GET /\r\n\r\n",
      "GET / HTTP/9.9\r\n" + host + "\r\n",
      "\r\n\r\n\r\n",
      noise,
      "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
      "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(200000, 'b') +
          "\r\n\r\n",
      "POST /api/render HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n{}",
      "POST /api/render HTTP/1.1\r\n" + host +
          "Content-Length: 99999999999999999999999\r\n\r\n{}",
      "POST /api/layer HTTP/1.1\r\n" + host +
          "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n",
      "POST /api/layer HTTP/1.1\r\n" + host +
          "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\nabc\r\n",
      "POST /api/render HTTP/1.1\r\n" + host +
          "Content-Length: 30\r\n\r\n{\"settings\":{\"blur\"",
      "POST /api/render HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n[]",
      "POST /api/render HTTP/1.1\r\n" + host +
          "Content-Length: 9\r\n\r\n\xff\xfe\x00\x01{}[]\"",
      std::string("GET /\0/ HTTP/1.1\r\n", 18) + host + "\r\n",
  };
  for (const std::string& bytes : refused) {
    const std::string answer = Exchange(port_, bytes);
    const Reply reply = Parse(answer);
    EXPECT_TRUE(answer.empty() || reply.status >= 400)
        << bytes.substr(0, 60) << " -> " << answer.substr(0, 80);
  }
  // Many short header lines are refused as too many (server_limits_test
  // bounds them exactly); a line without a colon is malformed.
  std::string many = "GET / HTTP/1.1\r\n" + host;
  for (int i = 0; i < 20000; ++i) {
    many += "X-" + std::to_string(i) + ": v\r\n";
  }
  EXPECT_EQ(Parse(Exchange(port_, many + "\r\n")).status, 431);
  EXPECT_EQ(Parse(Exchange(port_, "GET / HTTP/1.1\r\n" + host +
                                      "no colon here\r\n\r\n"))
                .status,
            400);
  ExpectAnswering();
}

TEST_F(PageServerTest, SurvivesAbortedUploadsAndManyConnections) {
  // Uploads cut off partway, some announcing more than the limit.
  for (const size_t announced : {size_t{1} << 20, devhost::kLargestUpload,
                                 devhost::kLargestUpload + 1}) {
    const int sock = Connect(port_);
    ASSERT_GE(sock, 0);
    SendAll(sock, "POST /api/layer HTTP/1.1\r\nHost: " + host_ +
                      "\r\nContent-Length: " + std::to_string(announced) +
                      "\r\n\r\n" + std::string(100000, 'x'));
    close(sock);
  }
  // Many connections at once: some idle, some with half a request, some
  // with a whole one; then all closed.
  std::vector<int> socks;
  for (int i = 0; i < 300; ++i) {
    const int sock = Connect(port_);
    if (sock < 0) {
      continue;
    }
    if (i % 3 == 1) {
      SendAll(sock, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n");
    } else if (i % 3 == 2) {
      SendAll(sock, Request("GET", "/api/info", host_));
    }
    socks.push_back(sock);
  }
  EXPECT_GT(socks.size(), 100u);
  for (int sock : socks) {
    close(sock);
  }
  // Many well-formed requests at once are all answered.
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 32; ++i) {
    clients.emplace_back([&] {
      if (Get("/api/info").status == 200) {
        ++answered;
      }
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }
  EXPECT_EQ(answered.load(), 32);
  ExpectAnswering();
}

TEST_F(PageServerTest, RendersWithTheLayerPlacedAndRefusesBadSettings) {
  const Reply reply = Post("/api/render", R"({"settings":{"blur":"8"}})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  // 480 x 270 grows by 2 x 8 + 2, the layer 9 in.
  EXPECT_THAT(reply.headers, HasSubstr("X-Width: 498"));
  EXPECT_THAT(reply.headers, HasSubstr("X-Height: 288"));
  EXPECT_THAT(reply.headers, HasSubstr("X-Layer-X: 9"));
  EXPECT_EQ(reply.body.size(), size_t{498} * 288 * 4);

  struct Case {
    std::string body;
    std::string line;
  };
  const Case cases[] = {
      {R"({"settings":{"blur":99}})", "devhost: --blur 99: out of range"},
      {R"({"settings":{"angle":"east"}})", "devhost: --angle east"},
      {R"({"settings":{"colour":"red"}})",
       "devhost serve: settings: \"colour\""},
      {R"({"settings":{"highlight-mode":"burn"}})",
       "devhost: --highlight-mode burn: not a mode"},
      {R"({"view":"sideways"})", "devhost serve: view:"},
      {R"({"draft":"yes"})", "devhost serve: draft:"},
      {"not json", "devhost serve: the request is not a JSON object"},
  };
  for (const Case& c : cases) {
    const Reply refused = Post("/api/render", c.body);
    EXPECT_TRUE(refused.status == 400 || refused.status == 422) << c.body;
    EXPECT_THAT(refused.body, StartsWith(c.line)) << c.body;
  }
  ExpectAnswering();
}

// Renders beyond the queue are refused as busy rather than waited for, and
// every other one is drawn.
// A layer large enough that its render takes a while: an opaque disc.
Bytes LargeLayer() {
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

TEST_F(PageServerTest, KeepsTheRenderQueueBounded) {
  const Bytes large = LargeLayer();
  const Reply upload =
      Post("/api/layer", std::string(large.begin(), large.end()),
           {"X-File-Name: large.png"});
  ASSERT_EQ(upload.status, 200) << upload.body;
  // More at once than the running render and the waiting ones.
  constexpr int kClients = 24;
  std::atomic<int> drawn{0};
  std::atomic<int> busy{0};
  std::atomic<int> other{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      const Reply reply = Post("/api/render", R"({"settings":{"blur":20}})");
      (reply.status == 200 ? drawn : reply.status == 503 ? busy : other)++;
      if (reply.status == 503) {
        EXPECT_THAT(reply.body, StartsWith("devhost serve: busy"));
      }
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }
  EXPECT_EQ(other.load(), 0);
  EXPECT_GE(drawn.load(), 1);
  EXPECT_GE(busy.load(), 1);
  EXPECT_EQ(drawn.load() + busy.load(), kClients);
  // Once the queue has drained, renders are taken again; a draft of this
  // layer is the plug-in's reduced render: trunc(2400 / 4 + 2 + 2 x 5 / 4).
  EXPECT_EQ(Post("/api/render", "{}").status, 200);
  const Reply draft = Post("/api/render", R"({"draft":true})");
  ASSERT_EQ(draft.status, 200);
  EXPECT_THAT(draft.headers, HasSubstr("X-Reduced: 1/4"));
  EXPECT_THAT(draft.headers, HasSubstr("X-Width: 604"));
}

// --- Layers, checked as the command line checks a file
// ------------------------

void PutU32(Bytes* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes->push_back(static_cast<unsigned char>(value >> shift));
  }
}

Bytes Chunk(const char type[5], const Bytes& data) {
  Bytes chunk;
  PutU32(&chunk, static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (!data.empty()) {
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  }
  PutU32(&chunk, static_cast<uint32_t>(crc));
  return chunk;
}

// A header of width x height with a little image data after it.
Bytes HeaderOnly(uint32_t width, uint32_t height) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32(&header, width);
  PutU32(&header, height);
  header.insert(header.end(), {8, 0, 0, 0, 0});
  for (const Bytes& chunk :
       {Chunk("IHDR", header), Chunk("IDAT", {1, 2, 3}), Chunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// `file` with a compressed text after its header that inflates to `bytes`.
Bytes WithBomb(const Bytes& file, size_t bytes) {
  Bytes data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  uLongf size = compressBound(uLong(bytes));
  Bytes stream(size);
  const Bytes text(bytes, 'a');
  compress2(stream.data(), &size, text.data(), uLong(bytes), 9);
  data.insert(data.end(), stream.begin(), stream.begin() + long(size));
  const size_t at = devhost_test::ChunkData(file, "IHDR") + 13 + 4;
  Bytes out(file.begin(), file.begin() + long(at));
  const Bytes chunk = Chunk("zTXt", data);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), file.begin() + long(at), file.end());
  return out;
}

TEST_F(PageServerTest, RefusesLayersAsTheCommandLineDoes) {
  const Bytes good =
      devhost_test::EncodeRgba8(devhost_test::FixtureLayer("blobs"));
  const Bytes truncated(good.begin(), good.begin() + long(good.size() / 2));
  Bytes damaged = good;
  damaged[damaged.size() / 2] ^= 0x55;
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"empty.png", Bytes{}},
      {"truncated.png", truncated},
      {"damaged.png", damaged},
      {"wide.png", HeaderOnly(30001, 1)},
      {"many.png", HeaderOnly(9000, 9000)},
      // Its output would be over devhost's limit, though the layer is not.
      {"edge.png", HeaderOnly(8190, 8190)},
      {"bomb.png", WithBomb(good, size_t{17} << 20)},
  };
  const fs::path folder =
      fs::temp_directory_path() / ("serve-layers-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const auto& c : cases) {
    ASSERT_TRUE(devhost_test::WriteFile(folder / c.name, c.bytes));
    const devhost_test::Outcome cli = devhost_test::RunDevhost(
        std::string("render ") + c.name + " out.png", folder);
    ASSERT_EQ(cli.status, 2) << c.name;
    const Reply reply =
        Post("/api/layer", std::string(c.bytes.begin(), c.bytes.end()),
             {std::string("X-File-Name: ") + c.name});
    EXPECT_EQ(reply.status, 422) << c.name;
    EXPECT_EQ(reply.body, cli.err) << c.name;
  }
  fs::remove_all(folder);
  // The refused layers left the layer as it was.
  ExpectAnswering();
  // A name is only shown: a path in it is cut to its last part.
  const Reply named = Post("/api/layer", std::string(good.begin(), good.end()),
                           {"X-File-Name: ..%2F..%2Fetc%2Fblobs.png"});
  ASSERT_EQ(named.status, 200) << named.body;
  EXPECT_THAT(named.body, HasSubstr("\"name\":\"blobs.png\""));
}

TEST_F(PageServerTest, RefusesAnUploadOverTheLimitBeforeReadingIt) {
  const int sock = Connect(port_);
  ASSERT_GE(sock, 0);
  SendAll(sock, "POST /api/layer HTTP/1.1\r\nHost: " + host_ +
                    "\r\nContent-Length: " +
                    std::to_string(devhost::kLargestUpload + 1) +
                    "\r\nConnection: close\r\n\r\n");
  const Reply reply = Parse(ReadToEnd(sock));
  close(sock);
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.body,
            "devhost: the dropped file: larger than 64 MB; devhost serve "
            "takes layers up to that size\n");
  ExpectAnswering();
}

}  // namespace
