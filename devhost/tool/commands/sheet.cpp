// devhost sheet IN OUT --vary NAME=V1,V2,... [--vary NAME=...]: one
// composite per value of one option (or per pair of values of two, as rows
// by columns), in a captioned grid, with a legend of which tile holds which.
// Every value and the sheet's size are checked from the layer's header
// before any of it is decoded, and each tile is placed as it is rendered.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/effect_flags.h"
#include "devhost/tool/cli/help_text.h"
#include "devhost/tool/commands/default_notes.h"
#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/effect/one_layer.h"
#include "devhost/tool/effect/settings_input.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/caption.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/sheet_tile.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/io/standard_streams.h"
#include "devhost/tool/options/vary_grid.h"

namespace devhost {
namespace {

struct SheetState {
  EffectCommandArgs args;
  CompositeOptionText composite;
  std::vector<std::string> vary;
  std::string input;
  std::string output;
};

// What is known of the sheet before its layer is decoded.
struct SheetPlan {
  std::vector<VaryAxis> axes;
  std::vector<VaryTile> tiles;
  size_t columns = 0;
  std::vector<ParsedEffectOptions> parsed;    // each tile's options, their form
  std::vector<EffectSettings> settings;       // each tile's values
  std::vector<CompositeSettings> composites;  // each tile's composite
  std::vector<bool> marked;                   // the tile of the defaults
  std::vector<bool> allDefaults;              // ... of every other option too
  SheetLayout layout;
};

// "--vary TEXT: WHY" for the --vary whose option the one-line `why`
// names ("--depth 21: out of range").
std::string VaryFailure(const SheetState& state, const SheetPlan& plan,
                        const std::string& why) {
  for (size_t a = 0; a < plan.axes.size(); ++a) {
    const std::string name = "--" + plan.axes[a].Name() + " ";
    if (why.rfind(name, 0) == 0) {
      return "--vary " + state.vary[a] + ": " + why;
    }
  }
  return "--vary: " + why;
}

// The form of every tile's options, before anything is read. False after
// its report.
bool ParseSheet(const SheetState& state, SheetPlan* plan) {
  std::string why;
  if (!ParseVaryAxes(state.vary, state.args.options, state.composite,
                     &plan->axes, &why)) {
    ReportFailure("", why);
    return false;
  }
  plan->tiles = VaryTiles(plan->axes, state.args.options, state.composite,
                          kSheetColumns, &plan->columns);
  plan->parsed.resize(plan->tiles.size());
  plan->composites.resize(plan->tiles.size());
  for (size_t i = 0; i < plan->tiles.size(); ++i) {
    if (!ParseEffectOptions(plan->tiles[i].text, &plan->parsed[i], &why) ||
        !ParseCompositeOptions(plan->tiles[i].composite, &plan->composites[i],
                               &why)) {
      ReportFailure("", VaryFailure(state, *plan, why));
      return false;
    }
  }
  return true;
}

// Whether the varied composite options of tile `i` hold the values they
// have when not given (the effect's are AtDefaults').
bool CompositeAtDefaults(const SheetState& state, const SheetPlan& plan,
                         size_t i) {
  CompositeOptionText unvaried = state.composite;
  for (const VaryAxis& axis : plan.axes) {
    if (axis.composite != nullptr) {
      (unvaried.*(axis.composite->text)).reset();
    }
  }
  CompositeSettings defaults;
  std::string why;
  return ParseCompositeOptions(unvaried, &defaults, &why) &&
         CompositeText(defaults) == CompositeText(plan.composites[i]);
}

// The name=value words of `text` but those of the varied options: what
// every tile shares.
std::string SharedWords(const std::string& text,
                        const std::vector<VaryAxis>& axes) {
  std::string shared;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    bool varied = false;
    for (const VaryAxis& axis : axes) {
      varied = varied || word.rfind(axis.Name() + "=", 0) == 0;
    }
    if (!word.empty() && !varied) {
      shared += (shared.empty() ? "" : " ") + word;
    }
  }
  return shared;
}

// Whether option `option` of `values` holds its declared default.
bool AtDefault(size_t option, const ParamValues& values,
               const ParamValues& defaults) {
  const ParamSlot& slot = kParamSlots[option];
  return slot.number != nullptr ? values.*slot.number == defaults.*slot.number
                                : values.*slot.choice == defaults.*slot.choice;
}

// Whether each varied option of `settings` holds its declared default.
bool AtDefaults(const std::vector<VaryAxis>& axes, const ParamValues& values,
                const ParamValues& defaults) {
  for (const VaryAxis& axis : axes) {
    // The composite's options are CompositeAtDefaults'.
    if (axis.composite == nullptr &&
        !AtDefault(axis.option, values, defaults)) {
      return false;
    }
  }
  return true;
}

// Whether a tile renders with the defaults of everything it is given: every
// option but the colour and the side, which the composite sets itself, and
// the full resolution.
bool EverythingAtDefaults(const EffectSettings& settings,
                          const ParamValues& defaults) {
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (i != kOptionColor && i != kOptionShow &&
        !AtDefault(i, settings.values, defaults)) {
      return false;
    }
  }
  const auto whole = [](Ratio r) {
    return r.numerator > 0 &&
           static_cast<uint32_t>(r.numerator) == r.denominator;
  };
  return whole(settings.downsampleX) && whole(settings.downsampleY) &&
         !settings.scaled;
}

