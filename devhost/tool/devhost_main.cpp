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
// The PNG commands are built with DEVHOST_PNG_COMMANDS. Exit codes: see
// kExitCodesText.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/core/param_text.h"
#include "devhost/tool/effect_host.h"
#include "devhost/tool/param_options.h"
#include "devhost/tool/platform.h"
#if DEVHOST_PNG_COMMANDS
#include "devhost/tool/composite.h"
#endif

#if DEVHOST_PNG_COMMANDS
#include "devhost/tool/png_commands.h"
#endif
#if DEVHOST_SERVE
#include "devhost/tool/serve/declarations_json.h"
#include "devhost/tool/serve/page_server.h"
#include "devhost/tool/serve/serve_command.h"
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

int RunInfo(const std::string& path, [[maybe_unused]] bool json) {
  EffectHost host(path);
  int code = host.Open();
  std::string lines;
  if (code == kExitDone) {
    code = host.DeclareParams(false);
  }
  if (code == kExitDone) {
    // Made before setdown: a popup's choice names live in the string table,
    // which setdown releases.
#if DEVHOST_SERVE
    if (json) {
      lines = devhost::DeclarationsJson(host.Declared());
    } else
#endif
      lines = "parameter 0: the input layer (the host's)\n";
    const std::vector<ParamRecord>& declared = host.Declared();
    for (size_t i = 0; !json && i < declared.size(); ++i) {
      lines += "parameter " + std::to_string(i + 1) + ": " +
               devhost::DescribeParam(declared[i]) + "\n";
    }
  }
  std::fputs(lines.c_str(), stdout);
  const int closed = host.Close();
  return code != kExitDone ? code : closed;
}

constexpr char kDevhostVersion[] = "1.1";

// A 4K render allocates and frees buffers of tens of megabytes. The C
// library would map each one afresh and unmap it when freed, and the kernel
// would fault in and zero every 4 KiB page again: a third of the time of
// `devhost render` (bench/png_bench.cpp). So the buffers come from one heap
// that keeps what is freed, shared by every thread, whose first 512 MiB
// (address space only, until used) the kernel may back with 2 MiB pages.
// Not under the sanitizers, which bring their own allocator, nor in a
// 32-bit process, whose address space is too small to set half a GiB
// aside.
void PrepareHeap() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__) && UINTPTR_MAX > 0xFFFFFFFFu
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
  mallopt(M_ARENA_MAX, 1);
  constexpr size_t kHeap = size_t{512} << 20;
  void* start = sbrk(0);
  void* block = std::malloc(kHeap);
  std::free(block);
  void* end = sbrk(0);
  // Huge pages are an offer the kernel may refuse; nothing depends on it.
  constexpr uintptr_t kPage = uintptr_t{2} << 20;
  const uintptr_t from =
      (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end);
  if (block != nullptr && to > from) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
}

int RunVersion(const std::string& path) {
  std::printf("devhost %s\n", kDevhostVersion);
  EffectHost host(path);
  int code = host.Open();
  if (code == kExitDone) {
    const uint32_t version = host.PluginVersion();
    std::printf(
        "plug-in %s: version %u (0x%08X), as its global setup gives it\n",
        path.c_str(), version, version);
  }
  const int closed = host.Close();
  return code != kExitDone ? code : closed;
}

// The declared parameters, for the help text: loaded only when help is
// asked for, and quietly left out when the plug-in cannot be loaded (the
// help then points to devhost info).
struct DeclaredForHelp {
  std::unique_ptr<EffectHost> host;
  [[maybe_unused]] const std::vector<ParamRecord>* declared = nullptr;

  explicit DeclaredForHelp(const std::string& path) {
    std::vector<std::string> quiet;
    devhost::ReportCapture capture(&quiet);
    host = std::make_unique<EffectHost>(path);
    if (host->Open() == kExitDone && host->DeclareParams(true) == kExitDone) {
      declared = &host->Declared();
    }
  }
  ~DeclaredForHelp() {
    std::vector<std::string> quiet;
    devhost::ReportCapture capture(&quiet);
    host->Close();
  }
};

