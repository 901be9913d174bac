/*
 * Renders the plug-in once for the highlight and once for the shadow, then stacks background,
 * layer, shadow and highlight in whole-number arithmetic. RenderComposite drives the plug-in and
 * leaves both renders in CompositeParts, from which SideBySide builds its row without rendering
 * again. Each blended picture starts in BackgroundImage and is changed in place by BlendOver,
 * pixel by pixel through BlendPixel, so the order of the calls is the stacking order.
 */
#include "devhost/tool/composite.h"

#include <algorithm>

#include "devhost/tool/image_overlap.h"

namespace devhost {
namespace {

// n / d rounded to the nearest, a half going up; d > 0.
uint32_t Rounded(uint32_t n, uint32_t d) { return (n + d / 2) / d; }

// The result stays within 0 to 255 in each mode. For cs = 200 and cb = 100 the product rounds to
// 78, so multiply gives 78 and screen 200 + 100 - 78 = 222.
uint32_t Blend(uint32_t cs, uint32_t cb, BlendMode mode) {
  switch (mode) {
    case BlendMode::kMultiply:
      return Rounded(cs * cb, 255);
    case BlendMode::kScreen:
      return cs + cb - Rounded(cs * cb, 255);
    case BlendMode::kNormal:
      break;
  }
  return cs;
}

// Changes only the ASCII letters, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// The choice is looked up by its word in the declared parameters, so they must have been declared
// before; 0 stands for no such choice. `base` is copied, so the two sides differ only in colour
// and choice.
int RenderSide(EffectHost& host, const RenderRequest& base, Pixel8 color,
               const char* side, const std::string& subject,
               RenderResult* result) {
  const int32_t choice = ChoiceNumber(host.Declared()[kOptionShow], side);
  if (choice == 0) {
    ReportFailure(host.PluginPath(),
                  std::string("the plug-in's Show Bevel parameter has no ") +
                      side + " choice");
    return kExitPluginFault;
  }
  RenderRequest request = base;
  // The colour's own alpha is replaced by 255; a side's opacity comes in later, in BlendOver.
  request.values.color = Pixel8{255, color.red, color.green, color.blue};
  request.values.showBevel = choice;
  return host.Render(request, subject, result);
}

}  // namespace

bool ParseBlendMode(std::string_view text, BlendMode* mode) {
  const std::string word = Lower(text);
  for (BlendMode m :
       {BlendMode::kNormal, BlendMode::kScreen, BlendMode::kMultiply}) {
    // Compared with BlendModeWord's own words, so parsing and printing agree. On failure `mode` is
    // left as it was.
    if (word == BlendModeWord(m)) {
      *mode = m;
      return true;
    }
  }
  return false;
}

const char* BlendModeWord(BlendMode mode) {
  switch (mode) {
    case BlendMode::kScreen:
      return "screen";
    case BlendMode::kMultiply:
      return "multiply";
    case BlendMode::kNormal:
      break;
  }
  return "normal";
}

bool ParseBackground(std::string_view text, Background* background) {
  const std::string word = Lower(text);
  if (word == "checker") {
    *background = Background{Background::kChecker, {}};
    return true;
  }
  if (word == "none") {
    *background = Background{Background::kNone, {}};
    return true;
  }
  Pixel8 color{};
  if (!ParseColor(text, &color)) {
    return false;
  }
  // Opaque whatever alpha ParseColor gave.
  color.alpha = 255;
  *background = Background{Background::kColor, color};
  return true;
}

// Example in normal mode: black of alpha 128 over opaque 200 gives alpha = 65025 and a sum of 127
// * 255 * 200 = 6477000, so the channel is 100 and the alpha 255.
Pixel8 BlendPixel(Pixel8 top, Pixel8 base, BlendMode mode) {
  const uint32_t as = top.alpha;
  const uint32_t ab = base.alpha;
  // Alpha scaled by 255: at most 255 * 255.
  const uint32_t alpha = as * 255 + ab * (255 - as);
  // Both pixels are transparent; returning here also keeps `channel` from dividing by zero.
  if (alpha == 0) {
    return Pixel8{0, 0, 0, 0};
  }
  // Colour times alpha, scaled by 255 * 255: the three weights as (255 - ab),
  // as ab and (255 - as) ab add up to alpha * 255 above, at most 255^3, so
  // each sum stays below 2^24.
  const auto channel = [&](uint32_t cs, uint32_t cb) {
    const uint32_t sum = as * (255 - ab) * cs + as * ab * Blend(cs, cb, mode) +
                         (255 - as) * ab * cb;
    // Fits a byte: the weights add up to `alpha`, so this is an average of values of at most 255.
    return static_cast<uint8_t>(Rounded(sum, alpha));
  };
  return Pixel8{static_cast<uint8_t>(Rounded(alpha, 255)),
                channel(top.red, base.red), channel(top.green, base.green),
                channel(top.blue, base.blue)};
}

void BlendOver(const Image& top, int32_t x, int32_t y, BlendMode mode,
               int32_t opacity, Image* base) {
  const uint32_t scale = static_cast<uint32_t>(std::clamp(opacity, 0, 100));
  ForEachOverlap(top, x, y, base, [&](Pixel8 over, Pixel8& under) {
    // `over` is a copy, so `top` keeps its alpha. At 75 percent an alpha of 255 becomes 191.
    over.alpha = static_cast<uint8_t>(Rounded(over.alpha * scale, 100));
    // A transparent pixel leaves the base as it is.
    if (over.alpha != 0) {
      under = BlendPixel(over, under, mode);
    }
  });
}

Image BackgroundImage(int32_t width, int32_t height,
                      const Background& background) {
  Image image = Image::Blank(width, height);
  if (background.kind == Background::kNone) {
    return image;
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The square at (0, 0) is dark, the one from x = 8 light, and the one from (8, 8) dark
      // again.
      const bool dark = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      image.at(x, y) = background.kind == Background::kColor ? background.color
                       : dark                                ? kCheckerDark
                                                             : kCheckerLight;
    }
  }
  return image;
}

