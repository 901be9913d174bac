// The pictures devhost serve draws for the page: the composite, a side
// over grey, the side-by-side row or the layer alone, from the stored
// layer through the one host session, with what devhost composite writes
// beside the same picture. Pixel work only.
#pragma once

#include <cstdint>

#include "devhost/tool/effect/session.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/serve/layer_store.h"
#include "devhost/tool/serve/picture_request.h"

namespace devhost {

// A draft is reduced until it has at most this many pixels.
constexpr uint64_t kDraftPixels = 600000;

struct Picture {
  Image image;
  int32_t layerX = 0;  // where the layer lies in the picture
  int32_t layerY = 0;
  Ratio reduced;            // the draft's reduction (1/1 for a full render)
  double milliseconds = 0;  // the two renders and the composition
  PngNotes notes;           // what devhost composite writes with it
};

// Draws what `request` asks for; the session must be held (it is the
// plug-in's one instance, and the layer's copies are made under it).
// kExitDone, or an exit code after its report.
int DrawPicture(EffectSession& host, const PictureRequest& request,
                Layer& layer, Picture* picture);

}  // namespace devhost
