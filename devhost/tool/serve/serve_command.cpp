#include "devhost/tool/serve/serve_command.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "devhost/tool/effect_host.h"
#include "devhost/tool/serve/page_server.h"

namespace devhost {

int RunServeCommand(const ServeArgs& args) {
  // Ctrl-C and SIGTERM are taken by one thread that stops the server; every
  // other thread (the server's too) is made with them blocked. SIGUSR1
  // wakes that thread when the server ends on its own.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  PageServer server(args.pluginPath);
  int code = server.Open();
  if (code == kExitDone) {
    code = args.input.empty()
               ? (server.UseDemoLayer("out/demo-layer.png"), int{kExitDone})
               : server.UseLayerFile(args.input);
  }
  if (code == kExitDone) {
    const int port = server.Bind(args.port);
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

}  // namespace devhost
