/*
 * Renders a layer twice through the plug-in, first the highlight and then the shadow, and blends
 * both with the layer. The two renders share one request, in which only the colour and the shown
 * side change. RenderComposite works on a copy of the layer and hands its images over, while
 * RenderCompositeInto borrows the layer and keeps its buffers for the next frame. The session must
 * have declared its parameters first, since each side's choice number is looked up among them.
 */
#include "devhost/tool/effect/sides.h"

#include <utility>

#include "devhost/tool/options/choice_words.h"

namespace devhost {
namespace {

// The declared choice of the Show Bevel parameter for `side` ("highlight"
// or "shadow"), or 0 after a report.
int32_t ShowChoice(const EffectSession& session, const char* side) {
  const int32_t choice = ChoiceNumber(session.Declared()[kOptionShow], side);
  if (choice == 0) {
    ReportFailure(session.PluginPath(),
                  std::string("the plug-in's Show Bevel parameter has no ") +
                      side + " choice");
  }
  return choice;
}

// One side, the request's colour and side set for it (the layer in the
// request is not copied).
int RenderSide(EffectSession& session, RenderRequest* request, Pixel8 color,
               const char* side, const std::string& subject,
               RenderResult* result) {
  const int32_t choice = ShowChoice(session, side);
  if (choice == 0) {
    return kExitPluginFault;
  }
  // These replace the colour and side that came from the settings. The first member is alpha,
  // fixed at 255, so an alpha in the composite's colour has no effect on the render.
  request->values.color = Pixel8{255, color.red, color.green, color.blue};
  request->values.showBevel = choice;
  return session.Render(*request, subject, result);
}

// Both sides of the request's layer into *highlight and *shadow.
int RenderBothSides(EffectSession& session, RenderRequest* request,
                    const CompositeSettings& composite,
                    const std::string& subject, RenderResult* highlight,
                    RenderResult* shadow) {
  // A failed highlight ends the work here, and *shadow keeps whatever it held before.
  if (const int code = RenderSide(session, request, composite.highlightColor,
                                  "highlight", subject, highlight);
      code != kExitDone) {
    return code;
  }
  return RenderSide(session, request, composite.shadowColor, "shadow", subject,
                    shadow);
}

}  // namespace

RenderRequest RequestFor(Image layer, const EffectSettings& settings) {
  RenderRequest request;
  request.input = std::move(layer);
  request.values = settings.values;
  request.downsampleX = settings.downsampleX;
  request.downsampleY = settings.downsampleY;
  return request;
}

int RenderComposite(EffectSession& session, const Image& layer,
                    const EffectSettings& settings,
                    const CompositeSettings& composite,
                    const std::string& subject, CompositeParts* parts) {
  // `layer` is const, so this is the one copy made of it; both sides render from that copy, and
  // the original is still there for ComposeBevel.
  RenderRequest request = RequestFor(layer, settings);
  RenderResult highlight;
  RenderResult shadow;
  if (const int code = RenderBothSides(session, &request, composite, subject,
                                       &highlight, &shadow);
      code != kExitDone) {
    return code;
  }
  // The two renders differ only in colour and side, so one frame is assumed for both and the
  // shadow's origin stands for the pair.
  parts->layerX = shadow.frameOriginX;
  parts->layerY = shadow.frameOriginY;
  parts->composite = ComposeBevel(layer, parts->layerX, parts->layerY,
                                  highlight.output, shadow.output, composite);
  // Moved out only now, because ComposeBevel reads both outputs.
  parts->highlight = std::move(highlight.output);
  parts->shadow = std::move(shadow.output);
  return kExitDone;
}

int RenderCompositeInto(EffectSession& session, Image* layer,
                        const EffectSettings& settings,
                        const CompositeSettings& composite,
                        const std::string& subject, CompositeWork* work) {
  // The layer is lent to the request, not copied, and given back however
  // the renders end.
  work->request.input = std::move(*layer);
  // The request outlives the frame and still holds the last one's values, with the shadow's colour
  // and side, so the settings are copied in afresh.
  work->request.values = settings.values;
  work->request.downsampleX = settings.downsampleX;
  work->request.downsampleY = settings.downsampleY;
  const int code = RenderBothSides(session, &work->request, composite, subject,
                                   &work->highlight, &work->shadow);
  *layer = std::move(work->request.input);
  // On failure work->composite and the origin still belong to an earlier frame, so they count only
  // after kExitDone.
  if (code != kExitDone) {
    return code;
  }
  work->layerX = work->shadow.frameOriginX;
  work->layerY = work->shadow.frameOriginY;
  // This reads *layer, so it has to follow the give-back; before it the pixels are still in the
  // request.
  ComposeBevelInto(*layer, work->layerX, work->layerY, work->highlight.output,
                   work->shadow.output, composite, &work->composite);
  return kExitDone;
}

int RenderPreview(EffectSession& session, const Image& layer,
                  const EffectSettings& settings, const std::string& subject,
                  CompositeParts* parts) {
  return RenderComposite(session, layer, settings, PreviewComposite(), subject,
                         parts);
}

}  // namespace devhost
