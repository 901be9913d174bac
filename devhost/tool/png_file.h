// PNG files as devhost reads and writes them, through libspng.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost {

// The host's limit on a side of any image it renders.
constexpr int32_t kLargestLayerSide = 30000;

// Reads a PNG of any type and depth that libspng reads, converted to 8-bit
// RGBA with straight alpha (a tRNS chunk applied, no gamma correction), as
// the layer the host hands over: its whole area the content rectangle.
// False with *why, a phrase naming the problem ("no such file", "not a PNG
// file", "truncated PNG file", ...).
bool ReadPngLayer(const std::string& path, Image* layer, std::string* why);

// What devhost writes beside the pixels of every PNG.
struct PngNotes {
  // Where the layer's top-left corner lies in the image (the origin frame
  // setup gave). The oFFs chunk holds the image's own position against the
  // layer, so the negated offset: a program that honours oFFs lines the
  // output up with the layer.
  int32_t layerX = 0;
  int32_t layerY = 0;
  bool hasLayerOffset = false;
  // tEXt chunks, keyword and text, in Latin-1 (devhost writes ASCII).
  std::vector<std::pair<std::string, std::string>> texts;
};

// How the encoder compresses: the zlib level (0 to 9), the row filters it
// may choose from (spng's SPNG_FILTER_CHOICE bits) and zlib's strategy.
// devhost's outputs are flat colour with alpha, runs of equal pixels that
// zlib's fastest level packs well unfiltered: on a 4K render
// (bench/png_bench.cpp) that is twice as fast as any filter and 9 times as
// fast as the library's default (level 6, filters chosen row by row), for a
// file twice that size, still about a hundredth of the raw pixels. The
// run-length strategy is no faster, and it cannot see a pixel repeat (four
// bytes apart): a white render comes out 17 times as large. Every setting
// writes a standard PNG.
struct PngCompression {
  int level = 1;
  int filters = 8;   // SPNG_FILTER_CHOICE_NONE
  int strategy = 0;  // zlib's: 0 default, 1 filtered, 2 Huffman only, 3 RLE
};

// The image as an RGBA PNG file, 8 bits per channel, with the notes. Empty
// with *why on failure.
std::vector<unsigned char> EncodePng(const Image& image, const PngNotes& notes,
                                     std::string* why,
                                     const PngCompression& compression = {});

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
  bool Prepare(const std::string& path, const Image& image,
               const PngNotes& notes, std::string* why);
  // The same with a file already encoded.
  bool PrepareBytes(const std::string& path,
                    const std::vector<unsigned char>& file, std::string* why);
  // The temporary file, once prepared.
  const std::string& TemporaryPath() const { return temporary_; }
  // Renames the temporary file to the path. False with *why.
  bool Commit(std::string* why);

 private:
  std::string path_;
  std::string temporary_;  // empty once renamed or removed
};

// Prepare and Commit in one; the path "-" is standard output.
bool WritePng(const std::string& path, const Image& image,
              const PngNotes& notes, std::string* why);

// Standard input, read to its end; false with *why.
bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why);

}  // namespace devhost
