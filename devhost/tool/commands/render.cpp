// devhost render IN OUT: one layer through the plug-in, one side of the
// relief in one colour, at the size frame setup asks for.
#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/default_notes.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {
namespace {

// Filled in by the option parser through the pointers DeclareRender hands out, then read by
// RunRender.
struct RenderState {
  EffectCommandArgs args;
  std::string input;
  std::string output;
};

int RunRender(RenderState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  // Runs before RunOneLayer, so that the options it is given already include what the settings
  // files supply.
  if (!TakeSettingsFiles(&state.args, nullptr, true)) {
    return kExitUsage;
  }
  const std::string& input = state.input;
  return RunOneLayer(
      state.args, input, state.output,
      [&input, &state](EffectSession& session, Image& layer,
                       const EffectSettings& settings, Produced* out) {
        RenderResult result;
        // The size is taken now because the layer is moved into the request below, and the cut to
        // the layer's size still needs it afterwards.
        const int32_t width = layer.width;
        const int32_t height = layer.height;
        const int code = session.Render(RequestFor(std::move(layer), settings),
                                        input, &result);
        out->image = std::move(result.output);
        // The notes first carry the frame's origin against the layer; the keep-size branch
        // replaces it.
        out->notes = NotesFor(result.frameOriginX, result.frameOriginY,
                              SettingsText(session.Declared(), settings, true),
                              session.PluginVersion());
        // Cut only after a successful render, since a failed one may have left no picture to cut.
        if (code == kExitDone && settings.keepSize) {
          out->image = CutToLayer(out->image, result.frameOriginX,
                                  result.frameOriginY, width, height);
          // The cut picture starts at the layer's own corner, so its offset becomes 0,0; keeping
          // the frame's origin would place it wrongly.
          out->notes.layerX = 0;
          out->notes.layerY = 0;
        }
        if (code == kExitDone) {
          // The last argument says whether a colour was set at all, which the settings alone
          // cannot tell once every option has a value.
          PrintNote(
              WhiteNote(session.Declared(), settings,
                        state.args.options.values[kOptionColor].has_value()));
        }
        return code;
      });
}

RunCommandFn DeclareRender(CLI::App* app,
                           const std::vector<ParamRecord>* declared) {
  // Shared ownership keeps the state alive past this function, as the parser writes into it later.
  auto state = std::make_shared<RenderState>();
  AddInAndOut(app, &state->input, &state->output, "the render");
  AddEffectOptions(app, &state->args, true, declared);
  // The flag shares its field with the settings files' keep-size, which render honours, while
  // preview and sheet clear it.
  AddFlag(app, "--keep-size", &state->args.options.keepSize);
  return RunsOn(state, RunRender);
}

}  // namespace

// Without this declaration the const below would have internal linkage, and no other file could
// refer to the command.
extern const Command kRenderCommand;
const Command kRenderCommand{
    "render",
    "render IN.png through the plug-in into OUT.png (RGBA, straight alpha): "
    "one side of the relief, in one colour, its alpha the side's strength",
    kPlacementText, DeclareRender,
    "devhost render layer.png highlight.png --show highlight --color '#ffe0a0' "
    "--angle 135\n"
    "devhost render layer.png shadow.png --show shadow --color navy --blur 8\n"
    "devhost render big.png draft.png --scale 25% --color gold"};

}  // namespace devhost
