// What a command of the devhost tool is: a row of the command table. A new
// command is one file, which defines its row, and one line in
// command_table.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_records.h"

namespace CLI {
class App;
}

namespace devhost {

// Runs a command once its arguments are parsed, with the plug-in's path;
// returns the exit code, after a one-line report when it is not 0.
using RunCommandFn = std::function<int(const std::string& pluginPath)>;

struct Command {
  const char* name;     // as typed: devhost NAME
  const char* summary;  // its line in devhost --help
  // Help text shown above the exit codes in devhost NAME --help, or null.
  const char* note;
  // Declares the command's options and arguments on `app` (its own
  // sub-command), into state of its own, and returns what runs it.
  // `declared` is the plug-in's parameters for the help texts, or null when
  // the plug-in could not be loaded or help is not asked for.
  RunCommandFn (*declare)(CLI::App* app,
                          const std::vector<ParamRecord>* declared);
  // Two or three command lines that show what the command is for, one a
  // line, as devhost NAME --help shows them; or null.
  const char* examples = nullptr;
};

// The declare of a command without options of its own: it runs `run`.
template <int (*run)(const std::string& pluginPath)>
RunCommandFn WithoutOptions(CLI::App*, const std::vector<ParamRecord>*) {
  return run;
}

// What runs a command whose options went into `state`: `run` on it.
template <typename State>
RunCommandFn RunsOn(std::shared_ptr<State> state,
                    int (*run)(State& state, const std::string& pluginPath)) {
  return [state, run](const std::string& pluginPath) {
    return run(*state, pluginPath);
  };
}

}  // namespace devhost
