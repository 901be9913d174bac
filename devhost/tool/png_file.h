// PNG files as devhost reads and writes them, through libspng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// The host's limit on a side of any image it renders.
constexpr int32_t kLargestLayerSide = 30000;

// The most a compressed ancillary chunk (a compressed text, a colour
// profile) may inflate to, and all of them together. devhost uses none of
// them; a file past these is refused as a decompression bomb.
constexpr size_t kLargestInflatedChunk = size_t{16} << 20;
constexpr size_t kLargestInflatedChunks = size_t{64} << 20;

// A PNG file read and checked up to its header: every chunk whole and with
// its checksum, and only the chunks devhost decodes kept (the header, the
// palette and its transparency, the image data, the end, and any critical
// chunk devhost does not know, for the decoder to refuse).
struct PngSource {
  std::vector<unsigned char> chunks;  // the signature and the kept chunks
  uint32_t width = 0;
  uint32_t height = 0;
};

// Reads the file at `path` into *source, refusing from the header a layer
// over the host's 30000 a side or over devhost's 2^26 pixels. False with
// *why, a phrase naming the problem ("no such file", "not a PNG file",
// "truncated PNG file", ...).
bool OpenPng(const std::string& path, PngSource* source, std::string* why);
// The same on bytes in memory, with the pixel limit given.
bool OpenPngBytes(std::vector<unsigned char> bytes, uint64_t largestPixels,
                  PngSource* source, std::string* why);

// Decodes an opened PNG of any type and depth that libspng reads into
// 8-bit RGBA with straight alpha (a tRNS chunk applied, no gamma
// correction), as the layer the host hands over: its whole area the
// content rectangle. The layer is decoded in its own memory, with no second
// copy. False with *why.
bool DecodePng(const PngSource& source, Image* layer, std::string* why);

// OpenPng and DecodePng in one.
bool ReadPngLayer(const std::string& path, Image* layer, std::string* why);

// An RGBA PNG, 8 bits per channel, written under a temporary name in the
// output's folder and renamed into place by Commit, so that a failure never
// leaves a file created or half-written. Destroyed uncommitted, it removes
// its temporary file.
class PendingPng {
 public:
  PendingPng() = default;
  ~PendingPng();
  PendingPng(const PendingPng&) = delete;
  PendingPng& operator=(const PendingPng&) = delete;

  // Encodes the image (the plug-in's bytes as they are) and writes the
  // temporary file. False with *why.
  bool Prepare(const std::string& path, const Image& image, std::string* why);
  // Renames the temporary file to the path. False with *why.
  bool Commit(std::string* why);

 private:
  std::string path_;
  std::string temporary_;  // empty once renamed or removed
};

// Prepare and Commit in one.
bool WritePng(const std::string& path, const Image& image, std::string* why);

}  // namespace devhost
