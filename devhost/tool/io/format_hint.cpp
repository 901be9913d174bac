#include "devhost/tool/io/format_hint.h"

#include <cstring>

namespace devhost {
namespace {

struct Signature {
  const char* format;
  size_t offset;  // where the signature starts
  const char* bytes;
  size_t size;
};

// The first bytes of the formats people are likely to have at hand.
constexpr Signature kSignatures[] = {
    {"JPEG", 0, "\xFF\xD8\xFF", 3},
    {"TIFF", 0, "II*\0", 4},
    {"TIFF", 0, "MM\0*", 4},
    {"GIF", 0, "GIF8", 4},
    {"BMP", 0, "BM", 2},
    {"WebP", 8, "WEBP", 4},
    {"OpenEXR", 0, "\x76\x2F\x31\x01", 4},
    {"a PSD file (layered image)", 0, "8BPS", 4},
    {"JPEG 2000", 0, "\0\0\0\x0CjP  ", 8},
    {"HEIF or AVIF", 4, "ftyp", 4},
    {"QOI", 0, "qoif", 4},
};

}  // namespace

std::string ImageFormatOf(const unsigned char* bytes, size_t size) {
  for (const Signature& signature : kSignatures) {
    if (size >= signature.offset + signature.size &&
        std::memcmp(bytes + signature.offset, signature.bytes,
                    signature.size) == 0) {
      // WebP is a RIFF file; other RIFF files are not images.
      if (signature.offset == 8 && std::memcmp(bytes, "RIFF", 4) != 0) {
        continue;
      }
      return signature.format;
    }
  }
  return "";
}

std::string NotPngText(const unsigned char* bytes, size_t size) {
  const std::string format = ImageFormatOf(bytes, size);
  return "not a PNG file" +
         (format.empty() ? std::string() : " (it looks like " + format + ")") +
         "; convert it to a PNG first, as with ImageMagick's `convert IN "
         "OUT.png` "
         "or `vips copy IN OUT.png`";
}

}  // namespace devhost
