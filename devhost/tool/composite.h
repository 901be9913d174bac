// The finished bevel as an artist stacks it: the plug-in rendered twice
// (highlight and shadow), both laid over the layer, where the relief lands,
// over a background.
//
// Everything here is 8-bit straight alpha. One pixel of colour Cs with alpha
// as (0 to 255, already scaled by the opacity) goes over a pixel Cb with
// alpha ab as the usual source-over with a blend mode B:
//
//   alpha  ao = as + ab (1 - as)
//   colour Co = (as (1 - ab) Cs + as ab B(Cb, Cs) + (1 - as) ab Cb) / ao
//
// worked in whole numbers scaled by 255, each division rounded to the
// nearest; B is Cs for normal, Cs Cb for multiply and Cs + Cb - Cs Cb for
// screen (Cs Cb rounded to whole bytes first). A pixel with ao = 0 is 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect_host.h"
#include "devhost/tool/param_options.h"

namespace devhost {

enum class BlendMode { kNormal, kScreen, kMultiply };

// "normal", "screen" or "multiply", in any case; false otherwise.
bool ParseBlendMode(std::string_view text, BlendMode* mode);
const char* BlendModeWord(BlendMode mode);

struct Background {
  enum Kind { kChecker, kColor, kNone } kind = kChecker;
  Pixel8 color{255, 255, 255, 255};  // for kColor, opaque
};

// "checker", "none" or a colour (ParseColor's forms); false otherwise.
bool ParseBackground(std::string_view text, Background* background);

struct CompositeSettings {
  Pixel8 highlightColor{255, 255, 255, 255};
  Pixel8 shadowColor{255, 0, 0, 0};
  BlendMode highlightMode = BlendMode::kScreen;
  BlendMode shadowMode = BlendMode::kMultiply;
  int32_t highlightOpacity = 75;  // percent, 0 to 100
  int32_t shadowOpacity = 75;
  Background background;
};

// The checker's squares: this many pixels a side, light grey and white.
constexpr int32_t kCheckerSquare = 8;
constexpr Pixel8 kCheckerDark{255, 204, 204, 204};
constexpr Pixel8 kCheckerLight{255, 255, 255, 255};
// Behind each side on its own in the side-by-side row.
constexpr Pixel8 kMidGrey{255, 128, 128, 128};

// `top` over `base` as above, top's alpha taken as it is.
Pixel8 BlendPixel(Pixel8 top, Pixel8 base, BlendMode mode);

// Every pixel of `top`, its alpha scaled by `opacity` percent (rounded to
// the nearest), blended over `base` with top's pixel (0, 0) at base's
// (x, y); what falls outside base is dropped.
void BlendOver(const Image& top, int32_t x, int32_t y, BlendMode mode,
               int32_t opacity, Image* base);

// A picture of the background alone.
Image BackgroundImage(int32_t width, int32_t height,
                      const Background& background);

// The composite of the two renders (each the size frame setup asked for)
// with the layer at (layerX, layerY): the background, the layer, the shadow
// and then the highlight.
Image ComposeBevel(const Image& layer, int32_t layerX, int32_t layerY,
                   const Image& highlight, const Image& shadow,
                   const CompositeSettings& settings);

// The same on a picture of width x height, the renders' pixel (0, 0) at
// (rendersX, rendersY) in it (a sheet's tile, larger than the renders).
Image ComposeBevelAt(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& highlight, const Image& shadow,
                     int32_t rendersX, int32_t rendersY, int32_t width,
                     int32_t height, const CompositeSettings& settings);

// The two renders and what was made of them.
struct CompositeParts {
  Image highlight;  // the plug-in's highlight side, in its colour
  Image shadow;
  int32_t layerX = 0;  // where the layer lies in them (frame setup's origin)
  int32_t layerY = 0;
  Image composite;
};

// Renders the layer twice through the plug-in with `settings` (the colour
// and the side set for each) and composes them. Returns kExitDone or, after
// its report, the exit code.
int RenderComposite(EffectHost& host, const Image& layer,
                    const EffectSettings& settings,
                    const CompositeSettings& composite,
                    const std::string& subject, CompositeParts* parts);

// One row: the layer over the background, the highlight alone and the
// shadow alone over mid grey, and the composite; each tile the renders'
// size, kTileGap transparent pixels apart.
constexpr int32_t kTileGap = 8;
Image SideBySide(const Image& layer, const CompositeParts& parts,
                 const CompositeSettings& settings);

// Copies `tile` into `sheet` with its pixel (0, 0) at (x, y), unblended;
// what falls outside is dropped.
void PlaceTile(const Image& tile, int32_t x, int32_t y, Image* sheet);

}  // namespace devhost
