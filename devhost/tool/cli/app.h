// The devhost application on the command line: the tool's own options, one
// sub-command per row of the command table, the parse, and the run of the
// command chosen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devhost/tool/cli/command.h"

namespace CLI {
class App;
}

namespace devhost {

// "unknown command "WORD"", with the nearest command's name in `table`, or
// the list of the commands when none is near.
std::string UnknownCommand(const std::string& word,
                           const std::vector<const Command*>& table);

class CommandLine {
 public:
  // `declared` is quoted by the effect options' help (null: not known).
  CommandLine(const std::vector<const Command*>& table,
              const std::vector<ParamRecord>* declared);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses the arguments and runs the command they choose; returns the exit
  // code. `named` is the command a first look found, for the help pointer
  // of a usage error.
  int Run(int argc, char** argv, const std::string& named);

 private:
  struct Declared {
    CLI::App* app;
    RunCommandFn run;
  };

  // kExitDone when the parse left no word over; else the usage error's
  // code after its report.
  int CheckLeftovers() const;

  std::vector<const Command*> table_;
  std::unique_ptr<CLI::App> app_;
  std::vector<Declared> commands_;
  std::string pluginPath_;
  bool versionFlag_ = false;
};

}  // namespace devhost
