/*
 * Serves HTTP on the loopback address with one event loop and a pool of workers. The loop accepts
 * sockets, and each Connection reads a head, has it judged by the guard, finds its route, reads
 * the body and then answers on the loop or, for a route with a lane, on a worker that posts its
 * answer back. Sockets, phases and lane counts belong to the loop's thread, which is why they
 * carry no locks. Bind comes before Serve, which blocks until Stop, and Serve must have returned
 * before the server is destroyed.
 */
#include "devhost/tool/serve/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstdint>
#include <list>
#include <new>
#include <optional>
#include <string_view>

#include "devhost/tool/serve/http_message.h"

namespace devhost {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

// A refused body still being sent is read and dropped for this long at
// most, so that the client sees the answer rather than a reset.
constexpr auto kDrainTime = std::chrono::seconds(1);
// 4 MiB; the drain ends at whichever limit is reached first.
constexpr size_t kDrainBytes = size_t{4} << 20;

}  // namespace

// Declared ahead because the loop keeps weak pointers to connections, while Connection's code
// needs the whole of Loop.
class Connection;

// State shared by the server and its connections. Members are initialised in the order they are
// declared, so lanes must stay ahead of inLane and workers, which are sized from it after the
// move.
struct HttpServer::Loop {
  Loop(std::vector<HttpRoute> routesIn, std::vector<HttpLane> lanesIn,
       std::function<Refusal(const RequestHead&)> guardIn, HttpLimits limitsIn)
      : limits(limitsIn),
        routes(std::move(routesIn)),
        lanes(std::move(lanesIn)),
        guard(std::move(guardIn)),
        inLane(lanes.size(), 0),
        workers(WorkerCount(lanes)) {}

  // A thread for each place in a lane, so an admitted request need not queue behind another lane's
  // slow work: lanes of 2 and 1 places give 3 threads. Without lanes the pool still gets one.
  static size_t WorkerCount(const std::vector<HttpLane>& lanes) {
    size_t count = 0;
    for (const HttpLane& lane : lanes) {
      count += size_t(lane.most);
    }
    return count == 0 ? 1 : count;
  }

  void Accept();
  void Admit(tcp::socket socket);

  HttpLimits limits;
  std::vector<HttpRoute> routes;
  std::vector<HttpLane> lanes;
  std::function<Refusal(const RequestHead&)> guard;
  // The requests in each lane, in work or waiting; read and changed on the
  // event loop only.
  std::vector<int> inLane;
  // -1 until Bind has succeeded.
  int port = -1;

  // The hint of 1 says that a single thread runs the loop; workers may still post to it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptPause{io};
  // Declared after io so that it is destroyed, and its threads joined, first: a job still running
  // posts its answer to io.
  asio::thread_pool workers;
  // Every open connection, on the event loop only.
  std::list<std::weak_ptr<Connection>> open;
};

