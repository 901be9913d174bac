// devhost about: global setup, the plug-in's about text, global setdown.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/session.h"

namespace devhost {
namespace {

// The host shows carriage returns as line breaks, and so does devhost; the
// blanks that pad the plug-in's lines are left out, on a terminal and in a
// file alike.
std::string AsLines(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  std::string trimmed;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = std::min(text.find('\n', at), text.size());
    size_t last = end;
    while (last > at && text[last - 1] == ' ') {
      --last;
    }
    trimmed.append(text, at, last - at);
    if (end < text.size()) {
      trimmed += '\n';
    }
    at = end + 1;
  }
  return trimmed;
}

int RunAbout(const std::string& pluginPath) {
  return RunInSession(pluginPath, [](EffectSession& session) {
    std::string text;
    const int code = session.About(&text);
    if (code == kExitDone) {
      std::printf("%s\n", AsLines(text).c_str());
    }
    return code;
  });
}

}  // namespace

extern const Command kAboutCommand;
const Command kAboutCommand{
    "about", "global setup, the about text, global setdown", nullptr,
    WithoutOptions<RunAbout>,
    "devhost about\n"
    "devhost about --plugin build/windows/host/VXE_Bevel_Emboss.CDX"};

}  // namespace devhost
