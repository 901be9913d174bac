// PNG files as devhost reads and writes them, through libspng.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/limits.h"

namespace devhost {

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
// copy: *layer's, used again when it holds enough. False with *why, and
// *layer empty.
bool DecodePng(const PngSource& source, Image* layer, std::string* why);

// OpenPng and DecodePng in one.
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

}  // namespace devhost
