// The commands that render PNG files: render, preview, batch and demo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devhost/tool/param_options.h"

namespace devhost {

// What the effect commands share.
struct EffectCommandArgs {
  std::string pluginPath;
  EffectOptionText options;
  // devhost refuses any handle request above this many bytes, as a host
  // short of memory would.
  std::optional<uint32_t> refuseHandlesOver;
};

// Each returns the exit code, after a one-line report when it is not 0.

// IN rendered into OUT, at the size frame setup asks for.
int RunRenderCommand(const EffectCommandArgs& args, const std::string& input,
                     const std::string& output);

// IN's preview into OUT (the options' colour and side do not apply).
int RunPreviewCommand(const EffectCommandArgs& args, const std::string& input,
                      const std::string& output);

// Every input file, and every PNG in every input folder, rendered into
// outDir under its own file name; a failed file does not stop the others.
int RunBatchCommand(const EffectCommandArgs& args,
                    const std::vector<std::string>& inputs,
                    const std::string& outDir);

// The built-in layer rendered with the declared defaults, and its preview:
// DIR/demo.png and DIR/demo-preview.png.
int RunDemoCommand(const EffectCommandArgs& args, const std::string& dir);

}  // namespace devhost
