// devhost about: global setup, the plug-in's about text, global setdown.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/session.h"

namespace devhost {
namespace {

// The host shows carriage returns as line breaks; so does a terminal.
std::string ForTerminal(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

int RunAbout(const std::string& pluginPath) {
  EffectSession session(pluginPath);
  int code = session.Open();
  std::string text;
  if (code == kExitDone) {
    code = session.About(&text);
  }
  if (code == kExitDone) {
    std::printf("%s\n", ForTerminal(text).c_str());
  }
  return FirstFailure(code, session.Close());
}

RunCommandFn DeclareAbout(CLI::App*, const std::vector<ParamRecord>*) {
  return RunAbout;
}

}  // namespace

extern const Command kAboutCommand;
const Command kAboutCommand{"about",
                            "global setup, the about text, global setdown",
                            nullptr, DeclareAbout};

}  // namespace devhost
