/*
 * Turns already rendered parts into the one picture a chosen view shows, and fills in the notes
 * that go with it. Nothing is rendered here: the session only supplies the declarations and
 * version for the notes. The notes are filled first, so that a view can amend them, and the
 * picture follows.
 */
#include "devhost/tool/effect/composite_views.h"

#include <utility>

#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/limits.h"
#include "devhost/tool/image/sheet_tile.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {

// The opaque grey lets both light and dark relief show: white at alpha 128 over grey 128 comes out
// near 192, black near 64.
Image OverGrey(const Image& side) {
  Image tile = BackgroundImage(side.width, side.height,
                               Background{Background::kColor, kMidGrey});
  BlendOver(side, 0, 0, BlendMode::kNormal, 100, &tile);
  return tile;
}

// Needs `parts` complete, its composite included, since the layer and side-by-side views take
// their size from it. On failure `notes` is already filled in.
int ComposeView(EffectSession& session, const Image& layer,
                const EffectSettings& settings,
                const CompositeSettings& composite, CompositeView view,
                const std::string& subject, CompositeParts* parts, Image* image,
                PngNotes* notes) {
  *notes = NotesFor(parts->layerX, parts->layerY,
                    SettingsText(session.Declared(), settings, false) + " " +
                        CompositeText(composite),
                    session.PluginVersion());
  switch (view) {
    case CompositeView::kHighlight:
      *image = OverGrey(parts->highlight);
      break;
    case CompositeView::kShadow:
      *image = OverGrey(parts->shadow);
      break;
    case CompositeView::kSideBySide: {
      // The captioned row, as composite --side-by-side writes it: the row
      // holds the layer at no one place, so no offset is written with it.
      SheetLayout row;
      const TileFrame frame{parts->composite.width, parts->composite.height,
                            parts->layerX, parts->layerY};
      std::string why;
      // The plan must come first, because SideBySide draws from `row`; if either fails, `why`
      // completes the report.
      if (!PlanSideBySide(frame,
                          PictureLimits{kLargestLayerSide, kLargestLayerPixels},
                          &row, &why) ||
          !SideBySide(layer, *parts, composite, row, image, &why)) {
        ReportFailure(subject, "a side-by-side row of " + why);
        return kExitUsage;
      }
      notes->hasLayerOffset = false;
      notes->texts.emplace_back(
          "Tiles", "layer | highlight | shadow | composite, each " +
                       SizeText(parts->composite) + ", " +
                       std::to_string(kTileGap) + " pixels apart");
      break;
    }
    case CompositeView::kLayer:
      *image = BackgroundImage(parts->composite.width, parts->composite.height,
                               composite.background);
      BlendOver(layer, parts->layerX, parts->layerY, BlendMode::kNormal, 100,
                image);
      break;
    // Moved to spare a copy, so `parts->composite` must not be relied on after this view.
    case CompositeView::kComposite:
      *image = std::move(parts->composite);
      break;
  }
  return kExitDone;
}

}  // namespace devhost
