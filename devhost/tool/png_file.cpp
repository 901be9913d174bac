#include "devhost/tool/png_file.h"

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
#include <random>
#include <system_error>
#include <vector>

#include "devhost/tool/platform.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace devhost {
namespace {

namespace fs = std::filesystem;

// The largest file devhost reads: image data for 2^26 RGBA pixels even
// when stored without compression, and room for what else a file holds.
constexpr uintmax_t kLargestFileBytes = kLargestPngFileBytes;

// A fuzzing build takes any checksum, so that the fuzzer's changes reach
// what lies past the checks instead of stopping at them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckChecksums = false;
#else
constexpr bool kCheckChecksums = true;
#endif

constexpr unsigned char kSignature[8] = {0x89, 'P',  'N',  'G',
                                         '\r', '\n', 0x1A, '\n'};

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
  if (size > kLargestFileBytes) {
    *why = "a file of " + std::to_string(size >> 20) +
           " MB, more than devhost reads (" +
           std::to_string(kLargestFileBytes >> 20) + " MB)";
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
  if (size < sizeof(kSignature)) {
    *why = "truncated PNG file";
    return false;
  }
  size_t read = sizeof(kSignature);
  size_t kept = sizeof(kSignature);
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
    if (read == sizeof(kSignature) && !IsType(type, "IHDR")) {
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

// Temporary files are named ".NAME.PID-XXXXXXXX.tmp" beside the output
// NAME, by the process PID; NAME is cut short (at a character's start)
// where the whole would pass the file system's name limit.
constexpr size_t kTemporaryTail = 1 + 10 + 1 + 8 + 4;  // ".PID-XXXXXXXX.tmp"

// The part of the output's name that its temporary names start with.
std::string TemporaryStem(const std::string& name, size_t longestName) {
  const size_t room =
      longestName > kTemporaryTail + 1 ? longestName - kTemporaryTail - 1 : 1;
  size_t cut = name.size();
  if (cut > room) {
    cut = room;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
      --cut;  // not inside a UTF-8 sequence
    }
  }
  // Built by appending: a chain of string temporaries here draws a false
  // overlap warning from GCC 12 at -O3.
  std::string stem = ".";
  stem.append(name, 0, cut);
  return stem;
}

// A temporary name beside `path` that nothing uses yet.
std::string TemporaryNameFor(const fs::path& path, const fs::path& folder) {
  // One generator a thread: a batch writes from several threads at once.
  thread_local std::mt19937 draw{std::random_device{}()};
  const std::string stem =
      TemporaryStem(path.filename().string(), LongestFileName(folder.string()));
  std::error_code error;
  for (;;) {
    char tail[32];
    std::snprintf(tail, sizeof(tail), ".%lu-%08lx.tmp", CurrentProcessId(),
                  static_cast<unsigned long>(draw()));
    std::string name = stem;
    name.append(tail);
    fs::path candidate = folder / name;
    if (!fs::exists(candidate, error)) {
      return candidate.string();
    }
  }
}

// The id of the process that made `name`, when it is one of devhost's
// temporary names for an output whose names start with `stem`; else 0.
unsigned long TemporaryOwner(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() + 1 ||
      name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.') {
    return 0;
  }
  const std::string tail = name.substr(stem.size() + 1);
  unsigned long id = 0;
  size_t at = 0;
  while (at < tail.size() && at < 10 && std::isdigit(uint8_t(tail[at]))) {
    id = id * 10 + static_cast<unsigned long>(tail[at] - '0');
    ++at;
  }
  if (at == 0 || tail.size() != at + 1 + 8 + 4 || tail[at] != '-' ||
      tail.compare(at + 9, 4, ".tmp") != 0) {
    return 0;
  }
  for (size_t i = at + 1; i < at + 9; ++i) {
    if (!std::isxdigit(uint8_t(tail[i]))) {
      return 0;
    }
  }
  return id;
}

// Removes what an earlier write of `path` left behind when it was killed
// between writing its temporary file and renaming it: devhost's temporary
// names for this output whose process no longer runs.
void RemoveLeftovers(const fs::path& path) {
  const fs::path folder =
      path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string stem =
      TemporaryStem(path.filename().string(), LongestFileName(folder.string()));
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const unsigned long owner =
        TemporaryOwner(entry->path().filename().string(), stem);
    if (owner != 0 && owner != CurrentProcessId() && !ProcessIsAlive(owner) &&
        entry->is_regular_file(error)) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }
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
  const size_t compared = std::min(bytes.size(), sizeof(kSignature));
  if (std::memcmp(bytes.data(), kSignature, compared) != 0) {
    *why = "not a PNG file";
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
  Image image;
  try {
    image = Image::Blank(width, height);
  } catch (const std::bad_alloc&) {
    *why = "not enough memory for the decoded layer (" +
           LayerSizeText(source.width, source.height) + " pixels)";
    return false;
  }
  if (size != image.pixels.size() * sizeof(Pixel8)) {
    *why = "damaged PNG file: " + std::string(spng_strerror(SPNG_EINTERNAL));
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
    return false;
  }
  for (Pixel8& pixel : image.pixels) {
    unsigned char rgba[4];
    std::memcpy(rgba, &pixel, 4);
    pixel = Pixel8{rgba[3], rgba[0], rgba[1], rgba[2]};
  }
  *layer = std::move(image);
  return true;
}

bool ReadPngLayer(const std::string& path, Image* layer, std::string* why) {
  PngSource source;
  return OpenPng(path, &source, why) && DecodePng(source, layer, why);
}

std::vector<unsigned char> EncodePng(const Image& image, const PngNotes& notes,
                                     std::string* why,
                                     const PngCompression& compression) {
  Context context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (context == nullptr) {
    *why = "cannot encode: out of memory";
    return {};
  }
  spng_ihdr header{};
  header.width = static_cast<uint32_t>(image.width);
  header.height = static_cast<uint32_t>(image.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_ctx* c = context.get();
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
  // spng keeps pointers to the texts until the image is encoded.
  std::vector<spng_text> texts(notes.texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& keyword = notes.texts[i].first;
    std::snprintf(texts[i].keyword, sizeof(texts[i].keyword), "%s",
                  keyword.c_str());
    texts[i].type = SPNG_TEXT;
    texts[i].length = notes.texts[i].second.size();
    texts[i].text = const_cast<char*>(notes.texts[i].second.c_str());
  }
  if (error == 0 && !texts.empty()) {
    error = spng_set_text(c, texts.data(), static_cast<uint32_t>(texts.size()));
  }
  // Row by row: one row of RGBA at a time, not a second copy of the image.
  if (error == 0) {
    error = spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG,
                              SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  }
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

// What a stream is read by, at the least.
constexpr size_t kStreamBlock = size_t{1} << 16;

bool ReadPngStream(std::FILE* stream, size_t largestBytes,
                   std::vector<unsigned char>* bytes, std::string* why) {
  bytes->clear();
  size_t used = 0;
  for (;;) {
    // Room for the next block, growing by halves and never past one byte
    // over the limit, which is what tells a stream past it.
    if (bytes->size() - used < kStreamBlock) {
      const size_t wanted = std::min(
          largestBytes + 1, std::max(used + kStreamBlock, used / 2 * 3));
      try {
        bytes->reserve(wanted);  // exactly: resize alone would double
        bytes->resize(wanted);
      } catch (const std::bad_alloc&) {
        *why =
            "not enough memory to read it (" + MegabytesText(used) + " so far)";
        return false;
      }
    }
    // The signature alone first, so that a stream that is no PNG is
    // refused after its first eight bytes.
    const size_t room = used < sizeof(kSignature) ? sizeof(kSignature) - used
                                                  : bytes->size() - used;
    const size_t got = std::fread(bytes->data() + used, 1, room, stream);
    used += got;
    if (std::memcmp(bytes->data(), kSignature,
                    std::min(used, sizeof(kSignature))) != 0) {
      *why = "not a PNG file";
      return false;
    }
    if (used > largestBytes) {
      *why = "more than devhost reads (" + MegabytesText(largestBytes) + ")";
      return false;
    }
    if (got < room) {
      break;
    }
  }
  bytes->resize(used);
  if (std::ferror(stream)) {
    *why = "standard input cannot be read";
    return false;
  }
  if (bytes->empty()) {
    *why = "standard input is empty, not a PNG file";
    return false;
  }
  return true;
}

bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return ReadPngStream(stdin, kLargestPngFileBytes, bytes, why);
}

PendingPng::~PendingPng() {
  if (!temporary_.empty()) {
    std::error_code error;
    fs::remove(temporary_, error);
  }
  ForgetTemporary(&ticket_);
}

bool PendingPng::Prepare(const std::string& path, const Image& image,
                         const PngNotes& notes, std::string* why) {
  std::vector<unsigned char> file;
  try {
    file = EncodePng(image, notes, why);
  } catch (const std::bad_alloc&) {
    *why = "cannot be written: not enough memory to encode the image";
    return false;
  }
  return !file.empty() && PrepareBytes(path, file, why);
}

bool PendingPng::PrepareBytes(const std::string& path,
                              const std::vector<unsigned char>& file,
                              std::string* why) {
  std::error_code error;
  const fs::path target(path);
  if (target.filename().empty()) {
    *why = "not a file name";
    return false;
  }
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) {
    *why = "a folder; the output must be a file";
    return false;
  }
  // The rename would put a file in the place of a device or a pipe.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    *why = "not a regular file; devhost only ever replaces files";
    return false;
  }
  // The temporary file goes beside the output, on its file system, so that
  // the rename replaces it in one step.
  const fs::path folder =
      target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    *why = "cannot be written: no folder " + folder.string();
    return false;
  }
  path_ = path;
  temporary_ = TemporaryNameFor(target, folder);
  // Registered as it is made, so that an interrupt at any moment finds it.
  std::FILE* out = CreateTemporary(temporary_.c_str(), &ticket_);
  if (out == nullptr) {
    *why = std::string("cannot be written: ") + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  written = written && SyncToDisk(out);
  const int writeErrno = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    *why = std::string("cannot be written: ") +
           std::strerror(written ? errno : writeErrno);
    return false;  // the destructor removes the temporary file
  }
  // A replaced output keeps its mode and, where this user may, its owner.
  if (fs::is_regular_file(status)) {
    fs::permissions(temporary_, status.permissions(), error);
    KeepOwner(path_, temporary_);
  }
  return true;
}