// The number of single-character edits between two words.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The option of `command` nearest to `word` ("--colour" to "--color"), or
// "" when none is near.
std::string NearestOption(const CLI::App* command, const std::string& word) {
  std::string best;
  size_t bestDistance = 0;
  for (const CLI::App* app : {command, command->get_parent()}) {
    if (app == nullptr) {
      continue;
    }
    for (const CLI::Option* option : app->get_options()) {
      for (const std::string& name : option->get_lnames()) {
        const std::string candidate = "--" + name;
        const size_t distance = EditDistance(word, candidate);
        if (best.empty() || distance < bestDistance) {
          best = candidate;
          bestDistance = distance;
        }
      }
    }
  }
  return bestDistance <= std::max<size_t>(2, word.size() / 3) ? best : "";
}

std::string HelpPointer(const std::string& command) {
  return " (see devhost " + (command.empty() ? "" : command + " ") + "--help)";
}

int UsageFailure(const std::string& what, const std::string& command) {
  devhost::ReportFailure("", what + HelpPointer(command));
  return kExitUsage;
}

// Options that take no value, and so may be given once without a value.
bool IsFlag(const std::string& name) {
  return name == "--help" || name == "--version" || name == "--recursive" ||
         name == "--side-by-side" || name == "--json";
}

const std::set<std::string> kCommands = {"about",     "info",  "render",
                                         "preview",   "batch", "demo",
                                         "composite", "sheet", "serve"};

// What a first look at the words finds before the parser runs: the command,
// whether help is asked for, and an option given twice.
struct FirstLook {
  std::string command;
  bool help = false;
  bool version = false;
  std::string twice;  // an option given more than once
  std::string pluginPath;
};

FirstLook LookAt(int argc, char** argv) {
  FirstLook look;
  std::set<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      break;
    }
    if (word == "-h" || word == "--help") {
      look.help = true;
    }
    if (word == "--version" && look.command.empty()) {
      look.version = true;
    }
    if (word.rfind("--", 0) == 0) {
      const std::string name = word.substr(0, word.find('='));
      if (!seen.insert(name).second && look.twice.empty()) {
        look.twice = name;
      }
      if (name == "--plugin") {
        if (word.size() > name.size()) {
          look.pluginPath = word.substr(name.size() + 1);
        } else if (i + 1 < argc) {
          look.pluginPath = argv[i + 1];
        }
      }
      // The value of an option that takes one is not a command.
      if (!IsFlag(name) && word.find('=') == std::string::npos) {
        ++i;
      }
      continue;
    }
    if (look.command.empty() && kCommands.count(word) != 0) {
      look.command = word;
    }
  }
  return look;
}

#if DEVHOST_PNG_COMMANDS

constexpr char kDownsampleHelp[] =
    "the layer is taken as already reduced to N/D of full resolution, as a "
    "host does for a draft render: Blur and Depth are scaled by N/D, and "
    "the output is the layer's own size plus that growth (0 < N <= D); to "
    "render a full-size file reduced, use --scale N/D";

// The effect options, named after the declared parameters; with
// `colourAndSide` false (the preview, the composite) --color and --show are
// not offered.
void AddEffectOptions(CLI::App* command, devhost::EffectCommandArgs* args,
                      bool colourAndSide,
                      const std::vector<ParamRecord>* declared) {
  using devhost::kEffectOptions;
  for (size_t i = 0; i < devhost::kEffectOptionCount; ++i) {
    if (!colourAndSide &&
        (i == devhost::kOptionColor || i == devhost::kOptionShow)) {
      continue;
    }
    command
        ->add_option(std::string("--") + kEffectOptions[i].name,
                     args->options.values[i], devhost::OptionHelp(i, declared))
        ->type_name(kEffectOptions[i].valueName);
  }
  CLI::Option* both = command
                          ->add_option("--downsample", args->options.downsample,
                                       kDownsampleHelp)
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
      ->add_option("--scale", args->options.scale,
                   "reduce the layer to N/D of its size first (each pixel "
                   "the average of those it covers) and render it as a "
                   "draft at N/D: the output is about N/D of the full one")
      ->type_name("N/D");
  command
      ->add_option("--refuse-handles-over", args->refuseHandlesOver,
                   "refuse any memory handle of more than BYTES, as a host "
                   "short of memory would")
      ->type_name("BYTES")
      ->check(CLI::Range(uint32_t{1}, UINT32_MAX));
}