Image ComposeBevel(const Image& layer, int32_t layerX, int32_t layerY,
                   const Image& highlight, const Image& shadow,
                   const CompositeSettings& settings) {
  // The shadow's size sets the picture's; any part of the highlight beyond it would be dropped.
  return ComposeBevelAt(layer, layerX, layerY, highlight, shadow, 0, 0,
                        shadow.width, shadow.height, settings);
}

Image ComposeBevelAt(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& highlight, const Image& shadow,
                     int32_t rendersX, int32_t rendersY, int32_t width,
                     int32_t height, const CompositeSettings& settings) {
  Image picture = BackgroundImage(width, height, settings.background);
  BlendOver(layer, layerX, layerY, BlendMode::kNormal, 100, &picture);
  // The shadow goes first, so where both sides cover a pixel the highlight is blended with the
  // already shaded colour; swapping the two calls would change such pixels.
  BlendOver(shadow, rendersX, rendersY, settings.shadowMode,
            settings.shadowOpacity, &picture);
  BlendOver(highlight, rendersX, rendersY, settings.highlightMode,
            settings.highlightOpacity, &picture);
  return picture;
}

// `parts` is written only once both renders have succeeded; after a failure it is unchanged.
int RenderComposite(EffectHost& host, const Image& layer,
                    const EffectSettings& settings,
                    const CompositeSettings& composite,
                    const std::string& subject, CompositeParts* parts) {
  RenderRequest request;
  request.input = layer;
  request.values = settings.values;
  request.downsampleX = settings.downsampleX;
  request.downsampleY = settings.downsampleY;
  RenderResult highlight;
  if (const int code = RenderSide(host, request, composite.highlightColor,
                                  "highlight", subject, &highlight);
      code != kExitDone) {
    return code;
  }
  RenderResult shadow;
  if (const int code = RenderSide(host, request, composite.shadowColor,
                                  "shadow", subject, &shadow);
      code != kExitDone) {
    return code;
  }
  // Both requests share the layer, the downsample and all values but colour and side, so the
  // shadow's origin serves for the highlight too.
  parts->layerX = shadow.frameOriginX;
  parts->layerY = shadow.frameOriginY;
  parts->composite = ComposeBevel(layer, parts->layerX, parts->layerY,
                                  highlight.output, shadow.output, composite);
  // Moved only now, because ComposeBevel above still reads both outputs.
  parts->highlight = std::move(highlight.output);
  parts->shadow = std::move(shadow.output);
  return kExitDone;
}

void PlaceTile(const Image& tile, int32_t x, int32_t y, Image* sheet) {
  // With x = -3 the copy starts at the tile's column 3, which lands in the sheet's column 0.
  const int32_t fromX = std::max(0, -x);
  const int32_t fromY = std::max(0, -y);
  const int32_t toX = std::min(tile.width, sheet->width - x);
  const int32_t toY = std::min(tile.height, sheet->height - y);
  for (int32_t row = fromY; row < toY; ++row) {
    std::copy(&tile.at(fromX, row), &tile.at(fromX, row) + (toX - fromX),
              &sheet->at(fromX + x, row + y));
  }
}

Image SideBySide(const Image& layer, const CompositeParts& parts,
                 const CompositeSettings& settings) {
  const int32_t width = parts.composite.width;
  const int32_t height = parts.composite.height;
  // Four tiles and three gaps: for a width of 100 the row is 424 wide, with tiles at 0, 108, 216
  // and 324.
  Image row = Image::Blank(4 * width + 3 * kTileGap, height);
  Image layerTile = BackgroundImage(width, height, settings.background);
  BlendOver(layer, parts.layerX, parts.layerY, BlendMode::kNormal, 100,
            &layerTile);
  const Background grey{Background::kColor, kMidGrey};
  Image highlightTile = BackgroundImage(width, height, grey);
  // Each side is shown in normal mode at full strength; the modes and opacities in `settings` show
  // only in the composite tile.
  BlendOver(parts.highlight, 0, 0, BlendMode::kNormal, 100, &highlightTile);
  Image shadowTile = BackgroundImage(width, height, grey);
  BlendOver(parts.shadow, 0, 0, BlendMode::kNormal, 100, &shadowTile);
  const Image* tiles[4] = {&layerTile, &highlightTile, &shadowTile,
                           &parts.composite};
  for (int32_t i = 0; i < 4; ++i) {
    PlaceTile(*tiles[i], i * (width + kTileGap), 0, &row);
  }
  return row;
}

}  // namespace devhost
