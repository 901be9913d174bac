// A PNG written where a command's output goes: a file, replaced safely, or
// standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/io/pending_file.h"
#include "devhost/tool/io/png_codec.h"

namespace devhost {

// The image encoded (the plug-in's bytes as they are), with running out of
// memory reported in *why as a file that cannot be written. Empty with *why
// on failure.
std::vector<unsigned char> EncodeForWriting(const Image& image,
                                            const PngNotes& notes,
                                            std::string* why);

// The image as an RGBA PNG at `path`, prepared and committed in one; the
// path "-" is standard output. False with *why.
bool WritePng(const std::string& path, const Image& image,
              const PngNotes& notes, std::string* why);

// What every output carries: the layer's place and the settings.
PngNotes NotesFor(int32_t layerX, int32_t layerY, const std::string& settings);

// The same with the version of the plug-in that drew it (global setup's
// number), in a "Plug-in" text: a batch resumed with --skip-existing keeps
// an output only when its settings and this text are this run's.
PngNotes NotesFor(int32_t layerX, int32_t layerY, const std::string& settings,
                  uint32_t pluginVersion);

// The "Plug-in" text for a version: "version 65536 (0x00010000)".
std::string PluginVersionText(uint32_t version);

// "W x H".
std::string SizeText(const Image& image);

// "wrote PATH (W x H, layer at X,Y)", or without the layer's place when the
// notes give none.
std::string WroteText(const std::string& path, const Image& image,
                      const PngNotes& notes);

// WritePng, then the wrote line on standard output (unless the file went
// there). kExitDone, or kExitUsage after its report.
int WriteOutput(const std::string& path, const Image& image,
                const PngNotes& notes);

}  // namespace devhost