// One client's connection: its requests one after another, each through
// the phases below, with one timer for whichever deadline applies.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Completion handlers look at the phase before they act. kIdle marks the connections Admit may
  // evict, kWork runs without a deadline, and kClosed is final.
  enum class Phase { kIdle, kHead, kBody, kWork, kWrite, kDrain, kClosed };

  Connection(HttpServer::Loop& loop, tcp::socket socket, std::string address)
      : loop_(loop),
        socket_(std::move(socket)),
        timer_(loop.io),
        address_(std::move(address)) {}

  const std::string& Address() const { return address_; }
  Phase CurrentPhase() const { return phase_; }
  Clock::time_point IdleSince() const { return idleSince_; }

  void Start() { WaitForRequest(); }

  // May be called again without effect. Operations still pending complete with an error, and their
  // handlers see kClosed and return.
  void Close() {
    if (phase_ == Phase::kClosed) {
      return;
    }
    phase_ = Phase::kClosed;
    timer_.cancel();
    ErrorCode ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  // Waits for the first byte of the next request: idle until then.
  void WaitForRequest() {
    phase_ = Phase::kIdle;
    idleSince_ = Clock::now();
    timedOut_ = false;
    // A client may send its next request without waiting for the answer; bytes read past the last
    // request are still in the buffer, so waiting on the socket could stall.
    if (buffer_.size() > 0) {
      ReadHead();
      return;
    }
    Arm(loop_.limits.idle);
    // The list of open connections holds weak pointers, so the shared pointer in a pending handler
    // is what keeps the connection alive. Once no handler is left, it is destroyed.
    auto self = shared_from_this();
    socket_.async_read_some(buffer_.prepare(4096),
                            [self](const ErrorCode& error, size_t bytes) {
                              if (self->phase_ == Phase::kClosed) {
                                return;
                              }
                              if (error || bytes == 0) {
                                self->Close();
                                return;
                              }
                              self->buffer_.commit(bytes);
                              self->ReadHead();
                            });
  }

  void ReadHead() {
    phase_ = Phase::kHead;
    // A parser takes a single message, so each request gets a fresh one.
    parser_.emplace();
    parser_->header_limit(uint32_t(kLargestRequestHead));
    // Judged once the route is known (an empty limit would refuse any
    // Content-Length).
    parser_->body_limit(UINT64_MAX);
    Arm(loop_.limits.head);
    auto self = shared_from_this();
    http::async_read_header(socket_, buffer_, *parser_,
                            [self](const ErrorCode& error, size_t bytes) {
                              self->OnHead(error, bytes);
                            });
  }

  // `bytes`: the head's length (the parser bounds the start line and the
  // header lines each by the limit; the whole head is judged here).
  void OnHead(const ErrorCode& error, size_t bytes) {
    if (phase_ == Phase::kClosed) {
      return;
    }
    // Tested before the error: the timer cancels the read, which then arrives here as an error and
    // would be answered with 400 instead of 408.
    if (timedOut_) {
      Refuse(LineAnswer(408,
                        "devhost serve: the request's head took longer "
                        "than " +
                            Seconds(loop_.limits.head)));
      return;
    }
    if (error == http::error::header_limit ||
        (!error && bytes > kLargestRequestHead)) {
      Refuse(LineAnswer(431, "devhost serve: refused: a request head over " +
                                 std::to_string(kLargestRequestHead >> 10) +
                                 " KB"));
      return;
    }
    // The client has gone, which is usual between requests, so there is nobody to answer.
    if (error == http::error::end_of_stream || error == asio::error::eof ||
        error == asio::error::connection_reset) {
      Close();
      return;
    }
    if (error) {
      Refuse(LineAnswer(400, "devhost serve: a malformed request"));
      return;
    }
    const auto& message = parser_->get();
    size_t lines = 0;
    request_ = HttpRequest{};
    RequestHead head;
    for (const auto& field : message) {
      ++lines;
      std::string name(field.name_string());
      std::string value(field.value());
      // The guard is shown the first of a repeated header, the same one that HttpRequest::Header
      // returns. The value is copied here, before the move into the list below empties it.
      if (SameName(name, "Host") && !head.host) {
        head.host = value;
      } else if (SameName(name, "Origin") && !head.origin) {
        head.origin = value;
      } else if (SameName(name, "Sec-Fetch-Site") && !head.fetchSite) {
        head.fetchSite = value;
      }
      request_.headers.emplace_back(std::move(name), std::move(value));
    }
    // A status of 0 means no refusal, here and for the guard.
    if (const Refusal lineCount = CheckHeaderLines(lines); lineCount.status) {
      Refuse(LineAnswer(lineCount.status, lineCount.line));
      return;
    }
    request_.method = std::string(message.method_string());
    const std::string_view target = message.target();
    // The path without its query: "/page?x=1" gives "/page". Without a '?' find returns npos, and
    // substr takes the whole target.
    request_.path = std::string(target.substr(0, target.find('?')));
    head.method = request_.method;
    head.path = request_.path;
    // Judged before the routes are searched, so a refused request gets the same answer whether or
    // not its path exists.
    if (const Refusal refusal = loop_.guard(head); refusal.status) {
      Refuse(LineAnswer(refusal.status, refusal.line));
      return;
    }
    route_ = nullptr;
    // Tells a known path with the wrong method (405) from an unknown path (404).
    bool pathKnown = false;
    for (const HttpRoute& route : loop_.routes) {
      if (route.path == request_.path) {
        pathKnown = true;
        if (route.method == request_.method) {
          route_ = &route;
        }
      }
    }
    if (route_ == nullptr) {
      Refuse(pathKnown ? LineAnswer(405,
                                    "devhost serve: 405 not a method "
                                    "this page takes")
                       : LineAnswer(404, "devhost serve: 404 no such page"));
      return;
    }
    if (!parser_->is_done()) {
      // A chunked body announces no length, so announced is empty and the limit is enforced while
      // reading, by ReadBody. A largestBody of 0 refuses a body of either kind.
      const auto announced = parser_->content_length();
      if (route_->largestBody == 0 ||
          (announced && *announced > route_->largestBody)) {
        RefuseTooLarge();
        return;
      }
      // Taking the place now lets a full lane refuse before the client has sent a large body.
      // Dispatch sees that lane_ is set and does not take a second place.
      if (route_->lane >= 0 && route_->laneBeforeBody && !TakeLane()) {
        return;
      }
      if (SameName(request_.Header("Expect"), "100-continue")) {
        // The client waits for this before it sends the body (curl does, for
        // a large one): the body is taken.
        ContinueThenReadBody();
        return;
      }
      ReadBody();
      return;
    }
    Dispatch();
  }

  void ContinueThenReadBody() {
    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    // The phase is kBody although this is a write: on a timeout Arm then cancels instead of
    // closing, and the handler below runs in time to give back the lane.
    phase_ = Phase::kBody;
    Arm(loop_.limits.write);
    auto self = shared_from_this();
    // The text is static because the write outlives this call; the -1 leaves out the terminating
    // zero.
    asio::async_write(socket_, asio::buffer(kContinue, sizeof(kContinue) - 1),
                      [self](const ErrorCode& error, size_t) {
                        if (self->phase_ == Phase::kClosed) {
                          return;
                        }
                        if (error || self->timedOut_) {
                          self->ReleaseLane();
                          self->Close();
                          return;
                        }
                        self->ReadBody();
                      });
  }

  void ReadBody() {
    phase_ = Phase::kBody;
    // Replaces the unlimited setting made for the head, now that the route is known.
    parser_->body_limit(route_->largestBody);
    Arm(loop_.limits.body);
    auto self = shared_from_this();
    http::async_read(
        socket_, buffer_, *parser_,
        [self](const ErrorCode& error, size_t) { self->OnBody(error); });
  }

  void OnBody(const ErrorCode& error) {
    if (phase_ == Phase::kClosed) {
      return;
    }
    if (timedOut_) {
      Refuse(LineAnswer(408,
                        "devhost serve: the request's body took longer "
                        "than " +
                            Seconds(loop_.limits.body)));
      return;
    }
    // Reached by a chunked body that grew past the route's limit; an announced length was already
    // checked in OnHead.
    if (error == http::error::body_limit) {
      RefuseTooLarge();
      return;
    }
    if (error) {
      Refuse(LineAnswer(400,
                        "devhost serve: a malformed or unfinished "
                        "request body"));
      return;
    }
    Dispatch();
  }

  // The request is whole: answered here, or on a worker when it is work.
  void Dispatch() {
    request_.body = std::move(parser_->get().body());
    keepAlive_ = parser_->get().keep_alive();
    const HttpRoute& route = *route_;
    // Answered on the event loop itself, so such a handler must be quick: the other connections
    // wait while it runs.
    if (route.lane < 0) {
      Write(SafeAnswer(route.answer, request_), !keepAlive_);
      return;
    }
    // Still negative unless the place was taken before the body.
    if (lane_ < 0 && !TakeLane()) {
      return;
    }
    phase_ = Phase::kWork;
    timer_.cancel();
    auto self = shared_from_this();
    // No read is started during kWork, so the worker has request_ and route_ to itself, and even
    // Close leaves them alone.
    asio::post(loop_.workers, [self] {
      HttpAnswer answer = SafeAnswer(self->route_->answer, self->request_);
      // Back to the event loop, since lane counts, phase and socket may be touched only there.
      asio::post(self->loop_.io, [self, answer = std::move(answer)]() mutable {
        // Released before the phase is looked at: a connection closed meanwhile would otherwise
        // keep its place in the lane.
        self->ReleaseLane();
        if (self->phase_ != Phase::kClosed) {
          self->Write(std::move(answer), !self->keepAlive_);
        }
      });
    });
  }

  // A place in the route's lane, or the busy answer.
  bool TakeLane() {
    const int lane = route_->lane;
    if (loop_.inLane[size_t(lane)] >= loop_.lanes[size_t(lane)].most) {
      Refuse(LineAnswer(503, loop_.lanes[size_t(lane)].busyLine));
      return false;
    }
    ++loop_.inLane[size_t(lane)];
    lane_ = lane;
    return true;
  }

  // Harmless without a place, and lane_ is reset so that a place is not given back twice.
  void ReleaseLane() {
    if (lane_ >= 0) {
      --loop_.inLane[size_t(lane_)];
      lane_ = -1;
    }
  }

  // The route's own answer, if it has one, sees the method, path and headers, but an empty body,
  // since Dispatch has not moved it in yet.
  void RefuseTooLarge() {
    Refuse(route_ != nullptr && route_->tooLarge
               ? SafeAnswer(route_->tooLarge, request_)
               : LineAnswer(413, "devhost serve: the request is too large"));
  }

  // Answers and closes: what is left of the request is not read.
  void Refuse(HttpAnswer answer) {
    ReleaseLane();
    Write(std::move(answer), true);
  }

  void Write(HttpAnswer answer, bool close) {
    phase_ = Phase::kWrite;
    // Cleared because a deadline may have led here, as for a 408, and would otherwise pass for a
    // failure of this write.
    timedOut_ = false;
    closeAfter_ = close;
    // 11 stands for HTTP/1.1. The response is a member because the asynchronous write reads from
    // it until its handler runs.
    response_.emplace(http::status(unsigned(answer.status)), 11);
    if (!answer.type.empty()) {
      response_->set(http::field::content_type, answer.type);
    }
    // set replaces, so a Content-Type among the headers overrides answer.type, and the last of a
    // repeated name stays.
    for (const auto& [name, value] : answer.headers) {
      response_->set(name, value);
    }
    response_->body() = std::move(answer.body);
    response_->keep_alive(!close);
    // Works out Content-Length from the body, so it must follow the body's assignment.
    response_->prepare_payload();
    Arm(loop_.limits.write);
    auto self = shared_from_this();
    http::async_write(socket_, *response_,
                      [self](const ErrorCode& error, size_t) {
                        if (self->phase_ == Phase::kClosed) {
                          return;
                        }
                        self->response_.reset();
                        if (error || self->timedOut_) {
                          self->Close();
                        } else if (self->closeAfter_) {
                          self->Drain();
                        } else {
                          // The buffer is kept, as it may already hold the start of the next
                          // request.
                          self->parser_.reset();
                          self->WaitForRequest();
                        }
                      });
  }

  // Ends the connection after a refusal: no more is sent, and what the
  // client still sends is read and dropped for a moment.
  void Drain() {
    // Also the way out after an ordinary answer when the client did not ask to keep the
    // connection. When the timer ends this phase, it closes the connection.
    phase_ = Phase::kDrain;
    ErrorCode ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    parser_.reset();
    buffer_.clear();
    Arm(kDrainTime);
    DrainSome();
  }

  void DrainSome() {
    auto self = shared_from_this();
    socket_.async_read_some(
        buffer_.prepare(16384), [self](const ErrorCode& error, size_t bytes) {
          if (self->phase_ == Phase::kClosed) {
            return;
          }
          // Counted after each read, so the total may pass the limit by up to one read of 16384
          // bytes.
          self->drained_ += bytes;
          self->buffer_.clear();
          if (error || self->timedOut_ || self->drained_ > kDrainBytes) {
            self->Close();
          } else {
            self->DrainSome();
          }
        });
  }

  // The phase's deadline: when it passes, a read in progress is cancelled
  // (its handler answers 408) and an idle or stuck connection is closed.
  template <typename Duration>
  void Arm(Duration duration) {
    // A new expiry cancels the old wait, but a handler already queued still runs without an error.
    // Its number gives it away: if the head's wait was 2 and the body's is 3, the late one finds 2
    // != 3 and returns.
    const uint64_t armed = ++armed_;
    timer_.expires_after(duration);
    auto self = shared_from_this();
    timer_.async_wait([self, armed](const ErrorCode& error) {
      if (error || armed != self->armed_ || self->phase_ == Phase::kClosed) {
        return;
      }
      self->timedOut_ = true;
      if (self->phase_ == Phase::kHead || self->phase_ == Phase::kBody) {
        ErrorCode ignored;
        self->socket_.cancel(ignored);
      } else if (self->phase_ != Phase::kWork) {
        self->Close();
      }
    });
  }

  HttpServer::Loop& loop_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::string address_;
  Phase phase_ = Phase::kIdle;
  Clock::time_point idleSince_ = Clock::now();
  uint64_t armed_ = 0;
  bool timedOut_ = false;
  // Holds at most 64 KB at once; a longer body passes through in pieces as the parser moves them
  // into its string.
  beast::flat_buffer buffer_{size_t{64} << 10};
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  // Points into the loop's routes, so that vector must not change while connections live.
  const HttpRoute* route_ = nullptr;
  HttpRequest request_;
  bool keepAlive_ = false;
  bool closeAfter_ = false;
  // The lane in which this connection holds a place, or -1.
  int lane_ = -1;
  size_t drained_ = 0;
};