void AddCompositeOptions(CLI::App* command,
                         devhost::CompositeOptionText* composite) {
  command
      ->add_option("--highlight-color", composite->highlightColor,
                   "the highlight's colour (as --color); default white")
      ->type_name("COLOR");
  command
      ->add_option("--shadow-color", composite->shadowColor,
                   "the shadow's colour; default black")
      ->type_name("COLOR");
  command
      ->add_option("--highlight-mode", composite->highlightMode,
                   "how the highlight is laid over: normal, screen or "
                   "multiply; default screen (it can only lighten)")
      ->type_name("MODE");
  command
      ->add_option("--shadow-mode", composite->shadowMode,
                   "how the shadow is laid over: normal, screen or "
                   "multiply; default multiply (it can only darken)")
      ->type_name("MODE");
  command
      ->add_option("--highlight-opacity", composite->highlightOpacity,
                   "the highlight's opacity in percent, 0 to 100; default 75")
      ->type_name("PERCENT");
  command
      ->add_option("--shadow-opacity", composite->shadowOpacity,
                   "the shadow's opacity in percent, 0 to 100; default 75")
      ->type_name("PERCENT");
  command
      ->add_option("--background", composite->background,
                   "behind the layer: checker (grey and white squares, so "
                   "that transparency shows), none (left transparent) or a "
                   "colour; default checker")
      ->type_name("COLOR|checker|none");
}

constexpr char kPlacementText[] =
    "The output is larger than the layer: the relief reaches past the "
    "layer's edges, so frame setup asks for 2 x Blur + 2 more pixels across "
    "and down (Blur scaled by the downsample), and the layer lies Blur + 1 "
    "pixels in from the left and the top. Each PNG devhost writes says so: "
    "its oFFs chunk holds the output's position against the layer (the "
    "negated offset), its tEXt chunk \"Settings\" the settings, and the "
    "wrote line the size and the layer's place.";

#endif

}  // namespace

