// devhost: loads the effect as the host does and runs its commands.
//   devhost about                 the about text
//   devhost info                  the parameters as the plug-in declared them
//   devhost render IN OUT [opts]  one layer through the plug-in
//   devhost preview IN OUT [opts] the layer with both sides of the relief
//   devhost batch IN... --out-dir DIR [opts]
//   devhost demo [DIR]            the built-in layer and its preview
// The PNG commands are built with DEVHOST_PNG_COMMANDS. Exit codes: see
// kExitCodesText.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/core/param_text.h"
#include "devhost/tool/effect_host.h"
#include "devhost/tool/platform.h"

#if DEVHOST_PNG_COMMANDS
#include "devhost/tool/png_commands.h"
#endif

namespace {

using devhost::EffectHost;
using devhost::kExitDone;
using devhost::kExitUsage;

// The host shows carriage returns as line breaks; so does a terminal.
std::string ForTerminal(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

int RunAbout(const std::string& path) {
  EffectHost host(path);
  int code = host.Open();
  std::string text;
  if (code == kExitDone) {
    code = host.About(&text);
  }
  if (code == kExitDone) {
    std::printf("%s\n", ForTerminal(text).c_str());
  }
  const int closed = host.Close();
  return code != kExitDone ? code : closed;
}

int RunInfo(const std::string& path) {
  EffectHost host(path);
  int code = host.Open();
  std::string lines;
  if (code == kExitDone) {
    code = host.DeclareParams(false);
  }
  if (code == kExitDone) {
    // Made before setdown: a popup's choice names live in the string table,
    // which setdown releases.
    lines = "parameter 0: the input layer (the host's)\n";
    const std::vector<ParamRecord>& declared = host.Declared();
    for (size_t i = 0; i < declared.size(); ++i) {
      lines += "parameter " + std::to_string(i + 1) + ": " +
               devhost::DescribeParam(declared[i]) + "\n";
    }
  }
  std::fputs(lines.c_str(), stdout);
  const int closed = host.Close();
  return code != kExitDone ? code : closed;
}

#if DEVHOST_PNG_COMMANDS

// The effect options, named after the declared parameters; with
// `colourAndSide` false (the preview) --color and --show are not offered.
void AddEffectOptions(CLI::App* command, devhost::EffectCommandArgs* args,
                      bool colourAndSide) {
  using devhost::kEffectOptions;
  for (size_t i = 0; i < devhost::kEffectOptionCount; ++i) {
    if (!colourAndSide &&
        (i == devhost::kOptionColor || i == devhost::kOptionShow)) {
      continue;
    }
    command
        ->add_option(std::string("--") + kEffectOptions[i].name,
                     args->options.values[i], kEffectOptions[i].help)
        ->type_name(kEffectOptions[i].valueName);
  }
  CLI::Option* both =
      command
          ->add_option("--downsample", args->options.downsample,
                       "render at N/D of full resolution in both directions "
                       "(0 < N <= D)")
          ->type_name("N/D");
  CLI::Option* across =
      command
          ->add_option("--downsample-x", args->options.downsampleX,
                       "the resolution across, with --downsample-y")
          ->type_name("N/D");
  CLI::Option* down =
      command
          ->add_option("--downsample-y", args->options.downsampleY,
                       "the resolution down, with --downsample-x")
          ->type_name("N/D");
  across->needs(down)->excludes(both);
  down->needs(across)->excludes(both);
  command
      ->add_option("--refuse-handles-over", args->refuseHandlesOver,
                   "refuse any memory handle of more than BYTES, as a host "
                   "short of memory would")
      ->type_name("BYTES")
      ->check(CLI::Range(uint32_t{1}, UINT32_MAX));
}

#endif

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "devhost: a stand-in host that loads the effect as the host does and "
      "runs it."};
  app.name("devhost");
  // Options are "--name" on every system: on Windows CLI11 would also take
  // "/name", and so an absolute path with forward slashes, as an option.
  // Commands take this setting when they are made.
  app.allow_windows_style_options(false);
  app.footer(devhost::kExitCodesText);
  // --plugin may also follow the command (commands take this setting when
  // they are made).
  app.fallthrough();
  std::string pluginPath;
  app.add_option("--plugin", pluginPath,
                 std::string("the plug-in library (default: ") +
                     devhost::kPluginFileName + " beside devhost)")
      ->type_name("PATH");
  CLI::App* about = app.add_subcommand(
      "about", "global setup, the about text, global setdown");
  CLI::App* info =
      app.add_subcommand("info", "the parameters as the plug-in declares them");
  app.require_subcommand(1);

#if DEVHOST_PNG_COMMANDS
  devhost::EffectCommandArgs args;
  std::string input;
  std::string output;
  CLI::App* render = app.add_subcommand(
      "render",
      "render IN.png through the plug-in into OUT.png (RGBA, straight alpha), "
      "at the size frame setup asks for");
  render->add_option("IN", input, "the layer, a PNG of any type")
      ->required()
      ->type_name("");
  render->add_option("OUT", output, "the output PNG")
      ->required()
      ->type_name("");
  AddEffectOptions(render, &args, true);

