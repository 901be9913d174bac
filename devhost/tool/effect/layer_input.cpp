/*
 * Turns an input name into a layer in two stages. OpenLayer fills a PngSource without needing the
 * plug-in, while DecodeCheckedLayer needs an open session because its size check runs frame setup.
 * The PngSource carries the file's bytes between the two and comes back empty once decoding has
 * been tried.
 */
#include "devhost/tool/effect/layer_input.h"

#include <utility>
#include <vector>

#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/io/standard_streams.h"

namespace devhost {

std::string InputSubject(const std::string& input) {
  return IsStandardStream(input) ? "standard input" : Named(input);
}

bool OpenLayer(const std::string& input, PngSource* source, std::string* why) {
  if (!IsStandardStream(input)) {
    return OpenPng(input, source, why);
  }
  std::vector<unsigned char> bytes;
  return ReadStandardInput(&bytes, why) &&
         OpenPngBytes(std::move(bytes), kLargestLayerPixels, source, why);
}

int DecodeCheckedLayer(EffectSession& session,
                       const ParsedEffectOptions& parsed,
                       const EffectSettings& settings, const std::string& input,
                       PngSource* source, Image* layer) {
  std::string why;
  if (!parsed.scaled) {
    // CheckFrame has already reported its failure, so the code goes back as it is, with the source
    // still undecoded.
    const int code = session.CheckFrame(static_cast<int32_t>(source->width),
                                        static_cast<int32_t>(source->height),
                                        settings, input);
    if (code != kExitDone) {
      return code;
    }
  }
  // The result is held so that the bytes are released on success and failure alike, before scaling
  // allocates another image.
  const bool decoded = DecodePng(*source, layer, &why);
  *source = PngSource{};  // the file's bytes are done with
  if (!decoded) {
    ReportFailure(InputSubject(input), why);
    return kExitUsage;
  }
  if (parsed.scaled) {
    *layer = ScaleLayer(*layer, parsed.scale);
  }
  return kExitDone;
}

}  // namespace devhost