// One accept is pending at a time, and its handler starts the next. The handlers hold a plain
// pointer, so the loop object must outlive them.
void HttpServer::Loop::Accept() {
  acceptor.async_accept([this](const ErrorCode& error, tcp::socket socket) {
    if (error == asio::error::operation_aborted || !acceptor.is_open()) {
      return;
    }
    if (error) {
      // Out of descriptors, say: a moment before the next one, rather
      // than a loop that spins.
      acceptPause.expires_after(std::chrono::milliseconds(50));
      acceptPause.async_wait([this](const ErrorCode& waited) {
        if (!waited) {
          Accept();
        }
      });
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

void HttpServer::Loop::Admit(tcp::socket socket) {
  ErrorCode error;
  // Fails when the client has already gone; returning destroys the socket, which closes it.
  const auto remote = socket.remote_endpoint(error);
  if (error) {
    return;
  }
  const std::string address = remote.address().to_string();
  size_t all = 0;
  size_t fromClient = 0;
  std::shared_ptr<Connection> idlest;
  std::shared_ptr<Connection> idlestOfClient;
  // Besides counting, this pass drops entries of connections that have ended, which keeps the list
  // from growing while the server runs.
  for (auto it = open.begin(); it != open.end();) {
    std::shared_ptr<Connection> connection = it->lock();
    if (!connection ||
        connection->CurrentPhase() == Connection::Phase::kClosed) {
      it = open.erase(it);
      continue;
    }
    ++all;
    const bool idle = connection->CurrentPhase() == Connection::Phase::kIdle;
    const bool sameClient = connection->Address() == address;
    fromClient += sameClient ? 1 : 0;
    // The longest idle is the one with the earliest IdleSince.
    if (idle && (!idlest || connection->IdleSince() < idlest->IdleSince())) {
      idlest = connection;
    }
    if (idle && sameClient &&
        (!idlestOfClient ||
         connection->IdleSince() < idlestOfClient->IdleSince())) {
      idlestOfClient = connection;
    }
    ++it;
  }
  std::shared_ptr<Connection> evicted;
  const bool clientFull = fromClient >= limits.clientConnections;
  const bool allFull = all >= limits.connections;
  // The client's own limit comes first, and it gives up its own idle connection, which frees a
  // place in the total too. With 8 allowed per client, a ninth closes that client's longest idle
  // one and leaves other clients alone.
  evicted = clientFull ? idlestOfClient : allFull ? idlest : nullptr;
  if ((clientFull || allFull) && !evicted) {
    socket.close(error);  // every place is taken by a request in progress
    return;
  }
  if (evicted) {
    evicted->Close();
  }
  auto connection =
      std::make_shared<Connection>(*this, std::move(socket), address);
  open.push_back(connection);
  // The first read's handler takes over ownership; until then the local pointer keeps the
  // connection alive.
  connection->Start();
}

HttpServer::HttpServer(std::vector<HttpRoute> routes,
                       std::vector<HttpLane> lanes,
                       std::function<Refusal(const RequestHead&)> guard,
                       HttpLimits limits)
    : loop_(std::make_shared<Loop>(std::move(routes), std::move(lanes),
                                   std::move(guard), limits)) {}

// Waits for answers still being worked out, since those jobs use the routes that loop_ holds.
HttpServer::~HttpServer() {
  Stop();
  loop_->workers.join();
}

// Port 0 lets the system choose, and the return value is the port actually bound. The port must
// lie in 0 to 65535, as the cast keeps just the low 16 bits.
int HttpServer::Bind(int port, std::string* why) {
  Loop& loop = *loop_;
  ErrorCode error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"),
                               uint16_t(port));
  loop.acceptor.open(endpoint.protocol(), error);
#ifndef _WIN32
  // The address alone is reused (a socket of a server just stopped), never
  // the port by a second server; on Windows the same option would let a
  // second server take the port, so it is left off there.
  if (!error) {
    loop.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  }
#endif
  if (!error) {
    loop.acceptor.bind(endpoint, error);
  }
  if (!error) {
    loop.acceptor.listen(asio::socket_base::max_listen_connections, error);
  }
  // The message is taken before the close, which overwrites error with its own result.
  if (error) {
    *why = error.message();
    loop.acceptor.close(error);
    return -1;
  }
  loop.port = loop.acceptor.local_endpoint(error).port();
  return error ? -1 : loop.port;
}

void HttpServer::Serve() {
  Loop& loop = *loop_;
  // Without a bound acceptor the loop has no work, and run returns at once.
  if (loop.acceptor.is_open()) {
    loop.Accept();
  }
  // A handler that runs out of memory ends its own connection (its state
  // goes with the handler); the loop goes on serving the others.
  for (;;) {
    // An exception from a handler comes out of run, which may be called again without a restart.
    try {
      loop.io.run();
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  // Stopped: the connections go with the loop's handlers; the workers
  // finish the answers they are drawing (nobody will read them).
  ErrorCode ignored;
  loop.acceptor.close(ignored);
  // Close does not touch the list, so walking it here is sound. The handlers still pending will
  // not run, as the loop has stopped.
  for (const std::weak_ptr<Connection>& weak : loop.open) {
    if (auto connection = weak.lock()) {
      connection->Close();
    }
  }
  loop.open.clear();
  // Answers finished from here on are posted to a stopped loop and stay unsent.
  loop.workers.join();
}

// May be called from another thread: it just makes run return, and Serve does the cleanup. Called
// before Serve, it makes run return at once.
void HttpServer::Stop() { loop_->io.stop(); }

}  // namespace devhost
