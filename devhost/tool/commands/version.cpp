#include "devhost/tool/commands/version.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "devhost/tool/effect/open_effect.h"

namespace devhost {
namespace {

constexpr char kDevhostVersion[] = "1.1";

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
  std::printf("devhost %s\n", kDevhostVersion);
  return RunInSession(pluginPath, [&pluginPath](EffectSession& session) {
    std::string about;
    const int code = session.About(&about);
    if (code != kExitDone) {
      return code;
    }
    // The number global setup returns, beside the version the plug-in
    // shows its users.
    const uint32_t version = session.PluginVersion();
    const std::string shown = VersionInAbout(about);
    std::printf(
        "plug-in %s: %s%sversion %u (0x%08X), as its global setup "
        "gives it\n",
        pluginPath.c_str(), shown.empty() ? "" : shown.c_str(),
        shown.empty() ? "" : " (as its about text says); ", version, version);
    return int{kExitDone};
  });
}

}  // namespace devhost