  CLI::App* preview = app.add_subcommand(
      "preview",
      "a picture to judge the effect by: the layer over mid grey, the shadow "
      "side in black and the highlight side in white over it");
  preview->add_option("IN", input, "the layer, a PNG of any type")
      ->required()
      ->type_name("");
  preview->add_option("OUT", output, "the preview PNG")
      ->required()
      ->type_name("");
  AddEffectOptions(preview, &args, false);

  std::vector<std::string> inputs;
  std::string outDir;
  CLI::App* batch = app.add_subcommand(
      "batch",
      "render PNG files, and the PNG files in folders, into --out-dir under "
      "their own names");
  batch->add_option("IN", inputs, "input files and folders")
      ->required()
      ->type_name("");
  batch->add_option("--out-dir", outDir, "the folder the outputs go to")
      ->required()
      ->type_name("DIR");
  AddEffectOptions(batch, &args, true);

  std::string demoDir = "out";
  CLI::App* demo = app.add_subcommand(
      "demo",
      "render a built-in layer with the defaults: DIR/demo.png and "
      "DIR/demo-preview.png");
  demo->add_option("DIR", demoDir, "the folder to write to (default out)")
      ->type_name("");

  for (CLI::App* command : {render, preview, batch, demo}) {
    command->footer(devhost::kExitCodesText);
  }
#endif
  for (CLI::App* command : {about, info}) {
    command->footer(devhost::kExitCodesText);
  }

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
      what = std::string(word.rfind('-', 0) == 0 ? "unknown option"
                                                 : "unknown command") +
             " \"" + word + "\"";
    }
    devhost::ReportFailure("usage", what + " (see devhost --help)");
    return kExitUsage;
  }
  if (pluginPath.empty()) {
    pluginPath = devhost::DefaultPluginPath();
  }
  try {
    if (about->parsed()) {
      return RunAbout(pluginPath);
    }
    if (info->parsed()) {
      return RunInfo(pluginPath);
    }
#if DEVHOST_PNG_COMMANDS
    args.pluginPath = pluginPath;
    if (render->parsed()) {
      return devhost::RunRenderCommand(args, input, output);
    }
    if (preview->parsed()) {
      return devhost::RunPreviewCommand(args, input, output);
    }
    if (batch->parsed()) {
      return devhost::RunBatchCommand(args, inputs, outDir);
    }
    if (demo->parsed()) {
      return devhost::RunDemoCommand(args, demoDir);
    }
#endif
  } catch (const std::exception& error) {
    devhost::ReportFailure("internal error", error.what());
    return devhost::kExitPluginFault;
  }
  return kExitUsage;
}
