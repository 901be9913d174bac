// devhost render IN OUT: one layer through the plug-in, one side of the
// relief in one colour, at the size frame setup asks for.
#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {
namespace {

struct RenderState {
  EffectCommandArgs args;
  std::string input;
  std::string output;
};

int RunRender(RenderState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  const std::string& input = state.input;
  return RunOneLayer(
      state.args, input, state.output,
      [&input](EffectSession& session, Image& layer,
               const EffectSettings& settings, Produced* out) {
        RenderResult result;
        // The layer arrives as a plain reference, not a const one, so that it can be moved into
        // the request instead of holding a large picture twice. It must not be read after this
        // line.
        const int code = session.Render(RequestFor(std::move(layer), settings),
                                        input, &result);
        // The code is not tested here: the image and the notes are taken from the result either
        // way, and the caller gets the code to judge by.
        out->image = std::move(result.output);
        out->notes = NotesFor(result.frameOriginX, result.frameOriginY,
                              SettingsText(session.Declared(), settings, true));
        return code;
      });
}

RunCommandFn DeclareRender(CLI::App* app,
                           const std::vector<ParamRecord>* declared) {
  auto state = std::make_shared<RenderState>();
  AddInAndOut(app, &state->input, &state->output, "the render");
  // True here and in SettingsText above, where composite, preview and sheet pass false: those set
  // the colour and the side themselves.
  AddEffectOptions(app, &state->args, true, declared);
  return RunsOn(state, RunRender);
}

}  // namespace

extern const Command kRenderCommand;
const Command kRenderCommand{
    "render",
    "render IN.png through the plug-in into OUT.png (RGBA, straight alpha): "
    "one side of the relief, in one colour, its alpha the side's strength",
    kPlacementText, DeclareRender};

}  // namespace devhost
