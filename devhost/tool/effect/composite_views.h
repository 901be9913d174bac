// The views of a rendered composite that the page shows and downloads,
// each the picture and the notes its PNG file carries as devhost composite
// (with --side-by-side for the row) writes them: devhost serve's pictures
// and the page's module make them the same way.
#pragma once

#include <cstdint>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/options/composite_options.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost {

// The image over mid grey, as the side-by-side row shows each side.
Image OverGrey(const Image& side);

// `view` of the composite whose sides `parts` holds, rendered from `layer`
// with `settings` and `composite`, into *image, with the notes (the layer's
// place, the Settings text, the plug-in's version) in *notes. kExitDone, or
// an exit code after a one-line report naming `subject` (a side-by-side row
// over the picture limits). `parts` is taken: its composite may be moved.
int ComposeView(EffectSession& session, const Image& layer,
                const EffectSettings& settings,
                const CompositeSettings& composite, CompositeView view,
                const std::string& subject, CompositeParts* parts, Image* image,
                PngNotes* notes);

}  // namespace devhost
