/*
 * Reads settings from a JSON file or a PNG's text chunks, and checks a PNG for completeness
 * without decoding its pixels. Both PNG readers begin with OpenPngPastItsSignature, then walk the
 * chunks: 4-byte length, 4-byte type, data, 4-byte checksum. ReadSettingsFromPng seeks past chunks
 * it does not need and stops at the first match, while ReadWrittenOutput verifies each chunk
 * through the end chunk and hands back the texts unparsed.
 */
#include "devhost/tool/io/settings_files.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace devhost {
namespace {

// Each byte is widened before its shift, since as a plain int a shift by 24 could reach the sign
// bit. 00 00 01 02 gives 258.
uint32_t BigEndian(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
         uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// A "Settings" text is one line of words; no more is read of one.
constexpr uint32_t kLargestText = 64 << 10;

}  // namespace

bool ReadSettingsFile(const std::string& path, SettingsOptionText* settings,
                      std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read the settings file";
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last, partial read fails but leaves its bytes counted in gcount, so the second test keeps
  // them. Sixteen full buffers are exactly the limit and pass; one byte more is refused.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    text.append(buffer, size_t(in.gcount()));
    if (text.size() > kLargestSettingsFile) {
      *why = "larger than a settings file (1 MB)";
      return false;
    }
  }
  return ParseSettingsJson(text, settings, why);
}

// Opens a PNG file and reads past its signature; false, with why, when it
// cannot be read or is no PNG.
bool OpenPngPastItsSignature(const std::string& path, std::ifstream* in,
                             std::string* why) {
  in->open(path, std::ios::binary);
  if (!*in) {
    *why = "cannot read the file";
    return false;
  }
  static const unsigned char kSignature[8] = {0x89, 'P',  'N',  'G',
                                              '\r', '\n', 0x1A, '\n'};
  unsigned char signature[8];
  if (!in->read(reinterpret_cast<char*>(signature), 8) ||
      std::memcmp(signature, kSignature, 8) != 0) {
    *why = "not a PNG file";
    return false;
  }
  return true;
}

bool ReadSettingsFromPng(const std::string& path, SettingsOptionText* settings,
                         std::string* why) {
  std::ifstream in;
  if (!OpenPngPastItsSignature(path, &in, why)) {
    return false;
  }
  // Chunk by chunk, skipping the data of all but the text chunks.
  for (;;) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) {
      *why = "truncated PNG file";
      return false;
    }
    const uint32_t length = BigEndian(head);
    const bool text = std::memcmp(head + 4, "tEXt", 4) == 0;
    if (std::memcmp(head + 4, "IEND", 4) == 0) {
      break;
    }
    if (length > 0x7FFFFFFFu) {
      *why = "damaged PNG file";
      return false;
    }
    if (!text || length > kLargestText) {
      // The extra 4 bytes are the checksum, not verified for a skipped chunk. A seek past the end
      // may succeed; the next header read then reports the truncation.
      in.seekg(std::streamoff(length) + 4, std::ios::cur);
      if (!in) {
        *why = "truncated PNG file";
        return false;
      }
      continue;
    }
    std::vector<unsigned char> data(length + 4);
    if (!in.read(reinterpret_cast<char*>(data.data()),
                 std::streamsize(data.size()))) {
      *why = "truncated PNG file";
      return false;
    }
    uLong crc = crc32(0, head + 4, 4);
    if (length != 0) {
      crc = crc32(crc, data.data(), uInt(length));
    }
    if (crc != BigEndian(data.data() + length)) {
      *why = "damaged PNG file (a text chunk's checksum is wrong)";
      return false;
    }
    static const char kKeyword[] = "Settings";
    // sizeof counts the terminating zero, so 9 bytes are compared and the zero ending a tEXt
    // keyword must match too: "Settings2" does not pass. At least one byte of text must follow; a
    // 12-byte chunk leaves 3.
    if (length > sizeof(kKeyword) &&
        std::memcmp(data.data(), kKeyword, sizeof(kKeyword)) == 0) {
      const std::string words(data.begin() + sizeof(kKeyword),
                              data.begin() + length);
      return ParseSettingsWords(words, settings, why);
    }
  }
  *why = "holds no \"Settings\" text; devhost writes one into every PNG";
  return false;
}

bool ReadWrittenOutput(const std::string& path, WrittenOutput* output,
                       std::string* why) {
  std::ifstream in;
  if (!OpenPngPastItsSignature(path, &in, why)) {
    return false;
  }
  // Filled apart from *output, which stays untouched when a later chunk is refused.
  WrittenOutput found;
  std::vector<unsigned char> buffer(size_t{1} << 16);
  for (;;) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) {
      *why = "cut short (no end chunk)";
      return false;
    }
    const uint32_t length = BigEndian(head);
    if (length > 0x7FFFFFFFu) {
      *why = "damaged (a chunk's length is beyond what PNG allows)";
      return false;
    }
    // A text chunk is kept to be read; any other is only checked.
    const bool text = std::memcmp(head + 4, "tEXt", 4) == 0;
    if (text && length > kLargestText) {
      *why = "damaged (a text chunk longer than devhost writes)";
      return false;
    }
    std::vector<unsigned char> kept;
    // The checksum covers the type and the data but not the length, so an empty chunk is summed
    // over its type alone.
    uLong crc = crc32(0, head + 4, 4);
    // Fixed-size parts bound the memory used whatever length the file claims: 150000 bytes arrive
    // as 65536, 65536 and 18928.
    for (uint32_t left = length; left > 0;) {
      const uint32_t part = std::min<uint32_t>(left, uint32_t(buffer.size()));
      if (!in.read(reinterpret_cast<char*>(buffer.data()), part)) {
        *why = "cut short (no end chunk)";
        return false;
      }
      crc = crc32(crc, buffer.data(), uInt(part));
      if (text) {
        kept.insert(kept.end(), buffer.begin(), buffer.begin() + part);
      }
      left -= part;
    }
    unsigned char stored[4];
    if (!in.read(reinterpret_cast<char*>(stored), 4)) {
      *why = "cut short (no end chunk)";
      return false;
    }
    if (crc != BigEndian(stored)) {
      *why = "damaged (a chunk's checksum is wrong)";
      return false;
    }
    // Tested after the checksum, so a damaged end chunk is refused too.
    if (std::memcmp(head + 4, "IEND", 4) == 0) {
      break;
    }
    if (text) {
      // A text chunk without a zero separator is ignored. When a keyword repeats, the last value
      // wins, whereas ReadSettingsFromPng takes the first.
      const auto zero = std::find(kept.begin(), kept.end(), 0);
      if (zero != kept.end()) {
        const std::string keyword(kept.begin(), zero);
        std::string value(zero + 1, kept.end());
        if (keyword == "Settings") {
          found.hasSettings = true;
          found.settings = std::move(value);
        } else if (keyword == "Plug-in") {
          found.plugin = std::move(value);
        }
      }
    }
  }
  *output = std::move(found);
  return true;
}

}  // namespace devhost
