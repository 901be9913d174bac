// Bad usage: one line naming the problem and pointing to the help, and the
// option nearest to a mistyped one.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace devhost {

// The option of `command` (or of the tool) nearest to `word` ("--colour" to
// "--color"), or "" when none is near.
std::string NearestOption(const CLI::App* command, const std::string& word);

// Reports "WHAT (see devhost COMMAND --help)"; returns kExitUsage.
int UsageFailure(const std::string& what, const std::string& command);

}  // namespace devhost
