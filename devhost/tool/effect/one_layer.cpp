/*
 * Runs a one-layer command from option text to written file. Refusals that need no plug-in come
 * first, then a single exit code is threaded through opening, decoding and producing, each skipped
 * once the code is a failure. Writing waits until the session has closed, so a plug-in that fails
 * only at closing leaves no picture.
 */
#include "devhost/tool/effect/one_layer.h"

#include <new>

#include "devhost/tool/effect/layer_input.h"
#include "devhost/tool/io/paths.h"
#include "devhost/tool/io/png_output.h"

namespace devhost {

int RunOneLayerOnce(const EffectCommandArgs& args, const std::string& input,
                    const std::string& output, const ProduceFn& produce) {
  ParsedEffectOptions parsed;
  if (RefuseOutputName(output) ||
      !ParseEffectOptionsOrReport(args.options, &parsed) ||
      RefuseOverInput(input, output)) {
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
  if (code == kExitDone) {
    code =
        DecodeCheckedLayer(session, parsed, settings, input, &source, &layer);
  }
  Produced produced;
  if (code == kExitDone) {
    code = produce(session, layer, settings, &produced);
  }
  // Reached on failure too, since a session that opened only partly still has to be closed.
  code = CloseSession(&session, code);
  return code != kExitDone
             ? code
             : WriteOutput(output, produced.image, produced.notes);
}

int RunOneLayer(const EffectCommandArgs& args, const std::string& input,
                const std::string& output, const ProduceFn& produce) {
  try {
    return RunOneLayerOnce(args, input, output, produce);
  } catch (const std::bad_alloc&) {
    // Unwinding has already destroyed the session here, without passing through CloseSession.
    ReportFailure(InputSubject(input),
                  "not enough memory to render this layer");
    return kExitUsage;
  }
}

}  // namespace devhost
