#include "devhost/tool/cli/usage_errors.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

#include "devhost/tool/cli/nearest_name.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

std::string HelpPointer(const std::string& command) {
  return " (see devhost " + (command.empty() ? "" : command + " ") + "--help)";
}

}  // namespace

// The option of `command` nearest to `word` ("--colour" to "--color"), or
// "" when none is near.
std::string NearestOption(const CLI::App* command, const std::string& word) {
  std::string best;
  size_t bestDistance = 0;
  for (const CLI::App* app : {command, command->get_parent()}) {
    if (app == nullptr) {
      continue;
    }
    for (const CLI::Option* option : app->get_options()) {
      for (const std::string& name : option->get_lnames()) {
        const std::string candidate = "--" + name;
        const size_t distance = EditDistance(word, candidate);
        if (best.empty() || distance < bestDistance) {
          best = candidate;
          bestDistance = distance;
        }
      }
    }
  }
  return bestDistance <= std::max<size_t>(2, word.size() / 3) ? best : "";
}

int UsageFailure(const std::string& what, const std::string& command) {
  ReportFailure("", what + HelpPointer(command));
  return kExitUsage;
}

}  // namespace devhost
