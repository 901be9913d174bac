// The preview: a picture that a person judges the effect by. The layer lies
// over a neutral grey, and the plug-in's shadow side in black and its
// highlight side in white are laid over it, as an artist stacks the effect
// twice above the layer.
#pragma once

#include <cstdint>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect_host.h"
#include "devhost/tool/param_options.h"

namespace devhost {

// Mid grey, opaque.
constexpr Pixel8 kPreviewBackground{255, 128, 128, 128};

// `top` over the opaque `base`, top's pixel (0, 0) at base's (x, y); what
// falls outside base is dropped. Straight alpha over an opaque picture is a
// mix: each colour byte becomes (top * a + base * (255 - a)) / 255 rounded
// to the nearest, a being top's alpha, and base stays opaque.
void DrawOver(const Image& top, int32_t x, int32_t y, Image* base);

// The grey background at the renders' size, the layer at (layerX, layerY),
// then the shadow render, then the highlight render, each drawn over.
Image ComposePreview(const Image& layer, int32_t layerX, int32_t layerY,
                     const Image& shadow, const Image& highlight);

// Renders the layer twice with `settings`, the shadow side in black and the
// highlight side in white (the settings' own colour and side do not apply),
// and composes the preview, with the layer where the host places it: at the
// origin that frame setup gave, which goes to *layerX and *layerY. Returns
// kExitDone or, after its report, the exit code.
int RenderPreview(EffectHost& host, const Image& layer,
                  const EffectSettings& settings, const std::string& subject,
                  Image* preview, int32_t* layerX, int32_t* layerY);

}  // namespace devhost
