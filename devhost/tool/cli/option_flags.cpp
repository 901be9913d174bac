/*
 * Keeps the valueless options in one table that serves two readers: the first look at the
 * arguments, through IsFlag, and the commands' declarations, through AddFlag. Since both search
 * the same rows, an option declared through AddFlag is also known to the first look.
 */
#include "devhost/tool/cli/option_flags.h"

#include <CLI/CLI.hpp>
#include <stdexcept>

namespace devhost {

// Names are stored with their dashes. Without its row, --quiet in "--quiet about" would be taken
// to have about as its value.
const FlagOption kFlagOptions[] = {
    {"--version", "devhost's version and the plug-in's"},
    {"--recursive",
     "also the PNG files in the folders' sub-folders, written to the same "
     "sub-folders of --out-dir"},
    {"--composite",
     "the finished bevel of each file, as composite makes it (with the "
     "composite's options), instead of one side; over a clear background, "
     "so that the frames go back onto their plate, unless --background "
     "gives one (--background checker to look at them)"},
    {"--skip-existing",
     "keep each output that is whole, newer than its input and made with "
     "this run's settings and plug-in (a stopped batch resumes); any other "
     "is rendered again; the summary says how many were kept and how many "
     "were rendered again for other settings"},
    {"--quiet", "no progress: only failures and the summary"},
    {"--keep-size",
     "write the output at the layer's own size and place, so that it lies "
     "on the layer (the plate) with no offset: what the relief draws outside "
     "the layer's edges is cut; without it the output grows by the blur on "
     "each side and its oFFs chunk says where the layer lies"},
    {"--side-by-side",
     "one row instead: the layer, the highlight alone, the shadow alone (on "
     "mid grey) and the composite"},
    {"--json",
     "as JSON, in the options' own words: each parameter's option, name, "
     "kind, default and range or choices, and the composite's settings"},
};
// Counted here because the header declares the array without a size, so sizeof works only beside
// the initializer.
const size_t kFlagOptionCount = sizeof(kFlagOptions) / sizeof(kFlagOptions[0]);

namespace {

// Matches the whole name exactly, so a caller must cut off any "=value" first; null means no such
// row.
const FlagOption* FindFlag(const std::string& name) {
  for (size_t i = 0; i < kFlagOptionCount; ++i) {
    if (name == kFlagOptions[i].name) {
      return &kFlagOptions[i];
    }
  }
  return nullptr;
}

}  // namespace

// --help is tested apart because it has no row; AddFlag would throw for it.
bool IsFlag(const std::string& name) {
  return name == "--help" || FindFlag(name) != nullptr;
}

CLI::Option* AddFlag(CLI::App* command, const std::string& name, bool* value) {
  const FlagOption* flag = FindFlag(name);
  // Throws while the command is being declared, before its arguments are parsed.
  if (flag == nullptr) {
    throw std::logic_error(name + " is not in the table of flag options");
  }
  return command->add_flag(name, *value, flag->help);
}

}  // namespace devhost
