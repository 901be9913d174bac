/*
 * Speaks raw HTTP/1.1 to a server on loopback and runs that server on a thread of the test
 * process. Get and Post build text with Request, pass it through Exchange on a fresh connection,
 * and split the answer with Parse. The bytes go out unchecked, so tests can also send malformed
 * requests through Exchange. SetUp must have filled port_ and host_ before either is called.
 */
#include "tests/serve/serve_client.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace serve_test {

int Connect(int port) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
      0) {
    close(sock);
    return -1;
  }
  return sock;
}

bool SendAll(int sock, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error; without it SIGPIPE would end the test process.
    const ssize_t n =
        send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    sent += size_t(n);
  }
  return true;
}

std::string ReadToEnd(int sock, int seconds) {
  std::string answer;
  char buffer[65536];
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // At least one look, however short the time.
  do {
    pollfd wanted{sock, POLLIN, 0};
    if (poll(&wanted, 1, 200) <= 0) {
      // In a do-while, continue goes on to the deadline test, so a silent server cannot hold the
      // loop past it by more than one poll.
      continue;
    }
    const ssize_t n = recv(sock, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      break;
    }
    answer.append(buffer, size_t(n));
  } while (std::chrono::steady_clock::now() < end);
  return answer;
}

bool ClosedWithin(int sock, double seconds) {
  char buffer[4096];
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd wanted{sock, POLLIN, 0};
    if (poll(&wanted, 1, 50) <= 0) {
      continue;
    }
    if (recv(sock, buffer, sizeof(buffer), 0) <= 0) {
      return true;
    }
  }
  return false;
}

void CloseSocket(int sock) { close(sock); }

std::string Exchange(int port, const std::string& bytes) {
  const int sock = Connect(port);
  if (sock < 0) {
    return "(no connection)";
  }
  // The result is ignored because a server may refuse and close before taking everything; its
  // answer is still read.
  SendAll(sock, bytes);
  std::string answer = ReadToEnd(sock);
  close(sock);
  return answer;
}

Reply Parse(const std::string& answer) {
  Reply reply;
  // Nine characters of prefix and three of status: "HTTP/1.1 200" is the shortest answer taken.
  // Anything else keeps status 0.
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) {
    return reply;
  }
  reply.status = std::stoi(answer.substr(9, 3));
  const size_t end = answer.find("\r\n\r\n");
  reply.headers = answer.substr(0, end);
  reply.body = end == std::string::npos ? "" : answer.substr(end + 4);
  return reply;
}

std::string Request(const std::string& method, const std::string& path,
                    const std::string& host,
                    const std::vector<std::string>& headers,
                    const std::string& body) {
  std::string text = method + " " + path + " HTTP/1.1\r\n";
  if (!host.empty()) {
    text += "Host: " + host + "\r\n";
  }
  for (const std::string& header : headers) {
    text += header + "\r\n";
  }
  if (method == "POST") {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  // Without the close, ReadToEnd could wait out its whole time on a connection kept open.
  text += "Connection: close\r\n\r\n" + body;
  return text;
}

void ServerTest::SetUp() {
  server_ = std::make_unique<devhost::PageServer>(PLUGIN_PATH, Limits());
  ASSERT_EQ(server_->Open(), 0);
  server_->UseDemoLayer("out/demo-layer.png");
  // Binding comes before the thread starts, so the port is known and clients can be pointed at it.
  port_ = server_->Bind(0);
  ASSERT_GT(port_, 0);
  thread_ = std::thread([this] { server_->Serve(); });
  host_ = "127.0.0.1:" + std::to_string(port_);
}

void ServerTest::TearDown() {
  server_->Stop();
  // A failed assertion in SetUp leaves no thread, and joining one that never started would throw.
  if (thread_.joinable()) {
    thread_.join();
  }
  EXPECT_EQ(server_->Close(), 0);
}

Reply ServerTest::Get(const std::string& path) {
  return Parse(Exchange(port_, Request("GET", path, host_)));
}

Reply ServerTest::Post(const std::string& path, const std::string& body,
                       const std::vector<std::string>& headers) {
  return Parse(Exchange(port_, Request("POST", path, host_, headers, body)));
}

void ServerTest::ExpectAnswering() {
  const Reply reply = Get("/api/layer");
  EXPECT_EQ(reply.status, 200);
  // 480 is the demo layer's width, so this fails once a test has uploaded a layer of another
  // width.
  EXPECT_THAT(reply.body, ::testing::HasSubstr("\"width\":480"));
}

}  // namespace serve_test
