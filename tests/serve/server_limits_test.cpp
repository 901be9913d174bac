// The bounds every client is held to, through the whole server on a free
// port: a request's head in lines, bytes and time, its body in bytes
// however it is framed and in time, idle connections, the connections one
// client and all may hold, a normal request answered while slow clients
// hold their sockets, and a stop that no client can delay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "devhost/tool/serve/page_server.h"
#include "devhost/tool/serve/request_guard.h"
#include "tests/serve/serve_client.h"

namespace {

using namespace std::chrono_literals;
using serve_test::ClosedWithin;
using serve_test::CloseSocket;
using serve_test::Connect;
using serve_test::Exchange;
using serve_test::Parse;
using serve_test::ReadToEnd;
using serve_test::Reply;
using serve_test::Request;
using serve_test::SendAll;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Short deadlines and few connections, so that each bound is reached soon.
class ServerLimitsTest : public serve_test::ServerTest {
 protected:
  devhost::HttpLimits Limits() const override {
    devhost::HttpLimits limits;
    limits.head = 1s;
    limits.body = 1s;
    limits.idle = 500ms;
    limits.connections = 24;
    limits.clientConnections = 16;
    return limits;
  }

  // A GET of / with `extra` header lines of "X-N: v" besides its Host and
  // Connection lines.
  std::string WithLines(int extra) const {
    std::string head = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n";
    for (int i = 0; i < extra; ++i) {
      head += "X-" + std::to_string(i) + ": v\r\n";
    }
    return head + "Connection: close\r\n\r\n";
  }
};

TEST_F(ServerLimitsTest, BoundsTheHeadInLinesAndBytes) {
  const int lines = int(devhost::kMostHeaderLines);
  EXPECT_EQ(Parse(Exchange(port_, WithLines(lines - 2))).status, 200);
  const Reply many = Parse(Exchange(port_, WithLines(lines - 1)));
  EXPECT_EQ(many.status, 431);
  EXPECT_THAT(many.body, StartsWith("devhost serve: refused: more than 100"));
  // One long line: a head just under the limit is read, one over it not.
  const std::string start = "GET / HTTP/1.1\r\nHost: " + host_ + "\r\nX-Pad: ";
  const std::string end = "\r\nConnection: close\r\n\r\n";
  const size_t fits = devhost::kLargestRequestHead - start.size() - end.size();
  EXPECT_EQ(
      Parse(Exchange(port_, start + std::string(fits - 64, 'p') + end)).status,
      200);
  EXPECT_EQ(
      Parse(Exchange(port_, start + std::string(fits + 1, 'p') + end)).status,
      431);
  ExpectAnswering();
}

// A client that streams short header lines without end is answered and
// dropped once the head's bytes are spent, not read on into the server's
// memory.
TEST_F(ServerLimitsTest, DropsAnEndlessHeadEarly) {
  const int sock = Connect(port_);
  ASSERT_GE(sock, 0);
  std::string batch;
  for (int i = 0; i < 8192; ++i) {
    batch += "X: v\r\n";
  }
  size_t sent = 0;
  bool refused = false;
  SendAll(sock, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n");
  while (sent < (size_t{32} << 20)) {
    if (!SendAll(sock, batch)) {
      refused = true;
      break;
    }
    sent += batch.size();
  }
  const Reply reply = Parse(ReadToEnd(sock, 3));
  CloseSocket(sock);
  EXPECT_TRUE(refused) << "the server took " << sent << " bytes of head";
  EXPECT_EQ(reply.status, 431);
  ExpectAnswering();
}

TEST_F(ServerLimitsTest, AnswersASlowHeadOrBodyWith408) {
  // A head that comes one line every 100 ms never ends within 1 s.
  const int slow = Connect(port_);
  ASSERT_GE(slow, 0);
  const auto start = Clock::now();
  SendAll(slow, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n");
  std::string answer;
  for (int i = 0; i < 40 && answer.empty(); ++i) {
    if (!SendAll(slow, "X-" + std::to_string(i) + ": v\r\n")) {
      break;
    }
    answer = ReadToEnd(slow, 0);
    std::this_thread::sleep_for(100ms);
  }
  answer += ReadToEnd(slow, 2);
  CloseSocket(slow);
  EXPECT_LT(SecondsSince(start), 3.0);
  const Reply head = Parse(answer);
  EXPECT_EQ(head.status, 408);
  EXPECT_THAT(head.body, HasSubstr("head took longer than 1 s"));
  // A body announced and never sent.
  const int stalled = Connect(port_);
  ASSERT_GE(stalled, 0);
  SendAll(stalled, "POST /api/render HTTP/1.1\r\nHost: " + host_ +
                       "\r\nContent-Length: 1000\r\n\r\n{\"settings\"");
  const Reply body = Parse(ReadToEnd(stalled, 3));
  CloseSocket(stalled);
  EXPECT_EQ(body.status, 408);
  EXPECT_THAT(body.body, HasSubstr("body took longer than 1 s"));
  ExpectAnswering();
}

TEST_F(ServerLimitsTest, ClosesIdleConnections) {
  // Never a byte sent.
  const int silent = Connect(port_);
  ASSERT_GE(silent, 0);
  EXPECT_TRUE(ClosedWithin(silent, 3.0));
  CloseSocket(silent);
  // Kept alive after an answer, then idle.
  const int kept = Connect(port_);
  ASSERT_GE(kept, 0);
  SendAll(kept, "GET /api/layer HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
  const auto start = Clock::now();
  EXPECT_TRUE(ClosedWithin(kept, 3.0));
  EXPECT_GT(SecondsSince(start), 0.3);
  CloseSocket(kept);
}

// A chunked body: the chunks' bytes counted against the route's limit.
std::string Chunked(const std::string& path, const std::string& host,
                    size_t bytes, char fill) {
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + host +
                        "\r\nTransfer-Encoding: chunked\r\n"
                        "Connection: close\r\n\r\n";
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t done = 0; done < bytes; done += kChunk) {
    const size_t size = std::min(kChunk, bytes - done);
    char length[32];
    std::snprintf(length, sizeof(length), "%zx\r\n", size);
    request += length + std::string(size, fill) + "\r\n";
  }
  return request + "0\r\n\r\n";
}

TEST_F(ServerLimitsTest, CountsChunkedBodiesAgainstTheLimit) {
  const Reply render =
      Parse(Exchange(port_, Chunked("/api/render", host_,
                                    devhost::kLargestSettingsBody + 1, ' ')));
  EXPECT_EQ(render.status, 413);
  EXPECT_THAT(render.body, StartsWith("devhost serve: the request is too"));
  // A chunked settings body within the limit is read as any other.
  const Reply fits =
      Parse(Exchange(port_, Chunked("/api/render", host_,
                                    devhost::kLargestSettingsBody, ' ')));
  EXPECT_EQ(fits.status, 400);
  EXPECT_THAT(fits.body, HasSubstr("not a JSON object"));
  ExpectAnswering();
}

// A client that asks before it sends its body is told to go on, and the
// body is then read as any other.
TEST_F(ServerLimitsTest, TellsAClientThatAsksToSendItsBody) {
  const int sock = Connect(port_);
  ASSERT_GE(sock, 0);
  const std::string body = R"({"settings":{"blur":2}})";
  SendAll(sock, "POST /api/render HTTP/1.1\r\nHost: " + host_ +
                    "\r\nExpect: 100-continue\r\nConnection: close\r\n"
                    "Content-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
  std::string told;
  const auto end = Clock::now() + 3s;
  while (told.find("\r\n\r\n") == std::string::npos && Clock::now() < end) {
    told += ReadToEnd(sock, 0);
  }
  EXPECT_EQ(told, "HTTP/1.1 100 Continue\r\n\r\n");
  SendAll(sock, body);
  const Reply reply = Parse(ReadToEnd(sock, 10));
  CloseSocket(sock);
  EXPECT_EQ(reply.status, 200) << reply.body;
}

TEST_F(ServerLimitsTest, CapsConnectionsClosingTheIdlestFirst) {
  // Idle connections past the caps make room for new ones: the request
  // after them is answered.
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    const int sock = Connect(port_);
    ASSERT_GE(sock, 0);
    idle.push_back(sock);
  }
  std::this_thread::sleep_for(100ms);
  ExpectAnswering();
  EXPECT_TRUE(ClosedWithin(idle.front(), 1.0));  // the idlest went first
  for (const int sock : idle) {
    CloseSocket(sock);
  }
  // A client whose connections are all in the middle of a request: one
  // more is closed unanswered, and the others stay.
  std::vector<int> busy;
  for (int i = 0; i < 16; ++i) {
    const int sock = Connect(port_);
    ASSERT_GE(sock, 0);
    SendAll(sock, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n");
    busy.push_back(sock);
  }
  std::this_thread::sleep_for(100ms);
  const int extra = Connect(port_);
  ASSERT_GE(extra, 0);
  SendAll(extra, Request("GET", "/api/layer", host_));
  EXPECT_EQ(ReadToEnd(extra, 1), "");
  CloseSocket(extra);
  for (const int sock : busy) {
    CloseSocket(sock);
  }
  std::this_thread::sleep_for(100ms);
  ExpectAnswering();
}

TEST_F(ServerLimitsTest, StopsWhileClientsAreSending) {
  // One client trickling a head, one an upload's body.
  std::atomic<bool> sending{true};
  std::vector<std::thread> clients;
  for (const bool upload : {false, true}) {
    clients.emplace_back([&, upload] {
      const int sock = Connect(port_);
      if (sock < 0) {
        return;
      }
      SendAll(sock, upload ? "POST /api/layer HTTP/1.1\r\nHost: " + host_ +
                                 "\r\nContent-Length: 60000000\r\n\r\n"
                           : "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n");
      while (sending && SendAll(sock, upload ? std::string(4096, 'x')
                                             : std::string("X: v\r\n"))) {
        std::this_thread::sleep_for(20ms);
      }
      CloseSocket(sock);
    });
  }
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  server_->Stop();
  auto served = std::async(std::launch::async, [&] { thread_.join(); });
  const bool stopped = served.wait_for(2s) == std::future_status::ready;
  EXPECT_TRUE(stopped);
  EXPECT_LT(SecondsSince(start), 1.0);
  sending = false;
  for (std::thread& client : clients) {
    client.join();
  }
  served.wait();
}

// The server's deadlines and connections as devhost serve has them.
class DefaultLimitsTest : public serve_test::ServerTest {};

// An upload of exactly the largest size is read and judged as a PNG file;
// one byte more is refused as too large, however it is framed.
TEST_F(DefaultLimitsTest, TakesAnUploadOfExactlyTheLargestSize) {
  const size_t largest = devhost::kLargestUpload;
  const struct {
    std::string request;
    int status;
    const char* line;
  } cases[] = {
      {Request("POST", "/api/layer", host_, {"X-File-Name: big.png"},
               std::string(largest, 'x')),
       422, "devhost: big.png: not a PNG file"},
      {Chunked("/api/layer", host_, largest, 'x'), 422,
       "devhost: the dropped file: not a PNG file"},
      {Request("POST", "/api/layer", host_, {"X-File-Name: big.png"},
               std::string(largest + 1, 'x')),
       413, "devhost: big.png: larger than 64 MB"},
      {Chunked("/api/layer", host_, largest + 1, 'x'), 413,
       "devhost: the dropped file: larger than 64 MB"},
  };
  for (const auto& c : cases) {
    const Reply reply = Parse(Exchange(port_, c.request));
    EXPECT_EQ(reply.status, c.status) << c.line;
    EXPECT_THAT(reply.body, StartsWith(c.line));
  }
  ExpectAnswering();
}

// Slow and idle clients hold their sockets, and a normal request is still
// answered at once.
TEST_F(DefaultLimitsTest, AnswersWhileSlowAndIdleClientsHoldSockets) {
  std::atomic<bool> holding{true};
  std::vector<std::thread> slow;
  for (int i = 0; i < 8; ++i) {
    slow.emplace_back([&] {
      const int sock = Connect(port_);
      if (sock < 0) {
        return;
      }
      SendAll(sock, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n");
      for (int line = 0; holding && line < 100; ++line) {
        SendAll(sock, "X-" + std::to_string(line) + ": v\r\n");
        for (int wait = 0; holding && wait < 30; ++wait) {
          std::this_thread::sleep_for(10ms);
        }
      }
      CloseSocket(sock);
    });
  }
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int sock = Connect(port_);
    if (sock >= 0) {
      idle.push_back(sock);
    }
  }
  std::this_thread::sleep_for(200ms);
  const auto start = Clock::now();
  std::vector<std::thread> normal;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    normal.emplace_back([&] {
      if (Get("/api/info").status == 200) {
        ++answered;
      }
    });
  }
  for (std::thread& client : normal) {
    client.join();
  }
  // Answered at once (a stalled server shows as the 10 s the slow clients
  // are allowed); the bound is loose for the sanitizers.
  EXPECT_LT(SecondsSince(start), 3.0);
  EXPECT_EQ(answered.load(), 8);
  holding = false;
  for (std::thread& client : slow) {
    client.join();
  }
  for (const int sock : idle) {
    CloseSocket(sock);
  }
}

}  // namespace
