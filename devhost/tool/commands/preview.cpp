// devhost preview IN OUT: a picture to judge the effect by, the composite
// with the preview's preset.
#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {
namespace {

// One run's arguments: the option parser writes them through pointers to these fields, and
// RunPreview reads them afterwards.
struct PreviewState {
  EffectCommandArgs args;
  std::string input;
  std::string output;
};

int RunPreview(PreviewState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  // The last argument is false here, in SettingsText and in AddEffectOptions, where render passes
  // true in the same places; change the three together.
  if (!TakeSettingsFiles(&state.args, nullptr, false)) {
    return kExitUsage;
  }
  // A preview is for looking: a settings file's keep-size is left aside.
  state.args.options.keepSize = false;
  const std::string& input = state.input;
  return RunOneLayer(
      state.args, input, state.output,
      [&input](EffectSession& session, const Image& layer,
               const EffectSettings& settings, Produced* out) {
        CompositeParts parts;
        const int code = RenderPreview(session, layer, settings, input, &parts);
        // Only the composite is moved out of parts, so the offsets read for the notes below still
        // hold.
        out->image = std::move(parts.composite);
        out->notes = NotesFor(parts.layerX, parts.layerY,
                              SettingsText(session.Declared(), settings, false),
                              session.PluginVersion());
        // The code is handed back unexamined: out has been filled in even when RenderPreview
        // failed.
        return code;
      });
}

RunCommandFn DeclarePreview(CLI::App* app,
                            const std::vector<ParamRecord>* declared) {
  // On the heap because the parser is given pointers into it that are used after this function
  // returns.
  auto state = std::make_shared<PreviewState>();
  AddInAndOut(app, &state->input, &state->output, "the preview");
  AddEffectOptions(app, &state->args, false, declared);
  return RunsOn(state, RunPreview);
}

}  // namespace

// A const at namespace scope is local to its file by default; this declaration gives it external
// linkage.
extern const Command kPreviewCommand;
const Command kPreviewCommand{
    "preview",
    "a picture to judge the effect by: the layer over mid grey, the shadow "
    "side in black and the highlight side in white over it",
    kPlacementText, DeclarePreview,
    "devhost preview layer.png preview.png --blur 3\n"
    "devhost preview layer.png raised.png --direction up --depth 10"};

}  // namespace devhost
