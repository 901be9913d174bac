// devhost: loads the effect as the host does and runs its commands.
//   devhost about                   the about text
//   devhost info                    the parameters as the plug-in declared
//   devhost render IN OUT [opts]    one layer through the plug-in
//   devhost preview IN OUT [opts]   the layer with both sides of the relief
//   devhost composite IN OUT [opts] the finished bevel over a background
//   devhost sheet IN OUT --vary NAME=V1,V2,... [opts]
//   devhost batch IN... --out-dir DIR [opts]
//   devhost demo [DIR]              the built-in layer, its bevel, preview
//   devhost --version
// The commands are the rows of the command table (commands/command_table.h, of
// rows as cli/command.h has them); the PNG commands are built with
// DEVHOST_PNG_COMMANDS. Exit codes: see kExitCodesText.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "devhost/tool/cli/app.h"
#include "devhost/tool/cli/first_look.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/usage_errors.h"
#include "devhost/tool/commands/command_table.h"
#include "devhost/tool/commands/version.h"
#include "devhost/tool/io/interrupted_writes.h"
#include "devhost/tool/io/standard_streams.h"
#include "devhost/tool/platform/heap.h"
#include "devhost/tool/platform/platform.h"
#include "devhost/tool/report/exit_codes.h"

namespace {

int RunCommandLine(int argc, char** argv) {
  const devhost::FirstLook look =
      devhost::LookAt(argc, argv, devhost::CommandTable());
  if (!look.twice.empty()) {
    return devhost::UsageFailure(
        look.twice + ": given twice; give each option once", look.command);
  }
  // devhost frobnicate --help is a mistake, not a call for the general help.
  if (!look.unknown.empty()) {
    return devhost::UsageFailure(
        devhost::UnknownCommand(look.unknown, devhost::CommandTable()), "");
  }
  const std::string pluginPath =
      look.pluginPath.empty() ? devhost::DefaultPluginPath() : look.pluginPath;
  if (look.version) {
    return devhost::RunVersion(pluginPath);
  }
  // The declared parameters are loaded only for the help texts.
  std::unique_ptr<devhost::DeclaredForHelp> forHelp;
  if (look.help) {
    forHelp = std::make_unique<devhost::DeclaredForHelp>(pluginPath);
  }
  devhost::CommandLine line(devhost::CommandTable(),
                            forHelp ? forHelp->Declared() : nullptr);
  return line.Run(argc, argv, look.command);
}

}  // namespace

int main(int argc, char** argv) {
  devhost::PrepareHeap();
  devhost::IgnoreBrokenPipes();
  devhost::RemoveTemporariesOnInterrupt();
  try {
    return devhost::FinishStandardOutput(RunCommandLine(argc, argv));
  } catch (const std::bad_alloc&) {
    // Too little memory to set up the command line itself, before any file
    // is opened: one line, made without allocating.
    std::fputs("devhost: not enough memory to start\n", stderr);
    return int{devhost::kExitUsage};
  }
}
