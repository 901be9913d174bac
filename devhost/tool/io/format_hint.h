// What to tell someone who gave devhost a file that is not a PNG: what the
// file seems to be, from its first bytes, and how to convert it.
#pragma once

#include <cstddef>
#include <string>

namespace devhost {

// The name of the image format whose signature `bytes` start with (JPEG,
// TIFF, GIF, BMP, WebP, OpenEXR, PSD, ...), or "" when none is known.
std::string ImageFormatOf(const unsigned char* bytes, size_t size);

// "not a PNG file", followed by what the file seems to be and a hint on
// how to convert it to a PNG.
std::string NotPngText(const unsigned char* bytes, size_t size);

}  // namespace devhost
