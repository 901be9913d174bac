#include "devhost/tool/cli/app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "devhost/tool/cli/help_format.h"
#include "devhost/tool/cli/nearest_name.h"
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

constexpr char kFirstSteps[] =
    "Examples:\n"
    "  devhost demo\n"
    "  devhost composite out/demo-layer.png out/bevel.png --direction up\n"
    "  devhost sheet out/demo-layer.png out/angles.png --vary angle\n"
    "devhost COMMAND --help shows each command's options and examples.";

// Below a command's options: its examples, its note, and where the exit
// codes are told (once, in devhost --help).
std::string CommandFooter(const Command& command) {
  std::string footer;
  if (command.examples != nullptr) {
    footer += "Examples:\n";
    std::string_view examples = command.examples;
    while (!examples.empty()) {
      const size_t end = std::min(examples.find('\n'), examples.size());
      footer += "  " + std::string(examples.substr(0, end)) + "\n";
      examples.remove_prefix(std::min(end + 1, examples.size()));
    }
    footer += "\n";
  }
  if (command.note != nullptr) {
    footer += std::string(command.note) + "\n\n";
  }
  return footer + "The exit codes: see devhost --help.";
}

// The names of the commands, for the nearest to a mistyped one.
std::vector<std::string> CommandNames(
    const std::vector<const Command*>& table) {
  std::vector<std::string> names;
  for (const Command* command : table) {
    names.push_back(command->name);
  }
  return names;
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

std::string UnknownCommand(const std::string& word,
                           const std::vector<const Command*>& table) {
  const std::vector<std::string> names = CommandNames(table);
  const std::string nearest = NearestName(word, names);
  if (!nearest.empty()) {
    return "unknown command \"" + word + "\"; did you mean " + nearest + "?";
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return "unknown command \"" + word + "\"; the commands are " + list;
}

CommandLine::CommandLine(const std::vector<const Command*>& table,
                         const std::vector<ParamRecord>* declared)
    : table_(table),
      app_(std::make_unique<CLI::App>(
          "devhost: a stand-in host that loads the effect as the host does "
          "and runs it.")) {
  CLI::App& app = *app_;
  app.name("devhost");
  // Commands take the formatter when they are made.
  app.formatter(std::make_shared<TeachingFormatter>());
  // Options are "--name" on every system: on Windows CLI11 would also take
  // "/name", and so an absolute path with forward slashes, as an option.
  // Commands take this setting when they are made.
  app.allow_windows_style_options(false);
  app.footer(std::string(kFirstSteps) + "\n\n" + kExitCodesText);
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
    sub->group("Commands");
    commands_.push_back({sub, command->declare(sub, declared)});
    sub->footer(CommandFooter(*command));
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
                                           : UnknownCommand(word, table_),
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
      // The composite's two sides have colours of their own.
      if (option == "--color" &&
          command.app->get_option_no_throw("--highlight-color") != nullptr) {
        return UsageFailure("--color: not an option of " + name +
                                "; the two sides have colours of their own: "
                                "--highlight-color and --shadow-color",
                            name);
      }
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
                                     : UnknownCommand(word, table_);
    } else if (app.get_subcommands().empty() &&
               dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
      // Nothing but options, or nothing at all: say what the commands are.
      what = "no command given; the commands are";
      const char* separator = " ";
      for (const Declared& command : commands_) {
        what += separator + command.app->get_name();
        separator = ", ";
      }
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