// In the open session, from the layer's size alone: each tile's values
// against the declared ranges and choices, frame setup for each, and the
// sheet's size. kExitDone, or an exit code after its report.
int CheckSheet(EffectSession& session, int32_t width, int32_t height,
               const SheetState& state, SheetPlan* plan) {
  const ParamValues defaults = DefaultValuesOf(session.Declared());
  std::vector<TileFrame> frames(plan->tiles.size());
  plan->settings.resize(plan->tiles.size());
  plan->marked.resize(plan->tiles.size());
  plan->allDefaults.resize(plan->tiles.size());
  for (size_t i = 0; i < plan->tiles.size(); ++i) {
    std::string why;
    if (!ApplyEffectOptions(session.Declared(), plan->parsed[i],
                            &plan->settings[i], &why)) {
      ReportFailure("", VaryFailure(state, *plan, why));
      return kExitUsage;
    }
    const int code = session.CheckFrame(width, height, plan->settings[i],
                                        InputSubject(state.input), &frames[i]);
    if (code != kExitDone) {
      return code;
    }
    plan->marked[i] =
        AtDefaults(plan->axes, plan->settings[i].values, defaults) &&
        CompositeAtDefaults(state, *plan, i);
    // The plug-in's defaults: the composite's options do not count.
    plan->allDefaults[i] =
        plan->marked[i] && EverythingAtDefaults(plan->settings[i], defaults);
  }
  std::string why;
  if (!PlanSheet(frames, plan->columns, kTileGap, true,
                 PictureLimits{kLargestLayerSide, kLargestLayerPixels},
                 &plan->layout, &why)) {
    ReportFailure(Named(state.output),
                  "a sheet of " + why + "; vary fewer values");
    return kExitUsage;
  }
  // The title band above the tiles, as tall as a caption's, and a gap.
  SheetLayout& layout = plan->layout;
  const int64_t titled =
      int64_t(layout.height) + layout.captionHeight + layout.gap;
  if (titled > kLargestLayerSide ||
      uint64_t(titled) * uint64_t(layout.width) > kLargestLayerPixels) {
    ReportFailure(Named(state.output),
                  "a sheet of " + std::to_string(layout.width) + " x " +
                      std::to_string(titled) +
                      " pixels with its title band, more than devhost "
                      "writes; vary fewer values");
    return kExitUsage;
  }
  layout.top = layout.captionHeight + layout.gap;
  layout.height = int32_t(titled);
  return kExitDone;
}

