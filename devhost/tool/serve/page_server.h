// devhost serve's web server: the page (the embedded files), what the
// effect accepts, the layer, and the pictures the plug-in draws through one
// host session, on 127.0.0.1 only.
//
//   GET  /                        the page, one file that draws every
//                                 picture itself (docs/bevel.html, made by
//                                 make page)
//   GET  /api/info                the declarations (as devhost info --json)
//   GET  /api/layer               the layer's name and size
//   GET  /api/layer.png           the layer as a PNG file, its name in
//                                 X-Layer-Name (percent-encoded)
//   POST /api/layer               a new layer: the PNG file's bytes
//   POST /api/render              a picture: {"settings": {...}, "view": V,
//                                 "draft": bool}, answered with its RGBA
//                                 bytes and its geometry in X- headers
//   POST /api/download            the PNG file devhost composite writes
//
// The routes are one table (page_server.cpp); who may ask is the request
// guard's (request_guard.h), and every bound in bytes, lines, time and
// connections is the HTTP server's (http_server.h). Failures are answered
// with the line the command line would print: 4xx for the client's input,
// 5xx for the plug-in's or the server's own failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/options/declarations_json.h"
#include "devhost/tool/serve/http_server.h"

namespace devhost {

// The largest upload taken.
constexpr size_t kLargestUpload = kLargestPageUpload;
// The largest request body other than an upload.
constexpr size_t kLargestSettingsBody = size_t{64} << 10;
// Renders waiting for the session, beyond the one running; more are
// refused as busy.
constexpr int kMostWaitingRenders = 4;
// The port devhost serve listens on unless told otherwise.
constexpr int kDefaultServePort = 8620;

class PageServer {
 public:
  // `limits`: the server's bounds in time and connections (a test may
  // shorten them).
  explicit PageServer(std::string pluginPath, HttpLimits limits = {});
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Loads the plug-in and declares its parameters: kExitDone, or an exit
  // code after its report.
  int Open();
  // The layer: a PNG file, checked and read as the command line reads one
  // (an exit code after its report), or the built-in demo layer. `shownAs`
  // is the name the page's command line gives it.
  int UseLayerFile(const std::string& path);
  void UseDemoLayer(const std::string& shownAs);
  // Listens on 127.0.0.1:port (0: a free port); the port, or -1 after a
  // report.
  int Bind(int port);
  // Answers requests until Stop; returns after the last one.
  void Serve();
  // Safe from any thread once Bind has returned, and before Serve (which
  // then returns at once); Serve returns as soon as the renders in work
  // are done, whatever the clients are sending.
  void Stop();
  // Global setdown and the accounts; the exit code.
  int Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace devhost
