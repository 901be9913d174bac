// devhost serve: the effect live in a browser, drawn by the plug-in through
// devhost's host session.
#pragma once

#include <string>

namespace devhost {

struct ServeArgs {
  std::string pluginPath;
  std::string input;  // empty: the demo layer
  int port = 0;
};

// Serves the page until SIGINT or SIGTERM; the exit code, after a one-line
// report when it is not 0.
int RunServeCommand(const ServeArgs& args);

}  // namespace devhost
