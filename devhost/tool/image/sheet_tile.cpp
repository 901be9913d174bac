/*
 * Draws finished tiles and their captions onto a planned sheet, and builds the four-tile row from
 * a composite's parts. PlanSideBySide comes first and its layout is handed to SideBySide, which
 * makes the tiles, takes a frame in the background's colours and passes each tile to
 * PlaceCaptionedTile.
 */
#include "devhost/tool/image/sheet_tile.h"

#include <vector>

#include "devhost/tool/image/blend.h"
#include "devhost/tool/image/caption.h"

namespace devhost {

bool PlaceCaptionedTile(const SheetLayout& layout, size_t index,
                        const Image& tile, std::string_view caption,
                        bool marked, const FrameColors& colors, Image* sheet,
                        std::string* why) {
  const TilePlace at = TileAt(layout, index);
  PlaceTile(tile, at.x, at.y, sheet);
  // A layout planned without captions leaves no room under the tile, so there is nothing to draw
  // and nothing can fail.
  if (layout.captionHeight == 0) {
    return true;
  }
  return DrawCaptionBand(caption, at.x, at.y + layout.tileHeight,
                         layout.tileWidth, layout.captionHeight,
                         marked ? colors.markedBand : colors.band,
                         marked ? colors.markedInk : colors.ink, sheet, why);
}

const char* const kSideBySideCaptions[4] = {"layer", "highlight", "shadow",
                                            "composite"};

bool PlanSideBySide(const TileFrame& frame, const PictureLimits& limits,
                    SheetLayout* layout, std::string* why) {
  // Four copies of one frame share one origin, so no tile is widened to make room for another's.
  return PlanSheet(std::vector<TileFrame>(4, frame), 4, kTileGap, true, limits,
                   layout, why);
}

bool SideBySide(const Image& layer, const CompositeParts& parts,
                const CompositeSettings& settings, const SheetLayout& layout,
                Image* row, std::string* why) {
  const int32_t width = parts.composite.width;
  const int32_t height = parts.composite.height;
  Image layerTile = BackgroundImage(width, height, settings.background);
  // The layer is offset to its place in the renders, which may reach past it on each side; the
  // highlight and shadow below start at (0, 0) because they are the renders themselves.
  BlendOver(layer, parts.layerX, parts.layerY, BlendMode::kNormal, 100,
            &layerTile);
  const Background grey{Background::kColor, kMidGrey};
  Image highlightTile = BackgroundImage(width, height, grey);
  BlendOver(parts.highlight, 0, 0, BlendMode::kNormal, 100, &highlightTile);
  Image shadowTile = BackgroundImage(width, height, grey);
  BlendOver(parts.shadow, 0, 0, BlendMode::kNormal, 100, &shadowTile);
  const Image* tiles[4] = {&layerTile, &highlightTile, &shadowTile,
                           &parts.composite};
  const FrameColors colors = FrameColorsFor(settings.background);
  Image result = FrameImage(layout, colors);
  for (size_t i = 0; i < 4; ++i) {
    // The sheet is built in a local image, so a caption that fails leaves the caller's row
    // untouched.
    if (!PlaceCaptionedTile(layout, i, *tiles[i], kSideBySideCaptions[i], false,
                            colors, &result, why)) {
      return false;
    }
  }
  *row = std::move(result);
  return true;
}

}  // namespace devhost
