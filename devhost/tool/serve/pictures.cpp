/*
 * Turns one page request into a finished picture: the option texts are parsed and applied to the
 * declared parameters, the source layer is chosen or made, its frame is checked, and the composite
 * is rendered and composed into the requested view. Copies made from the layer are kept in
 * layer.derived, keyed by denominator and luminance, so later draws can reuse them. A failing step
 * ends the draw with an exit code.
 */
#include "devhost/tool/serve/pictures.h"

#include <chrono>
#include <string>
#include <utility>

#include "devhost/tool/effect/composite_views.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/alpha_source.h"
#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/image/sheet_tile.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// The denominator of a draft of a layer this size (1: no reduction).
uint32_t DraftDenominator(const Image& layer) {
  uint32_t denominator = 1;
  // Each step halves both sides, so the pixel count falls to a quarter. A 4000 by 3000 layer gives
  // 12,000,000, then 3,000,000, 750,000 and 187,500, which is under 600,000, so the answer is 8.
  // The stop at 16 holds even for a layer still above kDraftPixels.
  while (denominator < 16 && uint64_t(layer.width) * uint64_t(layer.height) /
                                     (uint64_t(denominator) * denominator) >
                                 kDraftPixels) {
    denominator *= 2;
  }
  return denominator;
}

// The layer the render takes: as stored, or with its alpha made from its
// brightness (as devhost composite --alpha-from luminance reads it), kept
// among the layer's copies.
const Image& SourceLayer(Layer& layer, bool luminance) {
  if (!luminance) {
    return layer.image;
  }
  Image& copy = layer.derived[{1, true}];
  // Width 0 marks an entry the lookup has just created, which still has to be filled.
  if (copy.width == 0) {
    copy = layer.image;
    AlphaFromLuminance(&copy);
  }
  return copy;
}

}  // namespace

int DrawPicture(EffectSession& host, const PictureRequest& request,
                Layer& layer, Picture* picture) {
  const auto start = std::chrono::steady_clock::now();
  ParsedEffectOptions parsed;
  std::string why;
  if (!ParseEffectOptions(request.settings.effect, &parsed, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  CompositeSettings composite;
  if (!ParseCompositeOptions(request.settings.composite, &composite, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  EffectSettings settings;
  if (!ApplyEffectOptions(host.Declared(), parsed, &settings, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  const bool luminance = parsed.alphaFromLuminance;
  const Image* source = &SourceLayer(layer, luminance);
  Image scaled;
  if (parsed.scaled) {
    scaled = ScaleLayer(*source, parsed.scale);
    source = &scaled;
  } else if (request.draft && settings.downsampleX.numerator == 1 &&
             settings.downsampleX.denominator == 1 &&
             settings.downsampleY.numerator == 1 &&
             settings.downsampleY.denominator == 1) {
    const uint32_t denominator = DraftDenominator(layer.image);
    if (denominator > 1) {
      const Ratio ratio{1, denominator};
      // The denominator is at least 2 here, so this key never meets SourceLayer's {1, true} entry.
      // source may point at that entry during the insert, so the container must keep references
      // valid across inserts.
      Image& draft = layer.derived[{denominator, luminance}];
      if (draft.width == 0) {
        draft = ScaleLayer(*source, ratio);
      }
      source = &draft;
      // The settings must carry the same ratio as the smaller pixels. picture->reduced is written
      // only in this branch, so the caller passes a fresh Picture.
      settings.downsampleX = ratio;
      settings.downsampleY = ratio;
      picture->reduced = ratio;
    }
  }
  if (const int code =
          host.CheckFrame(source->width, source->height, settings, layer.name);
      code != kExitDone) {
    return code;
  }
  CompositeParts parts;
  if (const int code = RenderComposite(host, *source, settings, composite,
                                       layer.name, &parts);
      code != kExitDone) {
    return code;
  }
  picture->layerX = parts.layerX;
  picture->layerY = parts.layerY;
  if (const int code =
          ComposeView(host, *source, settings, composite, request.view,
                      layer.name, &parts, &picture->image, &picture->notes);
      code != kExitDone) {
    return code;
  }
  picture->milliseconds = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
  return kExitDone;
}

}  // namespace devhost
