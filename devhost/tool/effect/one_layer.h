// The run of the one-layer commands (render, preview, composite, sheet):
// the options checked, the layer read, the effect opened, the picture made
// in that session, the session closed, and the picture written.
#pragma once

#include <functional>
#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect/open_effect.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/io/png_codec.h"

namespace devhost {

// One output and what goes with it.
struct Produced {
  Image image;
  PngNotes notes;
};

// What a command makes of the layer in the open session with the settings;
// it may take the layer over. kExitDone, or an exit code after its report.
using ProduceFn =
    std::function<int(EffectSession& session, Image& layer,
                      const EffectSettings& settings, Produced* out)>;

// Reads one layer, opens the effect, writes what `produce` makes of the
// layer in that session, and closes the effect. A layer is refused from its
// header when frame setup would ask for an output devhost does not render,
// before any of it is decoded. "Once": running out of memory is not caught
// here (RunOneLayer catches it).
int RunOneLayerOnce(const EffectCommandArgs& args, const std::string& input,
                    const std::string& output, const ProduceFn& produce);

// RunOneLayerOnce, with an allocation that fails anyway (a buffer of the
// composite, a row of the encoder) reported as one line, not as a crash.
int RunOneLayer(const EffectCommandArgs& args, const std::string& input,
                const std::string& output, const ProduceFn& produce);

}  // namespace devhost
