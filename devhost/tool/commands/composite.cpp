// devhost composite IN OUT: the finished bevel in one step, or with
// --side-by-side the layer, each side and the composite in one row.
#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {
namespace {

// Filled while the command line is parsed and read when the command runs; RunComposite sets the
// plug-in's path in args.
struct CompositeState {
  EffectCommandArgs args;
  CompositeOptionText composite;
  std::string input;
  std::string output;
};

// Parses the composite's own options first, so that a bad one ends the command before RunOneLayer
// is called, then hands over a callback that makes the picture and its notes.
int RunComposite(CompositeState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  CompositeSettings composite;
  std::string why;
  if (!ParseCompositeOptions(state.composite, &composite, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  const bool sideBySide = state.composite.sideBySide;
  const std::string& input = state.input;
  return RunOneLayer(
      state.args, input, state.output,
      [&](EffectSession& session, const Image& layer,
          const EffectSettings& settings, Produced* out) -> int {
        CompositeParts parts;
        const int code =
            RenderComposite(session, layer, settings, composite, input, &parts);
        if (code != kExitDone) {
          return code;
        }
        // The composite is moved out just when it is the whole output. Side by side it must stay
        // in parts, since the Tiles note below still reads its size.
        out->image = sideBySide ? SideBySide(layer, parts, composite)
                                : std::move(parts.composite);
        out->notes =
            NotesFor(parts.layerX, parts.layerY,
                     SettingsText(session.Declared(), settings, false) + " " +
                         CompositeText(composite));
        if (sideBySide) {
          out->notes.texts.emplace_back(
              "Tiles", "layer | highlight | shadow | composite, each " +
                           SizeText(parts.composite) + ", " +
                           std::to_string(kTileGap) + " pixels apart");
        }
        return kExitDone;
      });
}

RunCommandFn DeclareComposite(CLI::App* app,
                              const std::vector<ParamRecord>* declared) {
  // The options write through these pointers after this function has returned; the closure from
  // RunsOn shares the state and keeps it alive until the run.
  auto state = std::make_shared<CompositeState>();
  AddInAndOut(app, &state->input, &state->output, "the composite");
  AddEffectOptions(app, &state->args, false, declared);
  AddCompositeOptions(app, &state->composite);
  AddFlag(app, "--side-by-side", &state->composite.sideBySide);
  return RunsOn(state, RunComposite);
}

}  // namespace

// A const at namespace scope is private to its file unless declared extern first; without this
// line the command table would not link.
extern const Command kCompositeCommand;
const Command kCompositeCommand{
    "composite",
    "the finished bevel in one step: the highlight and the shadow rendered, "
    "laid over the layer where the relief lands, over a background",
    kPlacementText, DeclareComposite};

}  // namespace devhost
