/*
 * Encodes an image as a PNG, writes it to a file or standard output, and turns the result into an
 * exit code. WriteOutput is the outermost step: it calls WritePng, which encodes the whole PNG in
 * memory before writing, then prints the line WroteText builds. The notes from NotesFor go into
 * the PNG and also give that line its layer position.
 */
#include "devhost/tool/io/png_output.h"

#include <cstdio>
#include <new>
#include <vector>

#include "devhost/tool/io/standard_streams.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {

std::vector<unsigned char> EncodeForWriting(const Image& image,
                                            const PngNotes& notes,
                                            std::string* why) {
  try {
    return EncodePng(image, notes, why);
  } catch (const std::bad_alloc&) {
    *why = "cannot be written: not enough memory to encode the image";
    return {};
  }
}

bool WritePng(const std::string& path, const Image& image,
              const PngNotes& notes, std::string* why) {
  if (IsStandardStream(path)) {
    const std::vector<unsigned char> file = EncodePng(image, notes, why);
    return !file.empty() && WriteStandardOutput(file, why);
  }
  const std::vector<unsigned char> file = EncodeForWriting(image, notes, why);
  PendingFile pending;
  // The chain stops at the first failure: nothing is prepared without an encoded file, and nothing
  // is committed unless Prepare succeeded.
  return !file.empty() && pending.Prepare(path, file, why) &&
         pending.Commit(why);
}

PngNotes NotesFor(int32_t layerX, int32_t layerY, const std::string& settings) {
  PngNotes notes;
  notes.layerX = layerX;
  notes.layerY = layerY;
  // Set even for a layer at 0,0, since WroteText goes by this flag and not by the coordinates.
  notes.hasLayerOffset = true;
  notes.texts.emplace_back("Software", "devhost");
  // ReadSettingsFromPng and ReadWrittenOutput match this keyword by its exact spelling.
  notes.texts.emplace_back("Settings", settings);
  return notes;
}

std::string PluginVersionText(uint32_t version) {
  // The longest result, "version 4294967295 (0xFFFFFFFF)", takes 31 characters and a terminating
  // zero.
  char text[48];
  std::snprintf(text, sizeof(text), "version %u (0x%08X)", unsigned(version),
                unsigned(version));
  return text;
}

PngNotes NotesFor(int32_t layerX, int32_t layerY, const std::string& settings,
                  uint32_t pluginVersion) {
  PngNotes notes = NotesFor(layerX, layerY, settings);
  notes.texts.emplace_back("Plug-in", PluginVersionText(pluginVersion));
  return notes;
}

std::string SizeText(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

std::string WroteText(const std::string& path, const Image& image,
                      const PngNotes& notes) {
  // A sheet or a row holds the layer at no one place.
  if (!notes.hasLayerOffset) {
    return "wrote " + Printable(path) + " (" + SizeText(image) + ")";
  }
  return "wrote " + Printable(path) + " (" + SizeText(image) + ", layer at " +
         std::to_string(notes.layerX) + "," + std::to_string(notes.layerY) +
         ")";
}

int WriteOutput(const std::string& path, const Image& image,
                const PngNotes& notes) {
  std::string why;
  if (!WritePng(path, image, notes, &why)) {
    ReportFailure(Named(path), why);
    return kExitUsage;
  }
  // Standard output holds the file itself.
  if (!IsStandardStream(path)) {
    std::printf("%s\n", WroteText(path, image, notes).c_str());
  }
  return kExitDone;
}

}  // namespace devhost