// The sheet's title: what every tile shares, so that the captions need
// name only what varies.
std::string SheetTitle(const std::vector<ParamRecord>& declared,
                       const SheetPlan& plan) {
  return "every tile: " +
         SharedWords(SettingsText(declared, plan.settings[0], false) + " " +
                         CompositeText(plan.composites[0]),
                     plan.axes);
}

// What tile `i` is called after its values, in its caption and in the
// legend alike: " (the defaults)" when every option is at its default,
// " (default)" when the varied ones are, else nothing.
std::string DefaultWords(const SheetPlan& plan, size_t i) {
  return plan.allDefaults[i] ? " (the defaults)"
         : plan.marked[i]    ? " (default)"
                             : "";
}

// The line of the legend for tile `i`.
std::string LegendLine(const SheetPlan& plan, size_t i) {
  const VaryTile& tile = plan.tiles[i];
  return "tile " + std::to_string(i + 1) + " (row " +
         std::to_string(tile.row + 1) + ", column " +
         std::to_string(tile.column + 1) + "): " + tile.caption +
         DefaultWords(plan, i);
}

// Each tile rendered, composed at the tile's size and placed with its
// caption before the next is rendered.
int ProduceSheet(EffectSession& session, const Image& layer,
                 const SheetState& state, const SheetPlan& plan,
                 const CompositeSettings& composite, Produced* out) {
  const SheetLayout& layout = plan.layout;
  const FrameColors colors = FrameColorsFor(composite.background);
  out->image = FrameImage(layout, colors);
  std::string legend;
  for (size_t i = 0; i < plan.tiles.size(); ++i) {
    CompositeParts parts;
    const int code = RenderComposite(session, layer, plan.settings[i],
                                     plan.composites[i], state.input, &parts);
    if (code != kExitDone) {
      return code;
    }
    const Image tile = ComposeBevelAt(
        layer, layout.originX, layout.originY, parts.highlight, parts.shadow,
        layout.originX - parts.layerX, layout.originY - parts.layerY,
        layout.tileWidth, layout.tileHeight, plan.composites[i]);
    std::string why;
    if (!PlaceCaptionedTile(layout, i, tile,
                            plan.tiles[i].caption + DefaultWords(plan, i),
                            plan.marked[i], colors, &out->image, &why)) {
      ReportFailure(Named(state.output), why);
      return kExitUsage;
    }
    // Standard output may be the picture itself: the legend goes beside it.
    const std::string line = LegendLine(plan, i);
    std::fprintf(IsStandardStream(state.output) ? stderr : stdout, "%s\n",
                 line.c_str());
    legend += (i == 0 ? "" : "\n") + line + " (" +
              SettingsText(session.Declared(), plan.settings[i], false) + ")";
  }
  // The title band above the tiles says what every tile shares.
  std::string why;
  if (!DrawCaptionBand(SheetTitle(session.Declared(), plan), layout.gap,
                       layout.gap, layout.width - 2 * layout.gap,
                       layout.captionHeight, colors.band, colors.ink,
                       &out->image, &why)) {
    ReportFailure(Named(state.output), why);
    return kExitUsage;
  }
  // A grid has no one place against the layer: no oFFs.
  out->notes =
      NotesFor(0, 0,
               "varies " + VaryText(plan.axes) + "; " +
                   SettingsText(session.Declared(), plan.settings[0], false) +
                   " " + CompositeText(plan.composites[0]),
               session.PluginVersion());
  out->notes.hasLayerOffset = false;
  out->notes.texts.emplace_back(
      "Tiles", std::to_string(layout.tileWidth) + " x " +
                   std::to_string(layout.tileHeight) + " each, " +
                   std::to_string(kTileGap) + " pixels apart, layer at " +
                   std::to_string(layout.originX) + "," +
                   std::to_string(layout.originY) + " in each\n" + legend);
  bool directionGiven = state.args.options.values[kOptionDirection].has_value();
  for (const VaryAxis& axis : plan.axes) {
    directionGiven = directionGiven || axis.option == kOptionDirection;
  }
  PrintNote(
      DirectionNote(session.Declared(), plan.settings[0], directionGiven));
  return kExitDone;
}

