// The commands that render PNG files: render, preview, composite, sheet,
// batch and demo.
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

// The composite's own options, as typed; unset when not given.
struct CompositeOptionText {
  std::optional<std::string> highlightColor;
  std::optional<std::string> shadowColor;
  std::optional<std::string> highlightMode;
  std::optional<std::string> shadowMode;
  std::optional<std::string> highlightOpacity;
  std::optional<std::string> shadowOpacity;
  std::optional<std::string> background;
  bool sideBySide = false;
};

struct CompositeSettings;
struct PngNotes;

// The composite's options read; false after a one-line report naming the
// option.
bool ParseComposite(const CompositeOptionText& text,
                    CompositeSettings* settings);
// The composite's settings as name=value words, for the "Settings" chunk.
std::string CompositeText(const CompositeSettings& settings);
// What every output carries: the layer's place and the settings.
PngNotes NotesFor(int32_t layerX, int32_t layerY, const std::string& settings);

// Each returns the exit code, after a one-line report when it is not 0. An
// input "-" is standard input and an output "-" standard output; any other
// output name must end in ".png".

// IN rendered into OUT, at the size frame setup asks for.
int RunRenderCommand(const EffectCommandArgs& args, const std::string& input,
                     const std::string& output);

// IN's preview into OUT (the options' colour and side do not apply).
int RunPreviewCommand(const EffectCommandArgs& args, const std::string& input,
                      const std::string& output);

// IN's finished bevel into OUT: both sides rendered and laid over the layer
// over a background (composite.h); with sideBySide, the layer, each side and
// the composite in one row.
int RunCompositeCommand(const EffectCommandArgs& args,
                        const CompositeOptionText& composite,
                        const std::string& input, const std::string& output);

// One composite per value of one option ("blur=2,5,10", or "angle" alone
// for eight angles 45 degrees apart), in a grid.
int RunSheetCommand(const EffectCommandArgs& args,
                    const CompositeOptionText& composite,
                    const std::string& vary, const std::string& input,
                    const std::string& output);

struct BatchArgs {
  std::vector<std::string> inputs;
  std::string outDir;
  uint32_t jobs = 0;  // 0: one per core
  bool recursive = false;
};

// Every input file, and every PNG in every input folder, rendered into
// outDir under its own file name (and, when recursive, its sub-folder); a
// failed file does not stop the others. The files are rendered on `jobs`
// threads, each with its own session, and reported in input order.
int RunBatchCommand(const EffectCommandArgs& args, const BatchArgs& batch);

// The built-in layer and what the effect makes of it with the defaults:
// DIR/demo-layer.png, DIR/demo.png (the composite) and DIR/demo-preview.png.
int RunDemoCommand(const EffectCommandArgs& args, const std::string& dir);

}  // namespace devhost
