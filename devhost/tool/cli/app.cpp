#include "devhost/tool/cli/app.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <stdexcept>
#include <vector>

#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/cli/usage_errors.h"
#include "devhost/tool/platform/platform.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

bool IsOptionWord(const std::string& word) {
  return word.rfind('-', 0) == 0 && word != "-";
}

// The first word the parser left over from the tool's own words, or from a
// command's.
std::string FirstLeftover(const CLI::App& app, const CLI::App& command) {
  std::vector<std::string> extras = command.remaining();
  if (extras.empty()) {
    extras = app.remaining();
  }
  return extras.empty() ? "" : extras.front();
}

// The first look at the words (first_look.h) takes the word after an option
// as its value unless the option is in the table of flags; an option that
// takes no value and is not there would make it skip a word. Every such
// option is checked here, as the application is made, so that a flag
// declared past the table fails every run (std::logic_error).
void CheckFlagsAreInTheTable(const CLI::App& app) {
  std::vector<const CLI::App*> apps = {&app};
  for (const CLI::App* command : app.get_subcommands({})) {
    apps.push_back(command);
  }
  for (const CLI::App* command : apps) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_items_expected_max() != 0) {
        continue;
      }
      for (const std::string& name : option->get_lnames()) {
        if (!IsFlag("--" + name)) {
          throw std::logic_error("--" + name +
                                 " takes no value but is not in the table "
                                 "of flag options");
        }
      }
    }
  }
}

}  // namespace

CommandLine::CommandLine(const std::vector<const Command*>& table,
                         const std::vector<ParamRecord>* declared)
    : app_(std::make_unique<CLI::App>(
          "devhost: a stand-in host that loads the effect as the host does "
          "and runs it.")) {
  CLI::App& app = *app_;
  app.name("devhost");
  // Options are "--name" on every system: on Windows CLI11 would also take
  // "/name", and so an absolute path with forward slashes, as an option.
  // Commands take this setting when they are made.
  app.allow_windows_style_options(false);
  app.footer(kExitCodesText);
  // --plugin may also follow the command (commands take this setting when
  // they are made).
  app.fallthrough();
  app.add_option("--plugin", pluginPath_,
                 std::string("the plug-in library (default: ") +
                     kPluginFileName + " beside devhost)")
      ->type_name("PATH");
  AddFlag(&app, "--version", &versionFlag_);
  for (const Command* command : table) {
    CLI::App* sub = app.add_subcommand(command->name, command->summary);
    commands_.push_back({sub, command->declare(sub, declared)});
    sub->footer(command->note == nullptr
                    ? std::string(kExitCodesText)
                    : std::string(command->note) + "\n\n" + kExitCodesText);
    // Words the parser does not take are named here, with the nearest
    // option.
    sub->allow_extras();
  }
  app.require_subcommand(1);
  app.allow_extras();
  CheckFlagsAreInTheTable(app);
}

CommandLine::~CommandLine() = default;

int CommandLine::CheckLeftovers() const {
  const CLI::App& app = *app_;
  if (app.get_subcommands().empty()) {
    const std::string word =
        app.remaining().empty() ? "" : app.remaining().front();
    return UsageFailure(IsOptionWord(word) ? word + ": unknown option"
                                           : "unknown command \"" + word + "\"",
                        "");
  }
  for (const Declared& command : commands_) {
    if (!command.app->parsed()) {
      continue;
    }
    const std::string word = FirstLeftover(app, *command.app);
    if (word.empty()) {
      continue;
    }
    const std::string name = command.app->get_name();
    if (IsOptionWord(word)) {
      const std::string option = word.substr(0, word.find('='));
      const std::string nearest = NearestOption(command.app, option);
      return UsageFailure(
          option + ": not an option of " + name +
              (nearest.empty() ? "" : "; did you mean " + nearest + "?"),
          name);
    }
    return UsageFailure(
        "\"" + word + "\": one word more than " + name + " takes", name);
  }
  return kExitDone;
}

int CommandLine::Run(int argc, char** argv, const std::string& named) {
  CLI::App& app = *app_;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    // The parser's own codes all mean bad usage; one line says why.
    if (error.get_exit_code() == 0) {
      return app.exit(error);
    }
    std::string what = error.what();
    // A mistyped command, or an option no command takes, is left over as a
    // stray argument, and the parser then only says that a command is
    // missing: name the word instead.
    if (app.get_subcommands().empty() && app.remaining_size() != 0) {
      const std::string word = app.remaining().front();
      what = word.rfind('-', 0) == 0 ? word + ": unknown option"
                                     : "unknown command \"" + word + "\"";
    }
    return UsageFailure(what, named);
  }
  if (const int code = CheckLeftovers(); code != kExitDone) {
    return code;
  }
  const std::string pluginPath =
      pluginPath_.empty() ? DefaultPluginPath() : pluginPath_;
  try {
    for (const Declared& command : commands_) {
      if (command.app->parsed()) {
        return command.run(pluginPath);
      }
    }
  } catch (const std::exception& error) {
    ReportFailure("internal error", error.what());
    return kExitPluginFault;
  }
  return kExitUsage;
}

}  // namespace devhost
