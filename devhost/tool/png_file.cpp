#include "devhost/tool/png_file.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace devhost {
namespace {

namespace fs = std::filesystem;

// devhost renders outputs of at most 2^26 pixels, and an output is larger
// than its layer; a layer above that is refused before it is decoded.
constexpr uint64_t kLargestLayerPixels = uint64_t{1} << 26;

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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot be read";
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  if (in.bad()) {
    *why = "cannot be read";
    return false;
  }
  if (bytes->empty()) {
    *why = "an empty file, not a PNG file";
    return false;
  }
  return true;
}

// A name beside `path` that nothing uses yet.
std::string TemporaryNameFor(const fs::path& path) {
  static std::mt19937_64 draw{std::random_device{}()};
  std::error_code error;
  for (;;) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".%016llx.tmp",
                  static_cast<unsigned long long>(draw()));
    // Built by appending: a chain of string temporaries here draws a false
    // overlap warning from GCC 12 at -O3.
    std::string name = ".";
    name.append(path.filename().string());
    name.append(suffix);
    fs::path candidate = path.parent_path() / name;
    if (!fs::exists(candidate, error)) {
      return candidate.string();
    }
  }
}

}  // namespace

bool ReadPngLayer(const std::string& path, Image* layer, std::string* why) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, &bytes, why)) {
    return false;
  }
  // A file shorter than the signature is only truncated if what there is
  // of it matches.
  const size_t compared = std::min(bytes.size(), sizeof(kSignature));
  if (std::memcmp(bytes.data(), kSignature, compared) != 0) {
    *why = "not a PNG file";
    return false;
  }
  Context context(spng_ctx_new(0));
  if (context == nullptr) {
    *why = "cannot be decoded: out of memory";
    return false;
  }
  // A damaged chunk is a damaged file, whatever the chunk: the decoder
  // would otherwise drop an ancillary chunk with a wrong checksum unsaid.
  int error =
      spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (error == 0) {
    error = spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
  }
  spng_ihdr header{};
  if (error == 0) {
    error = spng_get_ihdr(context.get(), &header);
  }
  if (error != 0) {
    *why = DecodeProblem(error);
    return false;
  }
  if (header.width > uint32_t{kLargestLayerSide} ||
      header.height > uint32_t{kLargestLayerSide}) {
    *why = "a PNG of " + std::to_string(header.width) + " x " +
           std::to_string(header.height) +
           " pixels, larger than the host's limit of " +
           std::to_string(kLargestLayerSide) + " pixels a side";
    return false;
  }
  if (uint64_t{header.width} * header.height > kLargestLayerPixels) {
    *why = "a PNG of " + std::to_string(header.width) + " x " +
           std::to_string(header.height) +
           " pixels, more than devhost renders (" +
           std::to_string(kLargestLayerPixels) + " pixels)";
    return false;
  }
  size_t size = 0;
  error = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
  std::vector<unsigned char> rgba;
  if (error == 0) {
    rgba.resize(size);
    error = spng_decode_image(context.get(), rgba.data(), rgba.size(),
                              SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  if (error == 0) {
    // The chunks after the image, up to IEND: a file cut short after its
    // image data is truncated too.
    error = spng_decode_chunks(context.get());
  }
  if (error != 0) {
    *why = DecodeProblem(error);
    return false;
  }
  Image image = Image::Blank(static_cast<int32_t>(header.width),
                             static_cast<int32_t>(header.height));
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = Pixel8{rgba[4 * i + 3], rgba[4 * i + 0], rgba[4 * i + 1],
                             rgba[4 * i + 2]};
  }
  *layer = std::move(image);
  return true;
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

bool ReadStandardInput(std::vector<unsigned char>* bytes, std::string* why) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  bytes->clear();
  unsigned char block[1 << 16];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof(block), stdin);
    bytes->insert(bytes->end(), block, block + got);
    if (got < sizeof(block)) {
      break;
    }
  }
  if (std::ferror(stdin)) {
    *why = "standard input cannot be read";
    return false;
  }
  if (bytes->empty()) {
    *why = "standard input is empty, not a PNG file";
    return false;
  }
  return true;
}

PendingPng::~PendingPng() {
  if (!temporary_.empty()) {
    std::error_code error;
    fs::remove(temporary_, error);
  }
}

bool PendingPng::Prepare(const std::string& path, const Image& image,
                         const PngNotes& notes, std::string* why) {
  const std::vector<unsigned char> file = EncodePng(image, notes, why);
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
  const fs::path folder =
      target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    *why = "cannot be written: no folder " + folder.string();
    return false;
  }
  path_ = path;
  temporary_ = TemporaryNameFor(target);
  std::FILE* out = std::fopen(temporary_.c_str(), "wb");
  if (out == nullptr) {
    *why = std::string("cannot be written: ") + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  const bool written =
      std::fwrite(file.data(), 1, file.size(), out) == file.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    *why = std::string("cannot be written: ") +
           std::strerror(written ? errno : writeErrno);
    return false;  // the destructor removes the temporary file
  }
  return true;
}

bool PendingPng::Commit(std::string* why) {
  std::error_code error;
  fs::rename(temporary_, path_, error);
  if (error) {
    *why = "cannot be written: " + error.message();
    return false;
  }
  temporary_.clear();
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
      *why = "standard output cannot be written";
      return false;
    }
    return true;
  }
  PendingPng pending;
  return pending.Prepare(path, image, notes, why) && pending.Commit(why);
}

}  // namespace devhost
