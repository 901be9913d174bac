// PNG files for devhost's process tests, made and read here with libspng
// directly (not through devhost's own PNG code), and devhost run as a
// process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"

namespace devhost_test {

using Bytes = std::vector<unsigned char>;

// An 8-bit RGBA PNG of the image.
Bytes EncodeRgba8(const devhost::Image& image);

// A PNG of any type: `samples` in the PNG's own layout (16-bit samples in
// the machine's byte order), with a palette and its alphas for an indexed
// image (`palette` empty otherwise).
Bytes EncodePng(uint32_t width, uint32_t height, uint8_t colorType,
                uint8_t bitDepth, const Bytes& samples,
                const std::vector<Pixel8>& palette = {});

// The PNG decoded to 8-bit RGBA; false with *why.
bool DecodePng(const Bytes& file, devhost::Image* image, std::string* why);

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// Offset of the first byte of chunk `type`'s data in `file`, or 0.
size_t ChunkData(const Bytes& file, const char type[4]);

struct Outcome {
  int status = -1;  // the exit code; -1 when devhost did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

// Standard error without its notes and warnings ("note: ...", "warning:
// ..." lines): what is left are the failures.
std::string Problems(const std::string& err);

#ifndef _WIN32
// devhost with `arguments` (as a shell would split them), in `folder`. Not
// on Windows, which has no such shell.
Outcome RunDevhost(const std::string& arguments,
                   const std::filesystem::path& folder);
#endif

}  // namespace devhost_test
