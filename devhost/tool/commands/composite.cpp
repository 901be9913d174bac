// devhost composite IN OUT: the finished bevel in one step, or with
// --side-by-side the layer, each side and the composite in one row.
#include <CLI/CLI.hpp>
#include <memory>
#include <utility>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/cli/option_flags.h"
#include "devhost/tool/commands/default_notes.h"
#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/sheet_tile.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {
namespace {

// What the command line fills in; the run then reads it, and the plug-in's path is added at its
// start.
struct CompositeState {
  EffectCommandArgs args;
  CompositeOptionText composite;
  std::string input;
  std::string output;
};

// A side-by-side row's size from frame setup, before the layer is decoded.
int CheckRow(EffectSession& session, int32_t width, int32_t height,
             const EffectSettings& settings, const CompositeState& state,
             SheetLayout* layout) {
  // Fills layout for ProduceComposite to use later. A row too large for the picture limits is
  // refused here, before any rendering is done.
  TileFrame frame;
  if (const int code = session.CheckFrame(width, height, settings,
                                          InputSubject(state.input), &frame);
      code != kExitDone) {
    return code;
  }
  std::string why;
  if (!PlanSideBySide(frame,
                      PictureLimits{kLargestLayerSide, kLargestLayerPixels},
                      layout, &why)) {
    ReportFailure(Named(state.output),
                  "a side-by-side row of " + why +
                      "; write the composite alone, without --side-by-side");
    return kExitUsage;
  }
  return kExitDone;
}

// Makes the output picture and its notes from one rendering, either the composite alone or the row
// of four tiles.
int ProduceComposite(EffectSession& session, const Image& layer,
                     const EffectSettings& settings,
                     const CompositeState& state,
                     const CompositeSettings& composite, const SheetLayout& row,
                     Produced* out) {
  CompositeParts parts;
  const int code =
      RenderComposite(session, layer, settings, composite, state.input, &parts);
  if (code != kExitDone) {
    return code;
  }
  // The notes first give the layer's place in the uncut composite; the branches below correct that
  // when the picture written is a different one.
  out->notes = NotesFor(parts.layerX, parts.layerY,
                        SettingsText(session.Declared(), settings, false) +
                            " " + CompositeText(composite),
                        session.PluginVersion());
  PrintNote(
      DirectionNote(session.Declared(), settings,
                    state.args.options.values[kOptionDirection].has_value()));
  if (!state.composite.sideBySide) {
    // Moving is possible only because this branch returns: the side-by-side path below still reads
    // parts.composite.
    out->image = std::move(parts.composite);
    // The cut takes the layer's own rectangle out of the composite. A layer of 100 by 80 at 12,12
    // gives a picture of 100 by 80, in which the layer now starts at 0,0, so the offsets noted
    // above must be reset.
    if (settings.keepSize) {
      out->image = CutToLayer(out->image, parts.layerX, parts.layerY,
                              layer.width, layer.height);
      out->notes.layerX = 0;
      out->notes.layerY = 0;
    }
    return kExitDone;
  }
  std::string why;
  if (!SideBySide(layer, parts, composite, row, &out->image, &why)) {
    ReportFailure(Named(state.output), why);
    return kExitUsage;
  }
  // The row holds the layer at no one place: no oFFs.
  out->notes.hasLayerOffset = false;
  // Names the tiles from left to right. One size serves for all four, taken from the composite.
  out->notes.texts.emplace_back(
      "Tiles", "layer | highlight | shadow | composite, each " +
                   SizeText(parts.composite) + ", " + std::to_string(kTileGap) +
                   " pixels apart");
  return kExitDone;
}

int RunComposite(CompositeState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  // Comes before the checks below, since it may change both the effect's options and the
  // composite's.
  if (!TakeSettingsFiles(&state.args, &state.composite, false)) {
    return kExitUsage;
  }
  // Refused before the plug-in is opened, as are bad composite options: neither check needs a
  // session.
  if (state.composite.sideBySide && state.args.options.keepSize) {
    ReportFailure("",
                  "--keep-size: not with --side-by-side, whose row holds "
                  "the layer at no one place");
    return kExitUsage;
  }
  CompositeSettings composite;
  std::string why;
  if (!ParseCompositeOptions(state.composite, &composite, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  // Shared by the two callbacks below: the size check fills it and the producer reads it, so it
  // has to outlive the RunOneLayer call. Without --side-by-side, check stays empty and row is
  // never read.
  SheetLayout row;
  CheckSizeFn check;
  if (state.composite.sideBySide) {
    check = [&](EffectSession& session, int32_t width, int32_t height,
                const EffectSettings& settings) {
      return CheckRow(session, width, height, settings, state, &row);
    };
  }
  return RunOneLayer(
      state.args, state.input, state.output,
      [&](EffectSession& session, const Image& layer,
          const EffectSettings& settings, Produced* out) {
        return ProduceComposite(session, layer, settings, state, composite, row,
                                out);
      },
      check);
}

RunCommandFn DeclareComposite(CLI::App* app,
                              const std::vector<ParamRecord>* declared) {
  // Shared ownership, because the options write into these fields during parsing, after this
  // function has returned, and RunComposite reads them later still.
  auto state = std::make_shared<CompositeState>();
  AddInAndOut(app, &state->input, &state->output, "the composite");
  AddEffectOptions(app, &state->args, false, declared);
  AddCompositeOptions(app, &state->composite);
  AddFlag(app, "--side-by-side", &state->composite.sideBySide);
  AddFlag(app, "--keep-size", &state->args.options.keepSize);
  return RunsOn(state, RunComposite);
}

}  // namespace

// A const at namespace scope is private to its source file by default. This declaration gives it
// external linkage; without it the command table's reference would not link.
extern const Command kCompositeCommand;
const Command kCompositeCommand{
    "composite",
    "the finished bevel in one step: the highlight and the shadow rendered, "
    "laid over the layer where the relief lands, over a background",
    kPlacementText, DeclareComposite,
    "devhost composite layer.png bevel.png --direction up --blur 8\n"
    "devhost composite in.png gold.png --highlight-color gold --shadow-color "
    "navy\n"
    "devhost composite layer.png row.png --side-by-side --direction up"};

}  // namespace devhost
