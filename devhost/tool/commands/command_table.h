// The table of devhost's commands: every command, one row each, that the
// command line dispatches to.
#pragma once

#include <vector>

#include "devhost/tool/cli/command.h"

namespace devhost {

// Every command, in the order devhost --help lists them.
const std::vector<const Command*>& CommandTable();

}  // namespace devhost
