// devhost info: the plug-in's packed version number and the parameters as
// it declares them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/options/declarations_json.h"
#include "devhost/tool/options/param_description.h"

namespace devhost {
namespace {

struct InfoState {
  bool json = false;
};

int RunInfo(InfoState& state, const std::string& pluginPath) {
  return RunInSession(pluginPath, [&state](EffectSession& session) {
    const int code = session.DeclareParams(false);
    if (code != kExitDone) {
      return code;
    }
    // Made before setdown: a popup's choice names live in the string table,
    // which setdown releases.
    const std::vector<ParamRecord>& declared = session.Declared();
    if (state.json) {
      std::fputs(DeclarationsJson(declared).c_str(), stdout);
      return code;
    }
    // The packed version number global setup gives the host (about and
    // --version show the release number).
    char version[96];
    std::snprintf(version, sizeof(version),
                  "plug-in version %u (0x%08X), as its global setup gives "
                  "it\n",
                  session.PluginVersion(), session.PluginVersion());
    std::string lines = version;
    lines += "parameter 0: the input layer (the host's)\n";
    for (size_t i = 0; i < declared.size(); ++i) {
      lines += "parameter " + std::to_string(i + 1) + ": " +
               DescribeParam(declared[i]) + "\n";
    }
    std::fputs(lines.c_str(), stdout);
    return code;
  });
}

RunCommandFn DeclareInfo(CLI::App* app, const std::vector<ParamRecord>*) {
  auto state = std::make_shared<InfoState>();
  AddFlag(app, "--json", &state->json);
  return RunsOn(state, RunInfo);
}

}  // namespace

extern const Command kInfoCommand;
const Command kInfoCommand{
    "info", "the parameters as the plug-in declares them", nullptr, DeclareInfo,
    "devhost info\n"
    "devhost info --json\n"
    "devhost info --plugin path/to/VXE_Bevel_Emboss.so"};

}  // namespace devhost
