// The first look at the arguments, before the parser runs.
#pragma once

#include <string>

namespace devhost {

// What a first look at the words finds before the parser runs: the command,
// whether help is asked for, and an option given twice.
struct FirstLook {
  std::string command;
  bool help = false;
  bool version = false;
  std::string twice;  // an option given more than once
  std::string pluginPath;
};

// The words of the command line (the table's command names, and the flag
// options, which take no value).
FirstLook LookAt(int argc, char** argv);

}  // namespace devhost
