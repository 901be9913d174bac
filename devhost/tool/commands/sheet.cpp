// devhost sheet IN OUT --vary NAME=V1,V2,...: one composite per value of one
// option, in a grid, with a legend of which tile holds which.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/commands/command.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/vary.h"

namespace devhost {
namespace {

struct SheetState {
  EffectCommandArgs args;
  CompositeOptionText composite;
  std::string vary;
  std::string input;
  std::string output;
};

// One tile a value: its settings applied in the session and its composite
// rendered; `labels` gets each tile's settings. kExitDone or an exit code
// after its report.
int RenderTiles(EffectSession& session, const Image& layer,
                const VaryPlan& plan, const std::string& vary,
                const CompositeSettings& composite, const std::string& input,
                std::vector<CompositeParts>* tiles,
                std::vector<std::string>* labels) {
  tiles->resize(plan.values.size());
  labels->resize(plan.values.size());
  for (size_t i = 0; i < plan.values.size(); ++i) {
    EffectSettings settings;
    std::string why;
    if (!ApplyEffectOptions(session.Declared(), plan.parsed[i], &settings,
                            &why)) {
      ReportFailure("", "--vary " + vary + ": " + why);
      return kExitUsage;
    }
    const int code = RenderComposite(session, layer, settings, composite, input,
                                     &(*tiles)[i]);
    if (code != kExitDone) {
      return code;
    }
    (*labels)[i] = SettingsText(session.Declared(), settings, false);
  }
  return kExitDone;
}

// Prints which tile holds which value; returns the legend the file keeps.
std::string PrintLegend(const VaryPlan& plan, const SheetLayout& layout,
                        const std::vector<std::string>& labels) {
  std::string legend;
  for (size_t i = 0; i < plan.values.size(); ++i) {
    const std::string line = "tile " + std::to_string(i + 1) + " (row " +
                             std::to_string(i / layout.columns + 1) +
                             ", column " +
                             std::to_string(i % layout.columns + 1) +
                             "): " + plan.name + "=" + plan.values[i];
    std::printf("%s\n", line.c_str());
    legend += (i == 0 ? "" : "\n") + line + " (" + labels[i] + ")";
  }
  return legend;
}

int ProduceSheet(EffectSession& session, const Image& layer,
                 const SheetState& state, const VaryPlan& plan,
                 const CompositeSettings& composite, Produced* out) {
  std::vector<CompositeParts> tiles;
  std::vector<std::string> labels;
  if (const int code = RenderTiles(session, layer, plan, state.vary, composite,
                                   state.input, &tiles, &labels);
      code != kExitDone) {
    return code;
  }
  std::vector<TilePlace> places;
  for (const CompositeParts& tile : tiles) {
    places.push_back({tile.composite.width, tile.composite.height, tile.layerX,
                      tile.layerY});
  }
  const SheetLayout layout = LayOutSheet(places);
  if (!SheetFits(layout)) {
    ReportFailure(Named(state.output),
                  "a sheet of " + std::to_string(layout.width) + " x " +
                      std::to_string(layout.height) +
                      " pixels, more than devhost writes; vary fewer values");
    return kExitUsage;
  }
  out->image = ComposeSheet(layer, tiles, layout, composite);
  const std::string legend = PrintLegend(plan, layout, labels);
  out->notes = NotesFor(layout.originX, layout.originY,
                        labels[0] + " " + CompositeText(composite));
  out->notes.texts.emplace_back(
      "Tiles", std::to_string(layout.tileWidth) + " x " +
                   std::to_string(layout.tileHeight) + " each, " +
                   std::to_string(kTileGap) + " pixels apart, layer at " +
                   std::to_string(layout.originX) + "," +
                   std::to_string(layout.originY) + " in each\n" + legend);
  return kExitDone;
}

int RunSheet(SheetState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  CompositeSettings composite;
  VaryPlan plan;
  std::string why;
  if (!ParseCompositeOptions(state.composite, &composite, &why) ||
      !ParseVary(state.vary, state.args.options, &plan, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  return RunOneLayer(state.args, state.input, state.output,
                     [&](EffectSession& session, const Image& layer,
                         const EffectSettings&, Produced* out) {
                       return ProduceSheet(session, layer, state, plan,
                                           composite, out);
                     });
}

RunCommandFn DeclareSheet(CLI::App* app,
                          const std::vector<ParamRecord>* declared) {
  auto state = std::make_shared<SheetState>();
  AddInAndOut(app, &state->input, &state->output, "the sheet");
  app->add_option("--vary", state->vary,
                  "the option and its values, as blur=2,5,10 or "
                  "direction=up,down; angle alone gives eight angles, 45 "
                  "degrees apart")
      ->required()
      ->type_name("NAME=V1,V2,...");
  AddEffectOptions(app, &state->args, false, declared);
  AddCompositeOptions(app, &state->composite);
  return RunsOn(state, RunSheet);
}

}  // namespace

extern const Command kSheetCommand;
const Command kSheetCommand{
    "sheet",
    "settings side by side: one composite per value of one option, in a "
    "grid; prints (and keeps in a tEXt chunk) which tile holds which",
    kPlacementText, DeclareSheet};

}  // namespace devhost
