// devhost serve [IN]: the effect live in a browser, drawn by the plug-in
// through devhost's host session (serve/page_server.h).
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>

#include <csignal>
#endif

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/serve/page_server.h"

namespace devhost {
namespace {

struct ServeState {
  std::string input;  // empty: the demo layer
  int port = kDefaultServePort;
};

// Opens the plug-in and the layer, and binds: the port, or -1 with *code.
int OpenAndBind(PageServer& server, const ServeState& state, int* code) {
  *code = server.Open();
  if (*code == kExitDone) {
    if (state.input.empty()) {
      server.UseDemoLayer("out/demo-layer.png");
    } else {
      *code = server.UseLayerFile(state.input);
    }
  }
  if (*code != kExitDone) {
    return -1;
  }
  const int port = server.Bind(state.port);
  if (port < 0) {
    *code = kExitUsage;
    return -1;
  }
  std::printf("serving http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  return port;
}

#ifdef _WIN32

// The server the console's events stop, and whether it has returned.
std::atomic<PageServer*> gServing{nullptr};
std::atomic<bool> gServed{false};

// Ctrl-C and Ctrl-Break stop the server; closing the console (or logging
// off, or shutting down) too, and then the process is ended as soon as this
// returns, so it waits for the server to have returned, a few seconds at
// most.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  PageServer* server = gServing.load();
  if (server == nullptr) {
    return FALSE;
  }
  server->Stop();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
      event == CTRL_SHUTDOWN_EVENT) {
    for (int i = 0; i < 400 && !gServed.load(); ++i) {
      Sleep(10);
    }
  }
  return TRUE;
}

// Serves the page until Ctrl-C or the console closes.
int RunServe(ServeState& state, const std::string& pluginPath) {
  PageServer server(pluginPath);
  int code = kExitDone;
  if (OpenAndBind(server, state, &code) >= 0) {
    gServing = &server;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    server.Serve();
    gServed = true;
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    gServing = nullptr;
  }
  const int closed = server.Close();
  return code != kExitDone ? code : closed;
}

#else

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
  int code = kExitDone;
  if (OpenAndBind(server, state, &code) >= 0) {
    std::thread stopper([&server, &signals] {
      int signal = 0;
      sigwait(&signals, &signal);
      server.Stop();
    });
    server.Serve();
    pthread_kill(stopper.native_handle(), SIGUSR1);
    stopper.join();
  }
  const int closed = server.Close();
  return code != kExitDone ? code : closed;
}

#endif

RunCommandFn DeclareServe(CLI::App* app, const std::vector<ParamRecord>*) {
  auto state = std::make_shared<ServeState>();
  app->add_option("IN", state->input,
                  "the layer, a PNG file (default the demo layer; another "
                  "can be dropped on the page)")
      ->type_name("");
  app->add_option("--port", state->port,
                  "the port on 127.0.0.1: 0 to 65535, 0 taking a free one; "
                  "default " +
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
    nullptr, DeclareServe,
    "devhost serve\n"
    "devhost serve out/demo-layer.png --port 0"};

}  // namespace devhost
