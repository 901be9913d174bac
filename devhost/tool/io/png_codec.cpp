#include "devhost/tool/io/png_codec.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "devhost/tool/io/format_hint.h"
#include "devhost/tool/io/png_format.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// A fuzzing build takes any checksum, so that the fuzzer's changes reach
// what lies past the checks instead of stopping at them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckChecksums = false;
#else
constexpr bool kCheckChecksums = true;
#endif

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// What a decoder's error means to the user.
std::string DecodeProblem(int error) {
  switch (error) {
    case SPNG_ESIGNATURE:
      return "not a PNG file";
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
      return "truncated PNG file";
    case SPNG_ECHUNK_CRC:
      return "damaged PNG file: a chunk's checksum is wrong";
    default:
      return std::string("damaged PNG file: ") + spng_strerror(error);
  }
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes,
                   std::string* why) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    *why = "no such file";
    return false;
  }
  if (fs::is_directory(status)) {
    *why = "a folder, not a PNG file";
    return false;
  }
  // A pipe or a device may never end.
  if (!fs::is_regular_file(status)) {
    *why = "not a regular file";
    return false;
  }
  const uintmax_t size = fs::file_size(path, error);
  if (error) {
    *why = "cannot be read";
    return false;
  }
  if (size == 0) {
    *why = "an empty file, not a PNG file";
    return false;
  }
  // Chunks hold at most 2^31 - 1 bytes each, but a file may hold many; one
  // devhost could never render is refused before it is read.
  if (size > kLargestPngFileBytes) {
    *why = "a file of " + std::to_string(size >> 20) +
           " MB, more than devhost reads (" +
           std::to_string(kLargestPngFileBytes >> 20) + " MB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot be read";
    return false;
  }
  try {
    bytes->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    *why = "not enough memory to read the file (" + std::to_string(size >> 20) +
           " MB)";
    return false;
  }
  in.read(reinterpret_cast<char*>(bytes->data()),
          static_cast<std::streamsize>(bytes->size()));
  if (in.bad() || static_cast<uintmax_t>(in.gcount()) != size) {
    *why = "cannot be read";
    return false;
  }
  return true;
}

