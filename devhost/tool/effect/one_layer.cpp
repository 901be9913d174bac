/*
 * Takes a one-layer command from option text to written picture. The options and the output path
 * are checked before the input is opened, and the input's header is read before the plug-in is
 * loaded, so the cheap refusals come first. From there one exit code is threaded through the
 * steps: each runs only while it is still kExitDone, but the session is closed whatever the code
 * is.
 */
#include "devhost/tool/effect/one_layer.h"

#include <cstdio>
#include <new>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/png_output.h"
#include "devhost/tool/io/standard_streams.h"

namespace devhost {
namespace {

// Beside the wrote line, as the notes on the defaults are; not when standard
// output holds the picture, whose reader wants its bytes alone.
void WarnOpaqueLayer(const std::string& input, const std::string& output) {
  if (!IsStandardStream(output)) {
    std::printf("warning: %s: %s\n", Printable(InputSubject(input)).c_str(),
                kOpaqueLayerWarning);
  }
}

}  // namespace

int RunOneLayerOnce(const EffectCommandArgs& args, const std::string& input,
                    const std::string& output, const ProduceFn& produce,
                    const CheckSizeFn& check) {
  ParsedEffectOptions parsed;
  // The parse is negated because it returns true on success, while the Refuse calls return true to
  // refuse; the chain stops at the first refusal.
  if (RefuseOutputName(output) ||
      !ParseEffectOptionsOrReport(args.options, &parsed) ||
      RefuseOverInput(input, output) || RefuseProtectedOutput(output)) {
    return kExitUsage;
  }
  PngSource source;
  std::string why;
  if (!OpenLayer(input, &source, &why)) {
    ReportFailure(InputSubject(input), why);
    return kExitUsage;
  }
  EffectSession session(args.pluginPath);
  EffectSettings settings;
  Image layer;
  int code = OpenEffect(args, parsed, &session, &settings);
  if (code == kExitDone && check) {
    // The header gives the unscaled size, so `check` is handed the sides the layer will have once
    // scaled.
    const auto side = [&](uint32_t pixels) {
      return parsed.scaled ? ScaledSide(int32_t(pixels), parsed.scale)
                           : int32_t(pixels);
    };
    code = check(session, side(source.width), side(source.height), settings);
  }
  if (code == kExitDone) {
    bool opaque = false;
    code = DecodeCheckedLayer(session, parsed, settings, input, &source, &layer,
                              &opaque);
    if (code == kExitDone && opaque) {
      WarnOpaqueLayer(input, output);
    }
  }
  Produced produced;
  if (code == kExitDone) {
    code = produce(session, layer, settings, &produced);
  }
  // The close comes before the write: a fault that only shows at the close, such as a handle left
  // alive, means no picture is written.
  code = CloseSession(&session, code);
  return code != kExitDone
             ? code
             : WriteOutput(output, produced.image, produced.notes);
}

int RunOneLayer(const EffectCommandArgs& args, const std::string& input,
                const std::string& output, const ProduceFn& produce,
                const CheckSizeFn& check) {
  try {
    return RunOneLayerOnce(args, input, output, produce, check);
  } catch (const std::bad_alloc&) {
    ReportFailure(InputSubject(input),
                  "not enough memory to render this layer");
    return kExitUsage;
  }
}

}  // namespace devhost
