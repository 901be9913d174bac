// devhost about: global setup, the plug-in's about text, global setdown.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/open_effect.h"

namespace devhost {
namespace {

// The host shows carriage returns as line breaks; so does a terminal.
std::string ForTerminal(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

int RunAbout(const std::string& pluginPath) {
  return RunInSession(pluginPath, [](EffectSession& session) {
    std::string text;
    const int code = session.About(&text);
    if (code == kExitDone) {
      std::printf("%s\n", ForTerminal(text).c_str());
    }
    return code;
  });
}

}  // namespace

extern const Command kAboutCommand;
const Command kAboutCommand{"about",
                            "global setup, the about text, global setdown",
                            nullptr, WithoutOptions<RunAbout>};

}  // namespace devhost
