/*
 * Words the one-line report of a usage error and searches the declared options for the one a
 * mistyped word comes closest to. The search measures each long name with its dashes by edit
 * distance and gives up when even the best is too far off.
 */
#include "devhost/tool/cli/usage_errors.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// The number of single-character edits between two words.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's entry at j - 1, saved before the row is overwritten in place.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string HelpPointer(const std::string& command) {
  // "batch" gives " (see devhost batch --help)"; an empty command gives " (see devhost --help)".
  return " (see devhost " + (command.empty() ? "" : command + " ") + "--help)";
}

}  // namespace

// The option of `command` nearest to `word` ("--colour" to "--color"), or
// "" when none is near.
std::string NearestOption(const CLI::App* command, const std::string& word) {
  std::string best;
  size_t bestDistance = 0;
  // The command's own options come before its parent's, so they win a tie under the strict
  // comparison below.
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
  // "--colour" has 8 characters, so up to 2 edits pass, and "--color" is 1 away. With no options
  // at all, `best` is still empty.
  return bestDistance <= std::max<size_t>(2, word.size() / 3) ? best : "";
}

int UsageFailure(const std::string& what, const std::string& command) {
  ReportFailure("", what + HelpPointer(command));
  return kExitUsage;
}

}  // namespace devhost