int main(int argc, char** argv) {
  PrepareHeap();
  const FirstLook look = LookAt(argc, argv);
  if (!look.twice.empty()) {
    return UsageFailure(look.twice + ": given twice; give each option once",
                        look.command);
  }
  std::string pluginPath;
  if (look.version) {
    return RunVersion(look.pluginPath.empty() ? devhost::DefaultPluginPath()
                                              : look.pluginPath);
  }
  std::unique_ptr<DeclaredForHelp> forHelp;
  if (look.help) {
    forHelp = std::make_unique<DeclaredForHelp>(
        look.pluginPath.empty() ? devhost::DefaultPluginPath()
                                : look.pluginPath);
  }
  [[maybe_unused]] const std::vector<ParamRecord>* declared =
      forHelp ? forHelp->declared : nullptr;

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
  app.add_option("--plugin", pluginPath,
                 std::string("the plug-in library (default: ") +
                     devhost::kPluginFileName + " beside devhost)")
      ->type_name("PATH");
  bool versionFlag = false;
  app.add_flag("--version", versionFlag, "devhost's version and the plug-in's");
  CLI::App* about = app.add_subcommand(
      "about", "global setup, the about text, global setdown");
  CLI::App* info =
      app.add_subcommand("info", "the parameters as the plug-in declares them");
  bool infoJson = false;
#if DEVHOST_SERVE
  info->add_flag("--json", infoJson,
                 "as JSON, in the options' own words: each parameter's "
                 "option, name, kind, default and range or choices, and the "
                 "composite's settings");
#endif
  app.require_subcommand(1);
  std::vector<CLI::App*> commands = {about, info};

#if DEVHOST_PNG_COMMANDS
  devhost::EffectCommandArgs args;
  devhost::CompositeOptionText composite;
  std::string input;
  std::string output;
  const auto inAndOut = [&](CLI::App* command, const char* what) {
    command
        ->add_option("IN", input,
                     "the layer, a PNG of any type (- for standard input)")
        ->required()
        ->type_name("");
    command
        ->add_option(
            "OUT", output,
            std::string(what) + ", a .png file (- for standard output)")
        ->required()
        ->type_name("");
  };
  CLI::App* render = app.add_subcommand(
      "render",
      "render IN.png through the plug-in into OUT.png (RGBA, straight alpha): "
      "one side of the relief, in one colour, its alpha the side's strength");
  inAndOut(render, "the render");
  AddEffectOptions(render, &args, true, declared);

  CLI::App* preview = app.add_subcommand(
      "preview",
      "a picture to judge the effect by: the layer over mid grey, the shadow "
      "side in black and the highlight side in white over it");
  inAndOut(preview, "the preview");
  AddEffectOptions(preview, &args, false, declared);

  CLI::App* compositeCommand = app.add_subcommand(
      "composite",
      "the finished bevel in one step: the highlight and the shadow "
      "rendered, laid over the layer where the relief lands, over a "
      "background");
  inAndOut(compositeCommand, "the composite");
  AddEffectOptions(compositeCommand, &args, false, declared);
  AddCompositeOptions(compositeCommand, &composite);
  compositeCommand->add_flag(
      "--side-by-side", composite.sideBySide,
      "one row instead: the layer, the highlight alone, the shadow alone (on "
      "mid grey) and the composite");

  std::string vary;
  CLI::App* sheet = app.add_subcommand(
      "sheet",
      "settings side by side: one composite per value of one option, in a "
      "grid; prints (and keeps in a tEXt chunk) which tile holds which");
  inAndOut(sheet, "the sheet");
  sheet
      ->add_option("--vary", vary,
                   "the option and its values, as blur=2,5,10 or "
                   "direction=up,down; angle alone gives eight angles, 45 "
                   "degrees apart")
      ->required()
      ->type_name("NAME=V1,V2,...");
  AddEffectOptions(sheet, &args, false, declared);
  AddCompositeOptions(sheet, &composite);

  devhost::BatchArgs batchArgs;
  CLI::App* batch = app.add_subcommand(
      "batch",
      "render PNG files, and the PNG files in folders, into --out-dir under "
      "their own names, on several cores");
  batch->add_option("IN", batchArgs.inputs, "input files and folders")
      ->required()
      ->type_name("");
  batch
      ->add_option("--out-dir", batchArgs.outDir,
                   "the folder the outputs go to")
      ->required()
      ->type_name("DIR");
  batch
      ->add_option("--jobs", batchArgs.jobs,
                   "files rendered at once, each in its own session; "
                   "default the number of cores; the bytes are the same "
                   "for any number")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  batch->add_flag("--recursive", batchArgs.recursive,
                  "also the PNG files in the folders' sub-folders, written "
                  "to the same sub-folders of --out-dir");
  AddEffectOptions(batch, &args, true, declared);

  std::string demoDir = "out";
  CLI::App* demo = app.add_subcommand(
      "demo",
      "a built-in layer and what the effect makes of it with the defaults: "
      "DIR/demo-layer.png, DIR/demo.png (the finished bevel, as composite "
      "makes it) and DIR/demo-preview.png");
  demo->add_option("DIR", demoDir, "the folder to write to (default out)")
      ->type_name("");
  commands.insert(commands.end(),
                  {render, preview, compositeCommand, sheet, batch, demo});
  for (CLI::App* command : {render, preview, compositeCommand, sheet, batch}) {
    command->footer(std::string(kPlacementText) + "\n\n" +
                    devhost::kExitCodesText);
  }
  demo->footer(devhost::kExitCodesText);
#endif
#if DEVHOST_SERVE
  devhost::ServeArgs serveArgs;
  serveArgs.port = devhost::kDefaultServePort;
  CLI::App* serve = app.add_subcommand(
      "serve",
      "the effect live in a browser: a page on 127.0.0.1 whose controls are "
      "the options, drawn by the plug-in as they move; Ctrl-C stops it");
  serve
      ->add_option("IN", serveArgs.input,
                   "the layer, a PNG file (default the demo layer; another "
                   "can be dropped on the page)")
      ->type_name("");
  serve
      ->add_option("--port", serveArgs.port,
                   "the port on 127.0.0.1; 0 takes a free one; default " +
                       std::to_string(devhost::kDefaultServePort))
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  serve->footer(devhost::kExitCodesText);
  commands.push_back(serve);
#endif
  for (CLI::App* command : {about, info}) {
    command->footer(devhost::kExitCodesText);
  }
  // Words the parser does not take are named here, with the nearest option.
  app.allow_extras();
  for (CLI::App* command : commands) {
    command->allow_extras();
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
      what = word.rfind('-', 0) == 0 ? word + ": unknown option"
                                     : "unknown command \"" + word + "\"";
    }
    return UsageFailure(what, look.command);
  }
  if (app.get_subcommands().empty()) {
    const std::string word =
        app.remaining().empty() ? "" : app.remaining().front();
    return UsageFailure(word.rfind('-', 0) == 0 && word != "-"
                            ? word + ": unknown option"
                            : "unknown command \"" + word + "\"",
                        "");
  }
  for (CLI::App* command : commands) {
    if (!command->parsed()) {
      continue;
    }
    std::vector<std::string> extras = command->remaining();
    if (extras.empty()) {
      extras = app.remaining();
    }
    if (extras.empty()) {
      continue;
    }
    const std::string word = extras.front();
    const std::string name = command->get_name();
    if (word.rfind("-", 0) == 0 && word != "-") {
      const std::string option = word.substr(0, word.find('='));
      const std::string nearest = NearestOption(command, option);
      return UsageFailure(
          option + ": not an option of " + name +
              (nearest.empty() ? "" : "; did you mean " + nearest + "?"),
          name);
    }
    return UsageFailure(
        "\"" + word + "\": one word more than " + name + " takes", name);
  }
  if (pluginPath.empty()) {
    pluginPath = devhost::DefaultPluginPath();
  }
  try {
    if (about->parsed()) {
      return RunAbout(pluginPath);
    }
    if (info->parsed()) {
      return RunInfo(pluginPath, infoJson);
    }
#if DEVHOST_PNG_COMMANDS
    args.pluginPath = pluginPath;
    if (render->parsed()) {
      return devhost::RunRenderCommand(args, input, output);
    }
    if (preview->parsed()) {
      return devhost::RunPreviewCommand(args, input, output);
    }
    if (compositeCommand->parsed()) {
      return devhost::RunCompositeCommand(args, composite, input, output);
    }
    if (sheet->parsed()) {
      return devhost::RunSheetCommand(args, composite, vary, input, output);
    }
    if (batch->parsed()) {
      return devhost::RunBatchCommand(args, batchArgs);
    }
    if (demo->parsed()) {
      return devhost::RunDemoCommand(args, demoDir);
    }
#endif
#if DEVHOST_SERVE
    if (serve->parsed()) {
      serveArgs.pluginPath = pluginPath;
      return devhost::RunServeCommand(serveArgs);
    }
#endif
  } catch (const std::exception& error) {
    devhost::ReportFailure("internal error", error.what());
    return devhost::kExitPluginFault;
  }
  return kExitUsage;
}