uint32_t BigEndian32(const unsigned char* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) |
         (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

bool IsType(const unsigned char* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

bool IsTypeName(const unsigned char* type) {
  for (int i = 0; i < 4; ++i) {
    if (!std::isalpha(type[i])) {
      return false;
    }
  }
  return true;
}

// The chunks the decoder is given. An ancillary chunk (lower-case first
// letter) devhost makes no use of is dropped, once its checksum and, when
// compressed, its size inflated have been checked; a critical chunk is
// always kept, so that the decoder refuses one it does not know.
bool IsKept(const unsigned char* type) {
  return (type[0] & 0x20) == 0 || IsType(type, "tRNS");
}

std::string MegabytesText(size_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

// Where the compressed stream of an ancillary chunk starts within its data,
// or npos when the chunk holds none.
size_t CompressedStart(const unsigned char* type, const unsigned char* data,
                       size_t length) {
  constexpr size_t npos = ~size_t{0};
  const unsigned char* end = data + length;
  const unsigned char* keyword =
      static_cast<const unsigned char*>(std::memchr(data, '\0', length));
  if (keyword == nullptr) {
    return npos;
  }
  if (IsType(type, "zTXt") || IsType(type, "iCCP")) {
    // keyword, NUL, method byte, stream
    return keyword + 2 <= end ? size_t(keyword + 2 - data) : npos;
  }
  if (IsType(type, "iTXt")) {
    // keyword, NUL, flag, method, language, NUL, translated keyword, NUL
    if (keyword + 3 > end || keyword[1] == 0) {
      return npos;
    }
    const unsigned char* at = keyword + 3;
    for (int field = 0; field < 2; ++field) {
      at = static_cast<const unsigned char*>(
          std::memchr(at, '\0', size_t(end - at)));
      if (at == nullptr) {
        return npos;
      }
      ++at;
    }
    return size_t(at - data);
  }
  return npos;
}

// Inflates a stream into a small window only to count its size: false as
// soon as it passes `limit`. A stream that is not sound zlib counts as what
// it gave before the fault; the decoder does not see the chunk.
bool InflatesWithin(const unsigned char* stream, size_t length, size_t limit,
                    size_t* inflated) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    return true;
  }
  unsigned char window[16384];
  z.next_in = const_cast<unsigned char*>(stream);
  z.avail_in = static_cast<uInt>(length);
  *inflated = 0;
  bool within = true;
  for (;;) {
    z.next_out = window;
    z.avail_out = sizeof(window);
    const int result = inflate(&z, Z_NO_FLUSH);
    *inflated += sizeof(window) - z.avail_out;
    if (*inflated > limit) {
      within = false;
      break;
    }
    if (result != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) {
      break;
    }
  }
  inflateEnd(&z);
  return within;
}

// Walks the chunks of a file that starts with the signature, checks each,
// and keeps in place the ones the decoder is given.
bool KeepDecodedChunks(std::vector<unsigned char>* bytes, std::string* why) {
  unsigned char* file = bytes->data();
  const size_t size = bytes->size();
  if (size < sizeof(kPngSignature)) {
    *why = "truncated PNG file";
    return false;
  }
  size_t read = sizeof(kPngSignature);
  size_t kept = sizeof(kPngSignature);
  size_t inflatedInAll = 0;
  for (;;) {
    if (size - read < 12) {
      *why = "truncated PNG file";
      return false;
    }
    const uint32_t length = BigEndian32(file + read);
    const unsigned char* type = file + read + 4;
    if (length > 0x7FFFFFFFu) {
      *why = "damaged PNG file: a chunk's length is out of range";
      return false;
    }
    if (!IsTypeName(type)) {
      *why = "damaged PNG file: a chunk's type is not a name";
      return false;
    }
    // Cut anywhere in the chunk, its checksum included: truncated.
    if (size - read - 12 < length) {
      *why = "truncated PNG file";
      return false;
    }
    const unsigned char* data = file + read + 8;
    const uint32_t stored = BigEndian32(data + length);
    const uLong computed =
        crc32(crc32(0, type, 4), data, static_cast<uInt>(length));
    if (kCheckChecksums && stored != computed) {
      *why = "damaged PNG file: a chunk's checksum is wrong";
      return false;
    }
    if (read == sizeof(kPngSignature) && !IsType(type, "IHDR")) {
      *why = "damaged PNG file: the header is not the first chunk";
      return false;
    }
    const bool end = IsType(type, "IEND");
    const size_t chunkSize = size_t{length} + 12;
    if (IsKept(type)) {
      std::memmove(file + kept, file + read, chunkSize);
      kept += chunkSize;
    } else if (const size_t start = CompressedStart(type, data, length);
               start != ~size_t{0}) {
      size_t inflated = 0;
      if (!InflatesWithin(data + start, length - start, kLargestInflatedChunk,
                          &inflated)) {
        *why = "holds a compressed chunk larger than " +
               MegabytesText(kLargestInflatedChunk);
        return false;
      }
      inflatedInAll += inflated;
      if (inflatedInAll > kLargestInflatedChunks) {
        *why = "holds compressed chunks larger than " +
               MegabytesText(kLargestInflatedChunks) + " in all";
        return false;
      }
    }
    read += chunkSize;
    if (end) {
      break;  // what follows the end is not part of the image
    }
  }
  bytes->resize(kept);
  return true;
}

std::string LayerSizeText(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool OpenPngBytes(std::vector<unsigned char> bytes, uint64_t largestPixels,
                  PngSource* source, std::string* why) {
  if (bytes.empty()) {
    *why = "an empty file, not a PNG file";
    return false;
  }
  // A file shorter than the signature is only truncated if what there is
  // of it matches.
  const size_t compared = std::min(bytes.size(), sizeof(kPngSignature));
  if (std::memcmp(bytes.data(), kPngSignature, compared) != 0) {
    *why = NotPngText(bytes.data(), bytes.size());
    return false;
  }
  if (!KeepDecodedChunks(&bytes, why)) {
    return false;
  }
  Context context(spng_ctx_new(0));
  if (context == nullptr) {
    *why = "cannot be decoded: not enough memory";
    return false;
  }
  spng_ihdr header{};
  int error = spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
  if (error == 0) {
    error = spng_get_ihdr(context.get(), &header);
  }
  if (error != 0) {
    *why = DecodeProblem(error);
    return false;
  }
  if (header.width > uint32_t{kLargestLayerSide} ||
      header.height > uint32_t{kLargestLayerSide}) {
    *why = "a PNG of " + LayerSizeText(header.width, header.height) +
           " pixels, larger than the host's limit of " +
           std::to_string(kLargestLayerSide) + " pixels a side";
    return false;
  }
  if (uint64_t{header.width} * header.height > largestPixels) {
    *why = "a PNG of " + LayerSizeText(header.width, header.height) +
           " pixels, more than devhost renders (" +
           std::to_string(largestPixels) + " pixels)";
    return false;
  }
  source->chunks = std::move(bytes);
  source->width = header.width;
  source->height = header.height;
  return true;
}

bool OpenPng(const std::string& path, PngSource* source, std::string* why) {
  std::vector<unsigned char> bytes;
  return ReadWholeFile(path, &bytes, why) &&
         OpenPngBytes(std::move(bytes), kLargestLayerPixels, source, why);
}

bool DecodePng(const PngSource& source, Image* layer, std::string* why) {
  Context context(spng_ctx_new(0));
  if (context == nullptr) {
    *why = "cannot be decoded: not enough memory";
    return false;
  }
  // Nothing but the kept chunks reaches the decoder; these limits are a
  // second fence.
  int error = spng_set_chunk_limits(context.get(), kLargestInflatedChunk,
                                    kLargestInflatedChunk);
  // A damaged chunk is a damaged file, whatever the chunk: the decoder
  // would otherwise drop an ancillary chunk with a wrong checksum unsaid.
  if (error == 0) {
    const int action = kCheckChecksums ? SPNG_CRC_ERROR : SPNG_CRC_USE;
    error = spng_set_crc_action(context.get(), action, action);
  }
  if (error == 0) {
    error = spng_set_png_buffer(context.get(), source.chunks.data(),
                                source.chunks.size());
  }
  size_t size = 0;
  if (error == 0) {
    error = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
  }
  if (error != 0) {
    *why = DecodeProblem(error);
    return false;
  }
  const int32_t width = static_cast<int32_t>(source.width);
  const int32_t height = static_cast<int32_t>(source.height);
  // Into the caller's image, whose memory is used again when it is enough
  // (a batch worker's layer from frame to frame).
  Image& image = *layer;
  try {
    image.Resize(width, height);  // the decoder writes every pixel
  } catch (const std::bad_alloc&) {
    *why = "not enough memory for the decoded layer (" +
           LayerSizeText(source.width, source.height) + " pixels)";
    return false;
  }
  if (size != image.pixels.size() * sizeof(Pixel8)) {
    *why = "damaged PNG file: " + std::string(spng_strerror(SPNG_EINTERNAL));
    image = Image{};
    return false;
  }
  // Decoded as RGBA bytes into the layer's own memory, then each pixel put
  // in the host's byte order (alpha first) where it stands.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(image.pixels.data());
  error = spng_decode_image(context.get(), bytes, size, SPNG_FMT_RGBA8,
                            SPNG_DECODE_TRNS);
  if (error == 0) {
    // The chunks after the image, up to IEND: a file cut short after its
    // image data is truncated too.
    error = spng_decode_chunks(context.get());
  }
  if (error != 0) {
    *why = error == SPNG_EMEM ? "cannot be decoded: not enough memory"
                              : DecodeProblem(error);
    image = Image{};  // no half-decoded layer
    return false;
  }
  for (Pixel8& pixel : image.pixels) {
    unsigned char rgba[4];
    std::memcpy(rgba, &pixel, 4);
    pixel = Pixel8{rgba[3], rgba[0], rgba[1], rgba[2]};
  }
  return true;
}

bool ReadPngLayer(const std::string& path, Image* layer, std::string* why) {
  PngSource source;
  return OpenPng(path, &source, why) && DecodePng(source, layer, why);
}

namespace {

// The encoder's settings, header, offset and texts; spng keeps pointers to
// the texts, which `texts` holds, until the image is encoded. 0 or spng's
// error.
int SetUpEncoder(spng_ctx* c, const Image& image, const PngNotes& notes,
                 const PngCompression& compression,
                 std::vector<spng_text>* texts) {
  spng_ihdr header{};
  header.width = static_cast<uint32_t>(image.width);
  header.height = static_cast<uint32_t>(image.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int error = spng_set_option(c, SPNG_ENCODE_TO_BUFFER, 1);
  if (error == 0) {
    error = spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, compression.level);
  }
  if (error == 0) {
    error = spng_set_option(c, SPNG_FILTER_CHOICE, compression.filters);
  }
  if (error == 0) {
    error =
        spng_set_option(c, SPNG_IMG_COMPRESSION_STRATEGY, compression.strategy);
  }
  if (error == 0) {
    error = spng_set_ihdr(c, &header);
  }
  if (error == 0 && notes.hasLayerOffset) {
    spng_offs offs{};
    offs.x = -notes.layerX;
    offs.y = -notes.layerY;
    offs.unit_specifier = 0;  // pixels
    error = spng_set_offs(c, &offs);
  }
  texts->resize(notes.texts.size());
  for (size_t i = 0; i < texts->size(); ++i) {
    spng_text& text = (*texts)[i];
    const std::string& keyword = notes.texts[i].first;
    std::snprintf(text.keyword, sizeof(text.keyword), "%s", keyword.c_str());
    text.type = SPNG_TEXT;
    text.length = notes.texts[i].second.size();
    text.text = const_cast<char*>(notes.texts[i].second.c_str());
  }
  if (error == 0 && !texts->empty()) {
    error =
        spng_set_text(c, texts->data(), static_cast<uint32_t>(texts->size()));
  }
  return error;
}

// Row by row: one row of RGBA at a time, not a second copy of the image.
// 0 or spng's error.
int EncodeRows(spng_ctx* c, const Image& image) {
  int error = spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  std::vector<unsigned char> rgba(size_t(image.width) * 4);
  for (int32_t y = 0; error == 0 && y < image.height; ++y) {
    const Pixel8* row = &image.pixels[size_t(y) * size_t(image.width)];
    for (int32_t x = 0; x < image.width; ++x) {
      rgba[4 * size_t(x) + 0] = row[x].red;
      rgba[4 * size_t(x) + 1] = row[x].green;
      rgba[4 * size_t(x) + 2] = row[x].blue;
      rgba[4 * size_t(x) + 3] = row[x].alpha;
    }
    error = spng_encode_row(c, rgba.data(), rgba.size());
    // The last row ends the image.
    if (error == SPNG_EOI && y + 1 == image.height) {
      error = 0;
    }
  }
  return error;
}

}  // namespace

std::vector<unsigned char> EncodePng(const Image& image, const PngNotes& notes,
                                     std::string* why,
                                     const PngCompression& compression) {
  Context context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (context == nullptr) {
    *why = "cannot encode: out of memory";
    return {};
  }
  spng_ctx* c = context.get();
  std::vector<spng_text> texts;
  int error = SetUpEncoder(c, image, notes, compression, &texts);
  if (error == 0) {
    error = EncodeRows(c, image);
  }
  size_t length = 0;
  void* buffer = nullptr;
  if (error == 0) {
    buffer = spng_get_png_buffer(c, &length, &error);
  }
  if (error != 0 || buffer == nullptr) {
    std::free(buffer);
    *why = std::string("cannot encode: ") + spng_strerror(error);
    return {};
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  std::vector<unsigned char> file(bytes, bytes + length);
  std::free(buffer);
  return file;
}

}  // namespace devhost
