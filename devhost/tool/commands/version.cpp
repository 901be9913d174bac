#include "devhost/tool/commands/version.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "bevel_version.h"
#include "devhost/tool/effect/open_effect.h"

namespace devhost {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The version an about text names, as "v1.2" or "version 1.2" ("1.2"), or
// "" when it names none.
std::string VersionInAbout(const std::string& about) {
  for (size_t at = 0; at < about.size(); ++at) {
    size_t digits = std::string::npos;
    const bool wordStart = at == 0 || about[at - 1] == ' ';
    if (wordStart && about.compare(at, 8, "version ") == 0) {
      digits = at + 8;
    } else if (wordStart && about[at] == 'v') {
      digits = at + 1;
    }
    if (digits >= about.size() || !IsDigit(about[digits])) {
      continue;
    }
    size_t end = digits;
    while (end < about.size() && (IsDigit(about[end]) || about[end] == '.')) {
      ++end;
    }
    while (about[end - 1] == '.') {
      --end;
    }
    return about.substr(digits, end - digits);
  }
  return "";
}

}  // namespace

int RunVersion(const std::string& pluginPath) {
  // devhost is released with the plug-in and carries its release number.
  std::printf("devhost %s\n", BEVEL_RELEASE);
  return RunInSession(pluginPath, [&pluginPath](EffectSession& session) {
    std::string about;
    const int code = session.About(&about);
    if (code != kExitDone) {
      return code;
    }
    // The release the plug-in shows its users; the number its global setup
    // gives is a packed one for the host, and devhost info shows it.
    const std::string shown = VersionInAbout(about);
    if (shown.empty()) {
      std::printf("plug-in (%s): its about text names no version\n",
                  pluginPath.c_str());
    } else {
      std::printf("plug-in %s (%s)\n", shown.c_str(), pluginPath.c_str());
    }
    return int{kExitDone};
  });
}

}  // namespace devhost
