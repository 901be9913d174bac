// A client of a few lines for devhost serve's tests, over plain loopback
// sockets, and a fixture that runs a PageServer in-process on a free port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devhost/tool/serve/page_server.h"

namespace serve_test {

// A connected socket, or -1.
int Connect(int port);
bool SendAll(int sock, const std::string& bytes);
// Everything the server sends until it closes the connection (or
// `seconds`, after one look at least: long enough for five renders of a large
// layer under the thread sanitizer).
std::string ReadToEnd(int sock, int seconds = 90);
// True when the server has closed the connection within `seconds` (what it
// sent meanwhile is dropped).
bool ClosedWithin(int sock, double seconds);
void CloseSocket(int sock);
// Sends the bytes on a connection of their own and returns the answer.
std::string Exchange(int port, const std::string& bytes);

struct Reply {
  int status = 0;  // 0: no answer
  std::string headers;
  std::string body;
};

Reply Parse(const std::string& answer);

// A request with a Content-Length for a POST and "Connection: close".
std::string Request(const std::string& method, const std::string& path,
                    const std::string& host,
                    const std::vector<std::string>& headers = {},
                    const std::string& body = {});

// The server on a free port with the demo layer; `Limits` gives the
// bounds it is built with.
class ServerTest : public ::testing::Test {
 protected:
  virtual devhost::HttpLimits Limits() const { return {}; }
  void SetUp() override;
  void TearDown() override;

  Reply Get(const std::string& path);
  Reply Post(const std::string& path, const std::string& body,
             const std::vector<std::string>& headers = {});
  // The server still answers a plain request as it should.
  void ExpectAnswering();

  std::unique_ptr<devhost::PageServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::string host_;
};

}  // namespace serve_test
