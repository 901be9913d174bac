// devhost: loads the effect as the host does and runs its commands.
//   devhost about   global setup, the about text, global setdown
//   devhost info    the parameters as the plug-in declared them
// Exit codes: 0 done, 2 bad usage, 3 the plug-in failed or misbehaved.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/core/param_text.h"
#include "devhost/tool/plugin_library.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitPluginFault = 3;

enum class Command { kAbout, kInfo };

void Fail(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "devhost: %s: %s\n", path.c_str(), what.c_str());
}

std::string CommandFailure(const char* command, HostError error,
                           const std::string& message) {
  std::string text =
      std::string(command) + " failed with code " + std::to_string(error);
  if (!message.empty()) {
    text += ": " + message;
  }
  return text;
}

// The host shows carriage returns as line breaks; so does a terminal.
std::string ForTerminal(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// Runs the command's part of the sequence; false after reporting a failure.
bool RunCommand(devhost::Session& session, Command command,
                const std::string& path) {
  HostError error = session.GlobalSetup();
  if (error != kHostOk) {
    Fail(path, CommandFailure("global setup", error, session.Message()));
    return false;
  }
  bool ok = true;
  if (command == Command::kAbout) {
    std::string text;
    error = session.About(&text);
    if (error != kHostOk) {
      Fail(path, CommandFailure("about", error, session.Message()));
      ok = false;
    } else {
      std::printf("%s\n", ForTerminal(text).c_str());
    }
  } else {
    error = session.ParamsSetup();
    if (error != kHostOk) {
      Fail(path, CommandFailure("parameter setup", error, session.Message()));
      ok = false;
    } else {
      // Shown before setdown: a popup's choice names live in the string
      // table, which setdown releases.
      const std::vector<ParamRecord>& declared = session.DeclaredParams();
      std::printf("parameter 0: the input layer (the host's)\n");
      for (size_t i = 0; i < declared.size(); ++i) {
        std::printf("parameter %zu: %s\n", i + 1,
                    devhost::DescribeParam(declared[i]).c_str());
      }
    }
  }
  error = session.GlobalSetdown();
  if (error != kHostOk) {
    Fail(path, CommandFailure("global setdown", error, session.Message()));
    ok = false;
  }
  return ok;
}

// What the plug-in left behind or did wrong, once its session is over.
bool CheckAccounts(const std::string& path) {
  bool clean = true;
  for (const std::string& line : devhost::TakeMisuseReports()) {
    Fail(path, "misuse: " + line);
    clean = false;
  }
  if (const int64_t handles = devhost::AliveHandleCount(); handles != 0) {
    Fail(path, std::to_string(handles) + " handle(s) left alive");
    clean = false;
  }
  if (const int64_t tables = devhost::AliveStringTableCount(); tables != 0) {
    Fail(path, std::to_string(tables) + " string table(s) left alive");
    clean = false;
  }
  return clean;
}

int Run(Command command, const std::string& path) {
  std::string why;
  const devhost::PluginLibrary plugin = devhost::LoadPluginLibrary(path, &why);
  if (plugin.entry == nullptr) {
    Fail(path, why);
    return kExitPluginFault;
  }
  bool ok;
  {
    devhost::Session session(plugin.entry);
    ok = RunCommand(session, command, path);
  }
  ok = CheckAccounts(path) && ok;
  std::fflush(stdout);
  return ok ? 0 : kExitPluginFault;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"devhost: loads the effect as the host does and runs it."};
  app.name("devhost");
  // --plugin may also follow the subcommand (subcommands take this setting
  // when they are made).
  app.fallthrough();
  std::string pluginPath;
  app.add_option("--plugin", pluginPath,
                 "the plug-in library (default: VXE_Bevel_Emboss.so beside "
                 "devhost)");
  CLI::App* about = app.add_subcommand(
      "about", "global setup, the about text, global setdown");
  app.add_subcommand("info", "the parameters as the plug-in declares them");
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : kExitUsage;
  }
  if (pluginPath.empty()) {
    pluginPath = devhost::DefaultPluginPath();
  }
  try {
    return Run(about->parsed() ? Command::kAbout : Command::kInfo, pluginPath);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "devhost: %s\n", error.what());
    return 1;
  }
}
