// devhost demo [DIR]: the built-in layer and what the effect makes of it
// with the defaults: DIR/demo-layer.png, DIR/demo.png (the composite) and
// DIR/demo-preview.png.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/pending_file.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/composite_options.h"

namespace devhost {
namespace {

// One of the demo's files: its name in the folder, its picture and notes,
// and what the line that reports it says.
struct DemoFile {
  const char* name;
  // Borrowed: the picture must outlive the list. WriteDemoFiles also compares this address to tell
  // the layer from the rendered pictures.
  const Image* image;
  PngNotes notes;
  const char* what;
};

// The three pictures, made in one session. kExitDone or an exit code after
// its report.
int MakeDemoPictures(const std::string& pluginPath, const Image& layer,
                     CompositeParts* composite, CompositeParts* preview,
                     std::string* settingsText) {
  EffectCommandArgs args;
  args.pluginPath = pluginPath;
  EffectSession session(pluginPath);
  EffectSettings settings;
  // With empty parsed options nothing overrides the plug-in's defaults, which are what the demo is
  // meant to show.
  int code = OpenEffect(args, ParsedEffectOptions{}, &session, &settings);
  if (code == kExitDone) {
    code = RenderComposite(session, layer, settings, CompositeSettings{},
                           "demo layer", composite);
  }
  // A failed composite skips the preview, but control still reaches CloseSession, which gets the
  // code so far and returns the final one.
  if (code == kExitDone) {
    code = RenderPreview(session, layer, settings, "demo layer", preview);
    *settingsText = SettingsText(session.Declared(), settings, false);
  }
  return CloseSession(&session, code);
}

// Every file is written under a temporary name before any is put in place.
int WriteDemoFiles(const std::string& dir, const std::vector<DemoFile>& files,
                   const Image& layer) {
  PendingFileSet pending;
  std::string why;
  for (const DemoFile& file : files) {
    const std::string path = (std::filesystem::path(dir) / file.name).string();
    // An empty result means that encoding failed, with the reason in why. Leaving here, on any of
    // the files, means CommitAll is not reached and none is put in place.
    const std::vector<unsigned char> bytes =
        EncodeForWriting(*file.image, file.notes, &why);
    if (bytes.empty() || !pending.Prepare(path, bytes, &why)) {
      ReportFailure(path, why);
      return kExitUsage;
    }
  }
  std::string failedPath;
  // The callback prints a line for a file as it is committed. Its index i fits files because the
  // loop above prepared them in the same order.
  const bool committed = pending.CommitAll(
      [&](size_t i, const std::string& path) {
        const DemoFile& file = files[i];
        // The layer is an input, not a rendering, so its line gives just the path and the size;
        // the other two get the usual text made from their notes.
        const std::string line =
            file.image == &layer
                ? "wrote " + path + " (" + SizeText(layer) + ")"
                : WroteText(path, *file.image, file.notes);
        std::printf("%s, %s\n", line.c_str(), file.what);
      },
      &failedPath, &why);
  if (!committed) {
    ReportFailure(failedPath, why);
    return kExitUsage;
  }
  return kExitDone;
}

int RunDemo(std::string& dir, const std::string& pluginPath) {
  // The pictures are made before the folder, so a plug-in that fails to open or render leaves no
  // new folder behind.
  const Image layer = MakeDemoLayer();
  CompositeParts composite;
  CompositeParts preview;
  std::string settingsText;
  if (const int code = MakeDemoPictures(pluginPath, layer, &composite, &preview,
                                        &settingsText);
      code != kExitDone) {
    return code;
  }
  if (!MakeOutputFolder(dir)) {
    return kExitUsage;
  }
  // Built by hand instead of through NotesFor, since no effect settings went into this picture.
  PngNotes layerNotes;
  layerNotes.hasLayerOffset = true;  // the layer itself, at 0,0
  layerNotes.texts.emplace_back("Software", "devhost");
  layerNotes.texts.emplace_back("Comment", "devhost's built-in demo layer");
  // The entries point at the local pictures above, which live until WriteDemoFiles returns. The
  // composite's notes add the composite settings to the effect's; the preview's have the effect's
  // alone.
  const std::vector<DemoFile> files = {
      {"demo-layer.png", &layer, layerNotes, "the built-in layer"},
      {"demo.png", &composite.composite,
       NotesFor(composite.layerX, composite.layerY,
                settingsText + " " + CompositeText(CompositeSettings{})),
       "the finished bevel with the defaults"},
      {"demo-preview.png", &preview.composite,
       NotesFor(preview.layerX, preview.layerY, settingsText), "its preview"},
  };
  return WriteDemoFiles(dir, files, layer);
}

RunCommandFn DeclareDemo(CLI::App* app, const std::vector<ParamRecord>*) {
  // Holds the default folder, which stays in force when DIR is not given. It is shared because
  // parsing writes to it after this function has returned.
  auto dir = std::make_shared<std::string>("out");
  app->add_option("DIR", *dir, "the folder to write to (default out)")
      ->type_name("");
  return RunsOn(dir, RunDemo);
}

}  // namespace

// Gives the constant below external linkage, which its row in the command table relies on.
extern const Command kDemoCommand;
const Command kDemoCommand{
    "demo",
    "a built-in layer and what the effect makes of it with the defaults: "
    "DIR/demo-layer.png, DIR/demo.png (the finished bevel, as composite "
    "makes it) and DIR/demo-preview.png",
    nullptr, DeclareDemo,
    "devhost demo\n"
    "devhost demo /tmp/pictures"};

}  // namespace devhost
