/*
 * Prints devhost's own version before RunInSession is called, so that line does not wait on the
 * session; the plug-in's version is then read and printed inside it.
 */
#include "devhost/tool/commands/version.h"

#include <cstdint>
#include <cstdio>

#include "devhost/tool/effect/open_effect.h"

namespace devhost {
namespace {

constexpr char kDevhostVersion[] = "1.1";

}  // namespace

int RunVersion(const std::string& pluginPath) {
  std::printf("devhost %s\n", kDevhostVersion);
  return RunInSession(pluginPath, [&pluginPath](EffectSession& session) {
    const uint32_t version = session.PluginVersion();
    std::printf(
        "plug-in %s: version %u (0x%08X), as its global setup gives it\n",
        pluginPath.c_str(), version, version);
    return int{kExitDone};
  });
}

}  // namespace devhost
