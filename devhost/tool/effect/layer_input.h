// The input layer of an effect command: a PNG file or standard input, read
// up to its header, checked against what frame setup would ask for, then
// decoded (and scaled for --scale).
#pragma once

#include <string>

#include "devhost/core/dev_host.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost {

// What is said of a layer without transparency, on standard error.
extern const char kOpaqueLayerWarning[];

// How reports name an input: a file, or standard input for "-".
std::string InputSubject(const std::string& input);

// The PNG from a file, or from standard input for "-", read up to its
// header. False with *why.
bool OpenLayer(const std::string& input, PngSource* source, std::string* why);

// The opened PNG `source` of `input` as the layer of a render in the
// session: refused when frame setup would ask for an output devhost does
// not render, before any of it is decoded (a scaled layer is checked at its
// own size, when it is rendered), then decoded and scaled; the file's bytes
// are let go; with --alpha-from luminance its alpha is made from its
// brightness, and otherwise *opaque (when given) says whether the layer has
// no transparency at all. kExitDone, or an exit code after its report.
int DecodeCheckedLayer(EffectSession& session,
                       const ParsedEffectOptions& parsed,
                       const EffectSettings& settings, const std::string& input,
                       PngSource* source, Image* layer, bool* opaque = nullptr);

}  // namespace devhost