// The settings file's values for the options left unset, but for the
// varied ones. False after its report.
bool TakeSettingsLeavingVaried(SheetState* state) {
  std::vector<std::string> varied;
  for (const std::string& vary : state->vary) {
    varied.push_back(vary.substr(0, vary.find('=')));
  }
  const EffectOptionText typed = state->args.options;
  const CompositeOptionText typedComposite = state->composite;
  if (!TakeSettingsFiles(&state->args, &state->composite, false,
                         varied.empty() ? "" : varied[0])) {
    return false;
  }
  // A sheet holds the layer at no one place: a settings file's keep-size is
  // left aside.
  state->args.options.keepSize = false;
  // The file may set the second varied option; only the command line may.
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    for (size_t a = 1; a < varied.size(); ++a) {
      if (varied[a] == kEffectOptions[i].name && !typed.values[i]) {
        state->args.options.values[i].reset();
      }
    }
  }
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    const auto text = kCompositeOptions[i].text;
    for (size_t a = 1; a < varied.size(); ++a) {
      if (varied[a] == kCompositeOptions[i].name &&
          !(typedComposite.*text).has_value()) {
        (state->composite.*text).reset();
      }
    }
  }
  return true;
}

int RunSheet(SheetState& state, const std::string& pluginPath) {
  state.args.pluginPath = pluginPath;
  // The varied options are the sheet's own, never a settings file's.
  if (!TakeSettingsLeavingVaried(&state)) {
    return kExitUsage;
  }
  CompositeSettings composite;
  std::string why;
  if (!ParseCompositeOptions(state.composite, &composite, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  SheetPlan plan;
  if (!ParseSheet(state, &plan)) {
    return kExitUsage;
  }
  return RunOneLayer(
      state.args, state.input, state.output,
      [&](EffectSession& session, const Image& layer, const EffectSettings&,
          Produced* out) {
        return ProduceSheet(session, layer, state, plan, composite, out);
      },
      [&](EffectSession& session, int32_t width, int32_t height,
          const EffectSettings&) {
        return CheckSheet(session, width, height, state, &plan);
      });
}

RunCommandFn DeclareSheet(CLI::App* app,
                          const std::vector<ParamRecord>* declared) {
  auto state = std::make_shared<SheetState>();
  AddInAndOut(app, &state->input, &state->output, "the sheet");
  app->add_option("--vary", state->vary,
                  "the option and its values, as blur=2,5,10, "
                  "direction=up,down or highlight-color=white,gold (the "
                  "effect's options and the composite's colours, modes and "
                  "opacities; angle alone: eight angles, 45 degrees "
                  "apart); given twice, the first makes the rows and the "
                  "second the columns, as --vary angle=0,90,180 --vary "
                  "blur=2,5,10; at most 64 tiles")
      ->required()
      ->expected(1)
      ->take_all()
      ->type_name("NAME=V1,V2,...");
  AddEffectOptions(app, &state->args, false, declared);
  AddCompositeOptions(app, &state->composite);
  return RunsOn(state, RunSheet);
}

}  // namespace

extern const Command kSheetCommand;
const Command kSheetCommand{
    "sheet",
    "settings side by side: one composite per value of an option (or per "
    "pair of values of two), in a captioned grid; prints (and keeps in a "
    "tEXt chunk) which tile holds which",
    kPlacementText, DeclareSheet,
    "devhost sheet layer.png angles.png --vary angle --direction up\n"
    "devhost sheet layer.png blurs.png --vary blur=2,5,10,20\n"
    "devhost sheet layer.png grid.png --vary angle=45,135 --vary blur=2,5,10"};

}  // namespace devhost
