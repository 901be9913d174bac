// devhost serve's HTTP/1.1 server: one event loop (Boost.Asio, requests
// read and answered by Boost.Beast) that takes connections on 127.0.0.1 and
// holds every client to its bounds, and a few worker threads for the
// answers that take long (renders, a layer's decoding).
//
// Bounds, whatever a client sends or withholds:
//   - a request's head: kLargestRequestHead bytes and kMostHeaderLines
//     lines (431), all of it within 10 s of its first byte (408);
//   - its body: the route's limit, counted over the bytes received however
//     they are framed, chunked too (413), within 20 s (408);
//   - an idle keep-alive connection is closed after 5 s, an answer not
//     taken within 10 s is dropped;
//   - 512 connections in all, 384 from one address: past either, the
//     longest idle one is closed to make room, or the new one when none is
//     idle;
//   - each lane of work (the routes answered on a worker) takes at most its
//     number of requests at once, in work or waiting; more are answered 503.
// A handler never sees a request that the guard refused or that broke one
// of these bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devhost/tool/serve/request_guard.h"

namespace devhost {

// The bounds in time and connections (those in bytes and lines are the
// guard's); the defaults are devhost serve's, a test may shorten them.
struct HttpLimits {
  std::chrono::milliseconds head{10000};   // from its first byte
  std::chrono::milliseconds body{20000};   // from the end of the head
  std::chrono::milliseconds idle{5000};    // before a request's first byte
  std::chrono::milliseconds write{10000};  // for an answer to be taken
  size_t connections = 512;                // open at once, in all
  size_t clientConnections = 384;          // open at once, from one address
};

struct HttpRequest {
  std::string method;
  std::string path;  // the target without its query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of this name (any case), or "".
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct HttpAnswer {
  int status = 200;
  std::string type;  // Content-Type
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// A one-line answer, as the command line would print it.
HttpAnswer LineAnswer(int status, const std::string& line);

using AnswerFn = std::function<HttpAnswer(const HttpRequest&)>;

// Work answered on a worker thread: at most `most` requests at once.
struct HttpLane {
  int most = 1;
  std::string busyLine;  // the 503's line
};

struct HttpRoute {
  std::string method;  // "GET" or "POST"
  std::string path;
  size_t largestBody = 0;  // 0: no body taken
  int lane = -1;           // -1: answered at once on the event loop
  // The lane's place is taken once the head is in, before the body is read
  // (bodies too large to be read by many at once); otherwise once the body
  // is in.
  bool laneBeforeBody = false;
  AnswerFn answer;
  // The answer to a body over largestBody (default: a plain 413).
  AnswerFn tooLarge;
};

class HttpServer {
 public:
  // `guard` sees each request's head (no body yet); a Refusal with a
  // status is answered and the connection closed.
  HttpServer(std::vector<HttpRoute> routes, std::vector<HttpLane> lanes,
             std::function<Refusal(const RequestHead&)> guard,
             HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port). The port, or -1 with *why.
  int Bind(int port, std::string* why);
  // Answers until Stop; returns once the workers are done.
  void Serve();
  // Safe from any thread (and from a signal's thread), before Serve too:
  // Serve then returns at once.
  void Stop();

  // The event loop and its connections (http_server.cpp alone).
  struct Loop;

 private:
  std::shared_ptr<Loop> loop_;
};

}  // namespace devhost
