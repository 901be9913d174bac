// devhost info: the parameters as the plug-in declares them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/options/param_description.h"

namespace devhost {
namespace {

int RunInfo(const std::string& pluginPath) {
  return RunInSession(pluginPath, [](EffectSession& session) {
    const int code = session.DeclareParams(false);
    if (code != kExitDone) {
      return code;
    }
    // Made before setdown: a popup's choice names live in the string table,
    // which setdown releases.
    std::string lines = "parameter 0: the input layer (the host's)\n";
    const std::vector<ParamRecord>& declared = session.Declared();
    for (size_t i = 0; i < declared.size(); ++i) {
      lines += "parameter " + std::to_string(i + 1) + ": " +
               DescribeParam(declared[i]) + "\n";
    }
    std::fputs(lines.c_str(), stdout);
    return code;
  });
}

}  // namespace

extern const Command kInfoCommand;
const Command kInfoCommand{"info",
                           "the parameters as the plug-in declares them",
                           nullptr, WithoutOptions<RunInfo>};

}  // namespace devhost
