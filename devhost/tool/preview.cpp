/*
 * Renders the shadow and the highlight separately and stacks both on the layer. RenderPreview
 * finds the two side choices, runs the host twice with one request whose colour and side it
 * changes in between, and hands both outputs to ComposePreview, which paints from back to front
 * through DrawOver. The caller's outputs are written only after both renders have succeeded.
 */
#include "devhost/tool/preview.h"

#include <algorithm>

#include "devhost/tool/image_overlap.h"

namespace devhost {
namespace {

// a * top + (255 - a) * base is at most 255 * 255; adding 127 before the
// division rounds to the nearest (255 is odd, so there are no ties).
uint8_t Mix(uint8_t top, uint8_t base, uint8_t alpha) {
  // For top 255 over base 128 at alpha 128 the sum is 32640 + 16256 = 48896; (48896 + 127) / 255
  // gives 192, where plain truncation would give 191.
  const uint32_t sum = uint32_t{top} * alpha + uint32_t{base} * (255u - alpha);
  return static_cast<uint8_t>((sum + 127) / 255);
}

// The declared choice of the Show Bevel parameter for `side`, or 0.
int32_t ShowChoice(const EffectHost& host, const char* side) {
  return ChoiceNumber(host.Declared()[kOptionShow], side);
}

}  // namespace

void DrawOver(const Image& top, int32_t x, int32_t y, Image* base) {
  ForEachOverlap(top, x, y, base, [](const Pixel8& over, Pixel8& under) {
    under.red = Mix(over.red, under.red, over.alpha);
    under.green = Mix(over.green, under.green, over.alpha);
    under.blue = Mix(over.blue, under.blue, over.alpha);
    under.alpha = 255;
  });
}

Image ComposePreview(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& shadow, const Image& highlight) {
  // The shadow render alone sets the size; a highlight reaching beyond it would be cut off by
  // DrawOver.
  Image preview = Image::Blank(shadow.width, shadow.height);
  std::fill(preview.pixels.begin(), preview.pixels.end(), kPreviewBackground);
  DrawOver(layer, layerX, layerY, &preview);
  DrawOver(shadow, 0, 0, &preview);
  DrawOver(highlight, 0, 0, &preview);
  return preview;
}

int RenderPreview(EffectHost& host, const Image& layer,
                  const EffectSettings& settings, const std::string& subject,
                  Image* preview, int32_t* layerX, int32_t* layerY) {
  const int32_t shadowChoice = ShowChoice(host, "shadow");
  const int32_t highlightChoice = ShowChoice(host, "highlight");
  if (shadowChoice == 0 || highlightChoice == 0) {
    ReportFailure(host.PluginPath(),
                  "the plug-in's Show Bevel parameter has no highlight or no "
                  "shadow choice");
    return kExitPluginFault;
  }
  RenderRequest request;
  request.input = layer;
  request.values = settings.values;
  request.downsampleX = settings.downsampleX;
  request.downsampleY = settings.downsampleY;
  // Only the colour bytes are replaced below; the settings' alpha goes into both renders.
  const uint8_t alpha = settings.values.color.alpha;

  RenderResult shadow;
  request.values.color = Pixel8{alpha, 0, 0, 0};
  request.values.showBevel = shadowChoice;
  if (const int code = host.Render(request, subject, &shadow); code != 0) {
    return code;
  }
  RenderResult highlight;
  request.values.color = Pixel8{alpha, 255, 255, 255};
  request.values.showBevel = highlightChoice;
  if (const int code = host.Render(request, subject, &highlight); code != 0) {
    return code;
  }
  *layerX = shadow.frameOriginX;
  *layerY = shadow.frameOriginY;
  *preview = ComposePreview(layer, shadow.frameOriginX, shadow.frameOriginY,
                            shadow.output, highlight.output);
  return kExitDone;
}

}  // namespace devhost