bool PendingPng::Commit(std::string* why) {
  std::error_code error;
  fs::rename(temporary_, path_, error);
  if (error) {
    WaitIfInterrupted();  // an interrupt removed the file
    *why = "cannot be written: " + error.message();
    return false;
  }
  temporary_.clear();
  ForgetTemporary(&ticket_);
  const fs::path target(path_);
  const fs::path folder =
      target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The file is in place but not yet sure to outlast a power cut, and the
  // file it replaced is gone: it stays, and the failure is reported.
  if (!SyncFolder(folder.string())) {
    *why = std::string(
               "renamed into place, but its folder cannot be synced "
               "to the disk: ") +
           std::strerror(errno);
    return false;
  }
  RemoveLeftovers(target);
  return true;
}

bool WritePng(const std::string& path, const Image& image,
              const PngNotes& notes, std::string* why) {
  if (path == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<unsigned char> file = EncodePng(image, notes, why);
    if (file.empty()) {
      return false;
    }
    if (std::fwrite(file.data(), 1, file.size(), stdout) != file.size() ||
        std::fflush(stdout) != 0) {
      *why = std::string("standard output cannot be written: ") +
             std::strerror(errno);
      return false;
    }
    return true;
  }
  PendingPng pending;
  return pending.Prepare(path, image, notes, why) && pending.Commit(why);
}

}  // namespace devhost
