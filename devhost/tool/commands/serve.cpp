// devhost serve [IN]: the effect live in a browser, drawn by the plug-in
// through devhost's host session (serve/page_server.h).
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "devhost/tool/commands/command.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/serve/page_server.h"

namespace devhost {
namespace {

struct ServeState {
  std::string input;  // empty: the demo layer
  int port = kDefaultServePort;
};

// Serves the page until SIGINT or SIGTERM.
int RunServe(ServeState& state, const std::string& pluginPath) {
  // Ctrl-C and SIGTERM are taken by one thread that stops the server; every
  // other thread (the server's too) is made with them blocked. SIGUSR1
  // wakes that thread when the server ends on its own.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  PageServer server(pluginPath);
  int code = server.Open();
  if (code == kExitDone) {
    if (state.input.empty()) {
      server.UseDemoLayer("out/demo-layer.png");
    } else {
      code = server.UseLayerFile(state.input);
    }
  }
  if (code == kExitDone) {
    const int port = server.Bind(state.port);
    if (port < 0) {
      code = kExitUsage;
    } else {
      std::printf("serving http://127.0.0.1:%d/\n", port);
      std::fflush(stdout);
      std::thread stopper([&server, &signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.Stop();
      });
      server.Serve();
      pthread_kill(stopper.native_handle(), SIGUSR1);
      stopper.join();
    }
  }
  const int closed = server.Close();
  return code != kExitDone ? code : closed;
}

RunCommandFn DeclareServe(CLI::App* app, const std::vector<ParamRecord>*) {
  auto state = std::make_shared<ServeState>();
  app->add_option("IN", state->input,
                  "the layer, a PNG file (default the demo layer; another "
                  "can be dropped on the page)")
      ->type_name("");
  app->add_option("--port", state->port,
                  "the port on 127.0.0.1; 0 takes a free one; default " +
                      std::to_string(kDefaultServePort))
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  return RunsOn(state, RunServe);
}

}  // namespace

extern const Command kServeCommand;
const Command kServeCommand{
    "serve",
    "the effect live in a browser: a page on 127.0.0.1 whose controls are "
    "the options, drawn by the plug-in as they move; Ctrl-C stops it",
    nullptr, DeclareServe};

}  // namespace devhost
