// The options that take no value, on any command, as one table: the first
// look at the arguments (first_look.h) knows from it that the word after
// one is not its value, and a command declares one only through AddFlag.
#pragma once

#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace devhost {

struct FlagOption {
  const char* name;  // "--recursive"
  const char* help;
};

extern const FlagOption kFlagOptions[];
extern const size_t kFlagOptionCount;

// True for --help and every option of kFlagOptions.
bool IsFlag(const std::string& name);

// Declares the flag `name` of kFlagOptions on `command`, with its help;
// a name not in the table is a programming error (std::logic_error).
CLI::Option* AddFlag(CLI::App* command, const std::string& name, bool* value);

}  // namespace devhost
