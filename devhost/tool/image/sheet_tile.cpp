#include "devhost/tool/image/sheet_tile.h"

#include "devhost/tool/image/caption.h"

namespace devhost {

bool PlaceCaptionedTile(const SheetLayout& layout, size_t index,
                        const Image& tile, std::string_view caption,
                        bool marked, const FrameColors& colors, Image* sheet,
                        std::string* why) {
  const TilePlace at = TileAt(layout, index);
  PlaceTile(tile, at.x, at.y, sheet);
  if (layout.captionHeight == 0) {
    return true;
  }
  return DrawCaptionBand(caption, at.x, at.y + layout.tileHeight,
                         layout.tileWidth, layout.captionHeight,
                         marked ? colors.markedBand : colors.band,
                         marked ? colors.markedInk : colors.ink, sheet, why);
}

}  // namespace devhost
