// The plug-in's two sides of the relief, rendered in one session and
// composed: the composite, the preview (the composite's preview preset) and
// each tile of a sheet.
#pragma once

#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost {

// A render request for the layer with the settings. The layer is moved in:
// a 4K layer is 33 MB, not worth a copy.
RenderRequest RequestFor(Image layer, const EffectSettings& settings);

// Renders the layer twice through the plug-in with `settings` (the colour
// and the side set for each from `composite`) and composes them. Returns
// kExitDone or, after its report, the exit code.
int RenderComposite(EffectSession& session, const Image& layer,
                    const EffectSettings& settings,
                    const CompositeSettings& composite,
                    const std::string& subject, CompositeParts* parts);

// What a batch worker keeps from frame to frame for the composite: the
// request (the layer lent to it while the sides render), the two renders
// and the composite, whose memory is drawn into again when it is enough.
struct CompositeWork {
  RenderRequest request;
  RenderResult highlight;
  RenderResult shadow;
  Image composite;
  int32_t layerX = 0;  // where the layer lies in the composite
  int32_t layerY = 0;
};

// RenderComposite into work->composite, the layer lent and given back
// (never copied) and every image's memory used again where it is enough.
int RenderCompositeInto(EffectSession& session, Image* layer,
                        const EffectSettings& settings,
                        const CompositeSettings& composite,
                        const std::string& subject, CompositeWork* work);

// RenderComposite with the preview's preset (the settings' own colour and
// side do not apply): the preview, with the layer where the host places it,
// at the origin frame setup gave (parts->layerX, parts->layerY).
int RenderPreview(EffectSession& session, const Image& layer,
                  const EffectSettings& settings, const std::string& subject,
                  CompositeParts* parts);

}  // namespace devhost
