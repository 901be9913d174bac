/*
 * Encodes and decodes PNGs in memory, each call with a libspng context of its own, moves whole
 * files between disk and byte vectors, and runs devhost through the shell. EncodeRgba8 only lays
 * out samples and leaves the encoding to EncodePng; DecodePng goes the other way. A libspng
 * failure comes back as an empty vector or as false, so callers check the result. Nothing is kept
 * between calls, but RunDevhost names its two capture files after the folder, so two runs at once
 * in one folder would overwrite each other's streams.
 */
#include "tests/devhost/png_fixture.h"

#include <spng.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace devhost_test {
namespace {

namespace fs = std::filesystem;

// Lets the unique_ptr release the context on every return path, the early error returns included.
struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

#ifndef _WIN32
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}
#endif

}  // namespace

Bytes EncodeRgba8(const devhost::Image& image) {
  Bytes samples;
  for (const Pixel8& pixel : image.pixels) {
    // Pixel8 stores alpha first, while PNG wants it last.
    samples.insert(samples.end(),
                   {pixel.red, pixel.green, pixel.blue, pixel.alpha});
  }
  return EncodePng(static_cast<uint32_t>(image.width),
                   static_cast<uint32_t>(image.height),
                   SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, samples);
}

Bytes EncodePng(uint32_t width, uint32_t height, uint8_t colorType,
                uint8_t bitDepth, const Bytes& samples,
                const std::vector<Pixel8>& palette) {
  Context context(spng_ctx_new(SPNG_CTX_ENCODER));
  // Without this option there would be no internal buffer for spng_get_png_buffer to hand over.
  spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = bitDepth;
  header.color_type = colorType;
  if (spng_set_ihdr(context.get(), &header) != 0) {
    return {};
  }
  // PNG keeps palette colours and their alphas in separate chunks, PLTE and tRNS, so each entry is
  // split over both. A palette has at most 256 entries, the size of both arrays.
  if (!palette.empty()) {
    spng_plte plte{};
    spng_trns trns{};
    plte.n_entries = static_cast<uint32_t>(palette.size());
    trns.n_type3_entries = static_cast<uint32_t>(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
      plte.entries[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
      trns.type3_alpha[i] = palette[i].alpha;
    }
    spng_set_plte(context.get(), &plte);
    spng_set_trns(context.get(), &trns);
  }
  // SPNG_FMT_PNG takes the samples in the header's own format, so their size must match width,
  // height, type and depth. FINALIZE also writes the end chunk.
  if (spng_encode_image(context.get(), samples.data(), samples.size(),
                        SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return {};
  }
  size_t length = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(context.get(), &length, &error);
  if (buffer == nullptr) {
    return {};
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  Bytes file(bytes, bytes + length);
  // Getting the buffer passed its ownership to this function, and libspng allocates with malloc by
  // default.
  std::free(buffer);
  return file;
}

bool DecodePng(const Bytes& file, devhost::Image* image, std::string* why) {
  Context context(spng_ctx_new(0));
  spng_set_png_buffer(context.get(), file.data(), file.size());
  spng_ihdr header{};
  size_t size = 0;
  int error = spng_get_ihdr(context.get(), &header);
  if (error == 0) {
    error = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
  }
  // After an error size is still 0 and the decode is skipped, so each failure reaches the one
  // report below.
  Bytes rgba(size);
  if (error == 0) {
    error = spng_decode_image(context.get(), rgba.data(), rgba.size(),
                              SPNG_FMT_RGBA8, 0);
  }
  if (error != 0) {
    *why = spng_strerror(error);
    return false;
  }
  // Decoding to RGBA8 converts other PNG types too, so only the header shows what the file really
  // held.
  if (header.bit_depth != 8 ||
      header.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) {
    *why = "not an 8-bit RGBA PNG";
    return false;
  }
  *image = devhost::Image::Blank(static_cast<int32_t>(header.width),
                                 static_cast<int32_t>(header.height));
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    // For pixel 1 the bytes are 4 to 7: alpha comes from 7, then red, green and blue from 4, 5 and
    // 6.
    image->pixels[i] = {rgba[4 * i + 3], rgba[4 * i], rgba[4 * i + 1],
                        rgba[4 * i + 2]};
  }
  return true;
}

bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// A file that cannot be opened reads as empty, just like an empty one.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in),
               std::istreambuf_iterator<char>());
}

// Walks the chunks by their lengths and stops at the first match. With a 13-byte IHDR at 8, its
// data is at 16 and the next chunk at 8 + 12 + 13 = 33. No data can start before 16, so 0 is free
// to mean not found.
size_t ChunkData(const Bytes& file, const char type[4]) {
  // After the 8-byte signature: length (4), type (4), data, CRC (4).
  for (size_t at = 8; at + 8 <= file.size();) {
    const size_t length = (size_t{file[at]} << 24) |
                          (size_t{file[at + 1]} << 16) |
                          (size_t{file[at + 2]} << 8) | file[at + 3];
    if (std::memcmp(&file[at + 4], type, 4) == 0) {
      return at + 8;
    }
    at += 12 + length;
  }
  return 0;
}

#ifndef _WIN32
// The folder should be an absolute path without a trailing slash or single quote: the shell opens
// the capture files after its cd, and the names are made by appending to the path.
Outcome RunDevhost(const std::string& arguments, const fs::path& folder) {
  // The captured streams live beside the folder, not in it, so that the
  // folder holds only what devhost wrote.
  const fs::path out = folder.string() + ".stdout";
  const fs::path err = folder.string() + ".stderr";
  const std::string command = "cd '" + folder.string() + "' && '" +
                              DEVHOST_PATH + "' " + arguments + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  Outcome run;
  const int status = std::system(command.c_str());
  // Otherwise status keeps its default of -1.
  if (status != -1 && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = ReadText(out);
  run.err = ReadText(err);
  // With an error_code, remove does not throw when a capture file was never made.
  std::error_code error;
  fs::remove(out, error);
  fs::remove(err, error);
  return run;
}
#endif

std::string Problems(const std::string& err) {
  std::string left;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    // Steps past the newline, so the line keeps it and start moves on even over an empty line; a
    // last line without one ends at the text's end.
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    // rfind from position 0 matches only at the line's start, so a failure that mentions "note: "
    // later on is kept.
    if (line.rfind("note: ", 0) != 0 && line.rfind("warning: ", 0) != 0) {
      left += line;
    }
    start = end;
  }
  return left;
}

}  // namespace devhost_test
