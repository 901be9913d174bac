// The first look at the arguments, before the parser runs.
#pragma once

#include <string>
#include <vector>

#include "devhost/tool/cli/command.h"

namespace devhost {

// What a first look at the words finds before the parser runs: the command,
// whether help is asked for, and an option given twice.
struct FirstLook {
  std::string command;
  bool help = false;
  bool version = false;
  std::string twice;  // an option given more than once
  // The first word that is neither an option nor an option's value, when
  // it is no command's name (a mistyped command).
  std::string unknown;
  std::string pluginPath;
};

// The words of the command line (the command names of `table`, and the
// flag options, which take no value).
FirstLook LookAt(int argc, char** argv,
                 const std::vector<const Command*>& table);

}  // namespace devhost
