/*
 * Keeps the valueless options in one table that serves two readers. IsFlag answers from it for the
 * scan before the parse, and AddFlag refuses a name that is not in it, so a flag declared this way
 * cannot be mistaken for an option whose next word is a value.
 */
#include "devhost/tool/cli/option_flags.h"

#include <CLI/CLI.hpp>
#include <stdexcept>

namespace devhost {

const FlagOption kFlagOptions[] = {
    {"--version", "devhost's version and the plug-in's"},
    {"--recursive",
     "also the PNG files in the folders' sub-folders, written to the same "
     "sub-folders of --out-dir"},
    {"--composite",
     "the finished bevel of each file, as composite makes it (with the "
     "composite's options), instead of one side"},
    {"--skip-existing",
     "keep each output that is newer than its input (a stopped batch "
     "resumes); the summary says how many were kept"},
    {"--quiet", "no progress: only failures and the summary"},
    {"--side-by-side",
     "one row instead: the layer, the highlight alone, the shadow alone (on "
     "mid grey) and the composite"},
    {"--json",
     "as JSON, in the options' own words: each parameter's option, name, "
     "kind, default and range or choices, and the composite's settings"},
};
// Counted from the array, so a new row needs no other change here.
const size_t kFlagOptionCount = sizeof(kFlagOptions) / sizeof(kFlagOptions[0]);

namespace {

const FlagOption* FindFlag(const std::string& name) {
  for (size_t i = 0; i < kFlagOptionCount; ++i) {
    if (name == kFlagOptions[i].name) {
      return &kFlagOptions[i];
    }
  }
  return nullptr;
}

}  // namespace

bool IsFlag(const std::string& name) {
  // --help is tested apart because it has no row in the table.
  return name == "--help" || FindFlag(name) != nullptr;
}

CLI::Option* AddFlag(CLI::App* command, const std::string& name, bool* value) {
  const FlagOption* flag = FindFlag(name);
  if (flag == nullptr) {
    throw std::logic_error(name + " is not in the table of flag options");
  }
  // The parser keeps a reference to `*value` and writes it during the parse, so it has to live
  // until then.
  return command->add_flag(name, *value, flag->help);
}

}  // namespace devhost
