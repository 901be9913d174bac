// devhost's PNG reading at its limits and the safety of its writes, run as
// a process in a fresh folder each: files at each limit are read and files
// just past it refused with one line and no output; a layer is refused from
// its header when its output would be too large; and an output is replaced
// in one step beside itself, keeping its mode, under a name the file system
// takes, with the leftovers of a killed write cleared.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <spng.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devhost/tool/io/png_codec.h"
#include "devhost/tool/io/png_format.h"
#include "devhost/tool/io/standard_streams.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost_test::Bytes;
using devhost_test::Outcome;
using ::testing::HasSubstr;

constexpr size_t kMegabyte = size_t{1} << 20;

// --- Building files ---------------------------------------------------------

void PutU32(Bytes* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes->push_back(static_cast<unsigned char>(value >> shift));
  }
}

Bytes Chunk(const char type[5], const Bytes& data) {
  Bytes chunk;
  PutU32(&chunk, static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (!data.empty()) {  // crc32 of no buffer is its starting value, 0
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  }
  PutU32(&chunk, static_cast<uint32_t>(crc));
  return chunk;
}

// A zlib stream of `bytes` bytes all equal to `fill`, made a megabyte at a
// time.
Bytes Deflated(size_t bytes, unsigned char fill) {
  z_stream z{};
  deflateInit(&z, 9);
  const Bytes block(kMegabyte, fill);
  Bytes out;
  unsigned char buffer[65536];
  size_t left = bytes;
  int flush = Z_NO_FLUSH;
  do {
    const size_t take = std::min(left, block.size());
    z.next_in = const_cast<unsigned char*>(block.data());
    z.avail_in = static_cast<uInt>(take);
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof(buffer);
      deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof(buffer) - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return out;
}

// `file` with `chunks` put right after its header.
Bytes AfterHeader(const Bytes& file, const Bytes& chunks) {
  const size_t at = devhost_test::ChunkData(file, "IHDR") + 13 + 4;
  Bytes out(file.begin(), file.begin() + long(at));
  out.insert(out.end(), chunks.begin(), chunks.end());
  out.insert(out.end(), file.begin() + long(at), file.end());
  return out;
}

// A compressed text whose text inflates to `bytes` bytes.
Bytes CompressedText(size_t bytes) {
  Bytes data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const Bytes stream = Deflated(bytes, 'a');
  data.insert(data.end(), stream.begin(), stream.end());
  return Chunk("zTXt", data);
}

// A colour profile that inflates to `bytes` bytes.
Bytes Profile(size_t bytes) {
  Bytes data = {'p', 0, 0};
  const Bytes stream = Deflated(bytes, 0);
  data.insert(data.end(), stream.begin(), stream.end());
  return Chunk("iCCP", data);
}

// An international text, compressed, whose text inflates to `bytes` bytes.
Bytes CompressedInternationalText(size_t bytes) {
  // keyword, NUL, compressed, method 0, language "en", NUL, no translated
  // keyword, NUL, then the stream
  Bytes data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 'e', 'n', 0, 0};
  const Bytes stream = Deflated(bytes, 'i');
  data.insert(data.end(), stream.begin(), stream.end());
  return Chunk("iTXt", data);
}

Bytes Gray(uint32_t width, uint32_t height) {
  return devhost_test::EncodePng(width, height, SPNG_COLOR_TYPE_GRAYSCALE, 8,
                                 Bytes(size_t(width) * height, 200));
}

// A header for width x height with image data that is no image: what a
// decoder would refuse, were it run.
Bytes HeaderOnly(uint32_t width, uint32_t height) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32(&header, width);
  PutU32(&header, height);
  header.insert(header.end(), {8, 0, 0, 0, 0});
  for (const Bytes& chunk :
       {Chunk("IHDR", header), Chunk("IDAT", {1, 2, 3}), Chunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// --- The fixture ------------------------------------------------------------

class PngLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    std::string name =
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() /
              ("devhost-limits-" + std::to_string(seed()) + "-" + name);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  fs::path At(const std::string& name) const { return folder_ / name; }
  void Put(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(devhost_test::WriteFile(At(name), bytes)) << name;
  }
  Outcome Devhost(const std::string& arguments) {
    return devhost_test::RunDevhost(arguments, folder_);
  }
  // A bash script run in the folder, where `devhost` is devhost itself
  // (and $DEVHOST its path): the exit statuses of its last pipeline, in
  // order, and what the script wrote to standard error.
  struct Piped {
    std::vector<int> statuses;
    std::string err;
  };
  Piped Pipeline(const std::string& line) {
    const std::string script = folder_.string() + ".sh";
    const std::string statuses = folder_.string() + ".status";
    const std::string err = folder_.string() + ".stderr";
    std::ofstream(script) << "cd '" << folder_.string() << "' || exit 99\n"
                          << "exec 2>'" << err << "'\n"
                          << "DEVHOST='" << DEVHOST_PATH << "'\n"
                          << "devhost() { \"$DEVHOST\" \"$@\"; }\n"
                          << line << "\n"
                          << "echo \"${PIPESTATUS[@]}\" >'" << statuses
                          << "'\n";
    Piped piped;
    if (std::system(("bash '" + script + "'").c_str()) != -1) {
      std::istringstream words(Text(statuses));
      for (int status; words >> status;) {
        piped.statuses.push_back(status);
      }
      piped.err = Text(err);
    }
    for (const std::string& path : {script, statuses, err}) {
      std::error_code error;
      fs::remove(path, error);
    }
    return piped;
  }
  static std::string Text(const fs::path& path) {
    const Bytes bytes = devhost_test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  }
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      files.insert(entry.path().filename().string());
    }
    return files;
  }

  fs::path folder_;
};

// --- Reading at the limits ---------------------------------------------------

struct ReadCase {
  const char* name;
  Bytes (*file)();
  std::string options;
  // Rendered: the output's size. Refused: 0 x 0 and the report.
  int32_t width;
  int32_t height;
  std::string shown = "";
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class PngRead : public PngLimits,
                public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PngRead, RendersAtTheLimitAndRefusesPastIt) {
  const ReadCase& c = GetParam();
  Put("in.png", c.file());
  const Outcome run = Devhost("render in.png out.png " + c.options);
  if (c.width == 0) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("devhost: in.png: " + c.shown));
    EXPECT_EQ(Files(), std::set<std::string>{"in.png"});
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  devhost::Image output;
  std::string why;
  ASSERT_TRUE(devhost_test::DecodePng(devhost_test::ReadFile(At("out.png")),
                                      &output, &why))
      << why;
  EXPECT_EQ(output.width, c.width);
  EXPECT_EQ(output.height, c.height);
  EXPECT_EQ(Files(), (std::set<std::string>{"in.png", "out.png"}));
}

const Bytes& Small() {
  static const Bytes file = Gray(6, 5);
  return file;
}

// The small file with a chunk of this type after its header.
Bytes WithChunkOfType(const char type[5]) {
  return AfterHeader(Small(), Chunk(type, {'a', 0, 'b'}));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PngRead,
    ::testing::Values(
        // The host's 30000 a side: at it, and one past it.
        ReadCase{"AtTheSideLimit", [] { return Gray(30000, 1); }, "", 30000,
                 13},
        ReadCase{"PastTheSideLimit", [] { return Gray(1, 30001); }, "", 0, 0,
                 "a PNG of 1 x 30001 pixels, larger than the host's limit"},
        // Frame setup at its own limit: 15000 rows at 1/2 stay 15000.
        ReadCase{"FrameAtItsLimit", [] { return Gray(1, 14993); },
                 "--downsample 1/2", 8, 15000},
        // Within devhost's 2^26 pixels as a layer, past them as the output:
        // refused from the header, or the decoder would have found the
        // image data to be no image.
        ReadCase{"OutputPastThePixelLimit",
                 [] { return HeaderOnly(8190, 8190); }, "", 0, 0,
                 "frame setup asked for an output of 8202 x 8202 pixels"},
        // A compressed chunk of exactly 16 MB once inflated, and one byte
        // more; a decompression bomb of two chunks of 256 MB each.
        ReadCase{
            "CompressedChunkAtItsLimit",
            [] { return AfterHeader(Small(), CompressedText(16 * kMegabyte)); },
            "", 18, 17},
        ReadCase{
            "CompressedChunkPastItsLimit",
            [] { return AfterHeader(Small(), Profile(16 * kMegabyte + 1)); },
            "", 0, 0, "holds a compressed chunk larger than 16 MB"},
        ReadCase{"CompressedChunksPastTheirLimitInAll",
                 [] {
                   Bytes chunks;
                   for (int i = 0; i < 5; ++i) {
                     const Bytes text = CompressedText(14 * kMegabyte);
                     chunks.insert(chunks.end(), text.begin(), text.end());
                   }
                   return AfterHeader(Small(), chunks);
                 },
                 "", 0, 0, "holds compressed chunks larger than 64 MB in all"},
        // Compressed international text is measured as the others are.
        ReadCase{"CompressedInternationalTextAtItsLimit",
                 [] {
                   return AfterHeader(
                       Small(), CompressedInternationalText(16 * kMegabyte));
                 },
                 "", 18, 17},
        ReadCase{"CompressedInternationalTextPastItsLimit",
                 [] {
                   return AfterHeader(Small(), CompressedInternationalText(
                                                   16 * kMegabyte + 1));
                 },
                 "", 0, 0, "holds a compressed chunk larger than 16 MB"},
        // A chunk's type is four letters: a character just outside either
        // range of letters, or a digit, in any place is refused.
        ReadCase{"ChunkTypeWithADigit", [] { return WithChunkOfType("1EXt"); },
                 "", 0, 0, "damaged PNG file: a chunk's type is not a name"},
        ReadCase{"ChunkTypeWithABracket",
                 [] { return WithChunkOfType("t[Xt"); }, "", 0, 0,
                 "damaged PNG file: a chunk's type is not a name"},
        ReadCase{"ChunkTypeWithABacktick",
                 [] { return WithChunkOfType("tE`t"); }, "", 0, 0,
                 "damaged PNG file: a chunk's type is not a name"},
        ReadCase{"ChunkTypeWithAnAt", [] { return WithChunkOfType("tEX@"); },
                 "", 0, 0, "damaged PNG file: a chunk's type is not a name"},
        ReadCase{"ChunkTypeOfLetters", [] { return WithChunkOfType("zZaA"); },
                 "", 18, 17},
        ReadCase{"DecompressionBomb",
                 [] {
                   Bytes chunks = CompressedText(256 * kMegabyte);
                   const Bytes profile = Profile(256 * kMegabyte);
                   chunks.insert(chunks.end(), profile.begin(), profile.end());
                   return AfterHeader(Small(), chunks);
                 },
                 "", 0, 0, "holds a compressed chunk larger than 16 MB"},
        // Many small texts are no threat, and are not kept.
        ReadCase{"HundredThousandTexts",
                 [] {
                   Bytes chunks;
                   const Bytes text = Chunk(
                       "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
                   for (int i = 0; i < 100000; ++i) {
                     chunks.insert(chunks.end(), text.begin(), text.end());
                   }
                   return AfterHeader(Small(), chunks);
                 },
                 "", 18, 17},
        // Cut inside the last chunk's checksum, and inside the image data's.
        ReadCase{"CutInTheEndsChecksum",
                 [] { return Bytes(Small().begin(), Small().end() - 1); }, "",
                 0, 0, "truncated PNG file"},
        ReadCase{"CutInTheImageDatasChecksum",
                 [] { return Bytes(Small().begin(), Small().end() - 14); }, "",
                 0, 0, "truncated PNG file"},
        ReadCase{"AChunkBeforeTheHeader",
                 [] {
                   Bytes file(Small().begin(), Small().begin() + 8);
                   const Bytes text = Chunk("tEXt", {'a', 0, 'b'});
                   file.insert(file.end(), text.begin(), text.end());
                   file.insert(file.end(), Small().begin() + 8, Small().end());
                   return file;
                 },
                 "", 0, 0,
                 "damaged PNG file: the header is not the first chunk"}),
    [](const auto& test) { return std::string(test.param.name); });

// A batch whose middle file's render fails (its job buffers are larger
// than the host will give) goes on: the files before and after it are
// written, the failed one is named, and the exit code says some failed.
TEST_F(PngLimits, ABatchGoesOnPastAFailedRender) {
  Put("a.png", Small());
  Put("b.png", Gray(200, 150));
  Put("c.png", Gray(7, 9));
  const Outcome run = Devhost(
      "batch a.png b.png c.png --out-dir o --refuse-handles-over 20000");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err,
              HasSubstr("b.png: render failed with code 4: Not enough memory"));
  EXPECT_THAT(run.out, HasSubstr("2 written to o, 1 failed"));
  EXPECT_TRUE(fs::exists(At("o/a.png")));
  EXPECT_FALSE(fs::exists(At("o/b.png")));
  EXPECT_TRUE(fs::exists(At("o/c.png")));
}

// A file name cannot move the terminal's cursor: its control characters
// are shown as escapes, in a report and in what was written.
TEST_F(PngLimits, ControlCharactersInNamesAreShownEscaped) {
  Put("in.png", Small());
  const Outcome missing =
      Devhost("render \"$(printf 'n\\033[2J.png')\" out.png");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "devhost: n\\x1b[2J.png: no such file\n");
  const Outcome written =
      Devhost("render in.png \"$(printf 'o\\033[2J.png')\"");
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_THAT(written.out,
              HasSubstr("wrote o\\x1b[2J.png (18 x 17, layer at "));
  EXPECT_EQ(written.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(Files(), (std::set<std::string>{"in.png", "o\x1b[2J.png"}));
}

// --- Writing
// ------------------------------------------------------------------

TEST_F(PngLimits, ALongestLegalNameIsWritten) {
  Put("in.png", Small());
  const std::string name = std::string(251, 'n') + ".png";  // 255 bytes
  const Outcome run = Devhost("render in.png " + name);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(), (std::set<std::string>{"in.png", name}));
}

TEST_F(PngLimits, AReplacedOutputKeepsItsMode) {
  Put("in.png", Small());
  for (const fs::perms mode :
       {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    Put("out.png", {1, 2, 3});
    fs::permissions(At("out.png"), mode);
    const Outcome run = Devhost("render in.png out.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::status(At("out.png")).permissions(), mode);
    EXPECT_NE(devhost_test::ReadFile(At("out.png")), (Bytes{1, 2, 3}));
  }
}

// Only a user who may give files away can keep another owner's: root.
TEST_F(PngLimits, AReplacedOutputKeepsItsOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root may keep another user's file theirs";
  }
  Put("in.png", Small());
  Put("out.png", {1, 2, 3});
  ASSERT_EQ(chown(At("out.png").c_str(), 4321, 4322), 0);
  const Outcome run = Devhost("render in.png out.png");
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat status;
  ASSERT_EQ(stat(At("out.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
}

// What a write killed before its rename leaves is cleared by the next
// write of that output; the temporary names of a write still running, of
// other outputs, and files of other names stay.
TEST_F(PngLimits, ALeftoverOfAKilledWriteIsRemoved) {
  Put("in.png", Small());
  // A process id that is surely not running: past the kernel's limit.
  const std::string dead = std::to_string(1u << 23);
  const std::string alive = std::to_string(getpid());
  const std::set<std::string> kept = {
      ".out.png." + alive + "-0123abcd.tmp",   // a write still running
      ".other.png." + dead + "-0123abcd.tmp",  // another output's
      ".out.png.tmp",                          // not devhost's pattern
      ".out.png." + dead + "-0123abcd.tmp.bak",
  };
  const std::string leftover = ".out.png." + dead + "-89abcdef.tmp";
  for (const std::string& name : kept) {
    Put(name, {1});
  }
  Put(leftover, {1});
  const Outcome run = Devhost("render in.png out.png");
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> expected = kept;
  expected.insert({"in.png", "out.png"});
  EXPECT_EQ(Files(), expected);
}

// An output in another folder, on another file system where there is one:
// its temporary file is made beside it, so the rename works, and nothing
// is left in the working folder.
TEST_F(PngLimits, AnOutputOutsideTheWorkingFolderIsWrittenBesideItself) {
  Put("in.png", Small());
  fs::path elsewhere = fs::path("/dev/shm");
  struct stat here;
  struct stat there;
  if (stat(folder_.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev) {
    elsewhere = folder_.parent_path();
  }
  elsewhere /= folder_.filename().string() + "-elsewhere";
  fs::create_directories(elsewhere);
  const fs::path output = elsewhere / "out.png";
  const Outcome run = Devhost("render in.png '" + output.string() + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(output));
  std::set<std::string> there_files;
  for (const auto& entry : fs::directory_iterator(elsewhere)) {
    there_files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(there_files, std::set<std::string>{"out.png"});
  EXPECT_EQ(Files(), std::set<std::string>{"in.png"});
  std::error_code error;
  fs::remove_all(elsewhere, error);
}

// --- Reading at the file limit, and from standard input ---------------------

// A file of exactly the most devhost reads is read (what follows the end
// chunk is no part of the image); one byte more is refused unread.
TEST_F(PngLimits, AFileAtTheSizeLimitIsReadAndOneByteMoreIsNot) {
  Put("in.png", Small());
  fs::resize_file(At("in.png"), devhost::kLargestPngFileBytes);  // sparse
  const Outcome at = Devhost("render in.png out.png");
  EXPECT_EQ(at.status, 0) << at.err;
  EXPECT_TRUE(fs::exists(At("out.png")));
  fs::remove(At("out.png"));
  fs::resize_file(At("in.png"), devhost::kLargestPngFileBytes + 1);
  const Outcome past = Devhost("render in.png out.png");
  EXPECT_EQ(past.status, 2);
  EXPECT_EQ(past.err,
            "devhost: in.png: a file of 512 MB, more than devhost reads (512 "
            "MB)\n");
  EXPECT_EQ(Files(), std::set<std::string>{"in.png"});
}

// A stream is held to the same limit, and one that does not start with
// the signature is refused there, without reading on: the program feeding
// it is cut off.
TEST_F(PngLimits, StandardInputIsHeldToTheFileLimitAndItsSignature) {
  Put("in.png", Small());
  const size_t padding = devhost::kLargestPngFileBytes - Small().size();
  const Piped at = Pipeline("{ cat in.png; head -c " + std::to_string(padding) +
                            " /dev/zero; } | devhost render - out.png");
  EXPECT_EQ(at.statuses, (std::vector<int>{0, 0})) << at.err;
  EXPECT_TRUE(fs::exists(At("out.png")));
  fs::remove(At("out.png"));

  // A whole PNG, then more than the limit allows: the trailing bytes are
  // what is refused.
  const Piped past =
      Pipeline("{ cat in.png; head -c " + std::to_string(padding + 1) +
               " /dev/zero; } | devhost render - out.png");
  ASSERT_EQ(past.statuses.size(), 2u);
  EXPECT_EQ(past.statuses[1], 2);
  EXPECT_EQ(past.err,
            "devhost: standard input: trailing bytes after the PNG, more "
            "than devhost reads (512 MB in all); send the PNG alone\n");

  // A chunk that would pass the limit is refused from its length, before
  // its data is read: the program feeding it is cut off.
  const Piped large = Pipeline(
      "{ head -c 33 in.png; printf '\\040\\000\\000\\000prVt'; head -c "
      "600000000 /dev/zero; } | devhost render - out.png");
  ASSERT_EQ(large.statuses.size(), 2u);
  EXPECT_NE(large.statuses[0], 0) << "the stream was read to its end";
  EXPECT_EQ(large.statuses[1], 2);
  EXPECT_EQ(large.err,
            "devhost: standard input: more than devhost reads (512 MB)\n");

  const Piped zeros =
      Pipeline("head -c 100000000 /dev/zero | devhost render - out.png");
  ASSERT_EQ(zeros.statuses.size(), 2u);
  EXPECT_NE(zeros.statuses[0], 0) << "the stream was read to its end";
  EXPECT_EQ(zeros.statuses[1], 2);
  EXPECT_EQ(zeros.err, "devhost: standard input: not a PNG file\n");
  EXPECT_EQ(Files(), std::set<std::string>{"in.png"});
}

// The stream reader itself, at a small limit: a chunk that would pass it
// is refused from its length, unread; what follows the end chunk is read
// and dropped up to the limit and refused as trailing bytes past it; a
// stream that is no PNG, or whose chunks are malformed, is refused where
// that shows. What it keeps is the PNG's bytes, no more.
TEST(PngStream, IsReadChunkByChunkUpToItsLimit) {
  constexpr size_t kLimit = 100000;
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto join = [](std::vector<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
      joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
  };
  const Bytes header = Chunk("IHDR", Bytes(13, 1));
  const Bytes end = Chunk("IEND", {});
  const Bytes small = join({signature, header, end});
  // A private chunk that makes the whole PNG `total` bytes.
  const auto sized = [&](size_t total) {
    return join({signature, header,
                 Chunk("prVt", Bytes(total - small.size() - 12, 7)), end});
  };
  const Bytes lengthOut = {0x80, 0, 0, 0, 'I', 'D', 'A', 'T'};
  struct Case {
    const char* name;
    Bytes stream;
    bool read;
    std::string why;
    Bytes kept;     // when read
    long consumed;  // how far the stream was read; -1: past the limit
  };
  const Case cases[] = {
      {"a PNG at the limit", sized(kLimit), true, "", sized(kLimit), kLimit},
      {"a PNG one byte past it",
       sized(kLimit + 1),
       false,
       "more than devhost reads (0 MB)",
       {},
       long(kLimit + 1 - 4)},
      {"a chunk past it, refused unread",
       join({signature, header, Chunk("prVt", Bytes(kLimit, 7)), end}),
       false,
       "more than devhost reads (0 MB)",
       {},
       long(signature.size() + 25 + 8)},
      {"trailing bytes within the limit",
       join({small, Bytes(kLimit - small.size(), 0)}), true, "", small, kLimit},
      {"trailing bytes past the limit",
       join({small, Bytes(kLimit - small.size() + 1, 0)}),
       false,
       "trailing bytes after the PNG, more than devhost reads (0 MB in all); "
       "send the PNG alone",
       {},
       -1},
      {"not a PNG",
       join({{0x89, 'P', 'N', 'J'}, Bytes(kLimit, 0)}),
       false,
       "not a PNG file",
       {},
       8},
      {"the signature alone", signature, true, "", signature, 8},
      {"cut inside a chunk", Bytes(small.begin(), small.end() - 3), true, "",
       Bytes(small.begin(), small.end() - 3), long(small.size() - 3)},
      {"a chunk's type is not a name",
       join({signature, Bytes(kLimit, 0)}),
       false,
       "damaged PNG file: a chunk's type is not a name",
       {},
       16},
      {"a chunk's length out of range",
       join({signature, lengthOut, Bytes(kLimit, 0)}),
       false,
       "damaged PNG file: a chunk's length is out of range",
       {},
       16},
  };
  for (const Case& c : cases) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(c.stream.data(), 1, c.stream.size(), stream);
    std::rewind(stream);
    Bytes read;
    std::string why;
    EXPECT_EQ(devhost::ReadPngStream(stream, kLimit, &read, &why), c.read)
        << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    if (c.read) {
      EXPECT_EQ(read, c.kept) << c.name;
      EXPECT_EQ(read.capacity(), read.size()) << c.name;
    }
    const long consumed = std::ftell(stream);
    if (c.consumed >= 0) {
      EXPECT_EQ(consumed, c.consumed) << c.name;
    } else {
      EXPECT_GT(consumed, long(kLimit)) << c.name;
    }
    std::fclose(stream);
  }
  Bytes read;
  std::string why;
  std::FILE* empty = std::tmpfile();
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(devhost::ReadPngStream(empty, kLimit, &read, &why));
  EXPECT_EQ(why, "standard input is empty, not a PNG file");
  std::fclose(empty);
}

// --- Standard output
// ----------------------------------------------------------

// Standard output that cannot take the bytes fails with the reason, in one
// line: a full disk for the PNG and for a command's text, a reader that
// has gone for the PNG (devhost reports it rather than dying of it).
TEST_F(PngLimits, StandardOutputThatCannotBeWrittenFailsSayingWhy) {
  Put("in.png", Small());
  const Piped full = Pipeline("devhost composite in.png - >/dev/full");
  EXPECT_EQ(full.statuses, std::vector<int>{2});
  EXPECT_EQ(full.err,
            "devhost: -: standard output cannot be written: No space left "
            "on device\n");
  const Piped info = Pipeline("devhost info >/dev/full");
  EXPECT_EQ(info.statuses, std::vector<int>{2});
  EXPECT_EQ(info.err,
            "devhost: standard output cannot be written: No space left on "
            "device\n");

  // Far more than a pipe holds, so that the writes go on after the
  // reader has gone.
  std::mt19937 draw(7);
  devhost::Image noise = devhost::Image::Blank(700, 700);
  for (Pixel8& pixel : noise.pixels) {
    pixel = {uint8_t(draw()), uint8_t(draw()), uint8_t(draw()),
             uint8_t(draw())};
  }
  Put("noise.png", devhost_test::EncodeRgba8(noise));
  const Piped closed =
      Pipeline("devhost composite noise.png - | head -c 10 >/dev/null");
  EXPECT_EQ(closed.statuses, (std::vector<int>{2, 0}));
  EXPECT_EQ(closed.err,
            "devhost: -: standard output cannot be written: Broken pipe\n");
  EXPECT_EQ(Files(), (std::set<std::string>{"in.png", "noise.png"}));
}

// --- The writer
// ----------------------------------------------------------------

// Each axis's offset goes into its own field of oFFs, negated, in pixels.
TEST(PngWriter, OffsetsOfEachAxisAreWrittenApart) {
  struct Case {
    int32_t layerX;
    int32_t layerY;
  };
  for (const Case& c : {Case{4, 9}, Case{-2, 0}, Case{0, 30000}}) {
    const devhost::Image image = devhost::Image::Blank(3, 2);
    devhost::PngNotes notes;
    notes.layerX = c.layerX;
    notes.layerY = c.layerY;
    notes.hasLayerOffset = true;
    std::string why;
    const Bytes file = devhost::EncodePng(image, notes, &why);
    ASSERT_FALSE(file.empty()) << why;
    const size_t at = devhost_test::ChunkData(file, "oFFs");
    ASSERT_NE(at, 0u);
    auto signed32 = [&](size_t from) {
      return static_cast<int32_t>(
          (uint32_t{file[from]} << 24) | (uint32_t{file[from + 1]} << 16) |
          (uint32_t{file[from + 2]} << 8) | uint32_t{file[from + 3]});
    };
    EXPECT_EQ(signed32(at), -c.layerX) << c.layerX << ", " << c.layerY;
    EXPECT_EQ(signed32(at + 4), -c.layerY) << c.layerX << ", " << c.layerY;
    EXPECT_EQ(file[at + 8], 0);  // pixels
  }
}

// --- Durability
// -------------------------------------------------------------------

// After the rename, the output's own folder is synced, so that the new
// entry outlasts a power cut: seen in the system calls devhost makes.
TEST_F(PngLimits, TheOutputsFolderIsSyncedAfterTheRename) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  Put("in.png", Small());
  fs::create_directories(At("sub"));
  const std::string trace = folder_.string() + ".trace";
  const Piped run = Pipeline(
      // The leak checker cannot work under a tracer.
      "ASAN_OPTIONS=detect_leaks=0 strace -f -o '" + trace +
      "' -e trace=openat,close,rename,renameat,renameat2,fsync,fdatasync "
      "\"$DEVHOST\" render in.png sub/out.png >/dev/null");
  ASSERT_EQ(run.statuses, std::vector<int>{0}) << run.err;
  // strace's lines: "PID call(arguments) = result".
  auto result = [](const std::string& line) {
    const size_t at = line.rfind(" = ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 3);
  };
  auto argument = [](const std::string& line, const std::string& call) {
    const size_t at = line.find(call + "(");
    return at == std::string::npos
               ? -1
               : std::atoi(line.c_str() + at + call.size() + 1);
  };
  auto has = [](const std::string& line, const char* part) {
    return line.find(part) != std::string::npos;
  };
  std::ifstream lines(trace);
  std::set<int> folderDescriptors;
  bool afterRename = false;
  bool syncedAfterRename = false;
  for (std::string line; std::getline(lines, line);) {
    if (has(line, "openat(AT_FDCWD, \"sub\", ") && has(line, "O_DIRECTORY") &&
        result(line) >= 0) {
      folderDescriptors.insert(result(line));
    } else if (has(line, " close(")) {
      folderDescriptors.erase(argument(line, "close"));
    } else if (has(line, "rename") && has(line, "\"sub/.out.png.") &&
               has(line, ".tmp\"") && has(line, "\"sub/out.png\"") &&
               result(line) == 0) {
      afterRename = true;
    } else if (afterRename && result(line) == 0 &&
               (folderDescriptors.count(argument(line, "fsync")) != 0 ||
                folderDescriptors.count(argument(line, "fdatasync")) != 0)) {
      syncedAfterRename = true;
    }
  }
  std::error_code error;
  fs::remove(trace, error);
  EXPECT_TRUE(afterRename);
  EXPECT_TRUE(syncedAfterRename);
}

// --- Interrupted and killed batches ------------------------------------------

// Whether the process has its handler for SIGINT in place yet (Linux's
// own account of the signals a process catches).
bool CatchesInterrupts(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long caught =
          std::stoull(line.substr(7), nullptr, 16);
      return (caught >> (SIGINT - 1)) & 1;
    }
  }
  return false;
}

// devhost's temporary names: ".NAME.PID-XXXXXXXX.tmp".
bool IsTemporaryName(const std::string& name) {
  return name.size() > 14 && name[0] == '.' &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// A --jobs 8 batch stopped at random moments, by SIGINT and SIGTERM and
// then by SIGKILL: every file under its final name is byte for byte the
// full run's; an interrupted batch says so, exits 130 or 143 and leaves no
// temporary file; and the next full run leaves none either, whatever the
// killed ones left.
TEST_F(PngLimits, BatchesStoppedAtRandomMomentsLeaveNoTornOrTemporaryFile) {
  fs::create_directories(At("in"));
  std::mt19937 draw(std::random_device{}());
  for (int i = 0; i < 16; ++i) {
    devhost::Image layer = devhost::Image::Blank(500 + 16 * i, 400);
    for (Pixel8& pixel : layer.pixels) {
      pixel = {uint8_t(draw() % 2 ? 255 : draw()), uint8_t(draw()),
               uint8_t(draw()), uint8_t(draw())};
    }
    Put("in/layer" + std::to_string(i) + ".png",
        devhost_test::EncodeRgba8(layer));
  }
  const auto started = std::chrono::steady_clock::now();
  const Outcome full = Devhost("batch in --out-dir full --jobs 8");
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(full.status, 0) << full.err;
  std::map<std::string, Bytes> expected;
  for (const auto& entry : fs::directory_iterator(At("full"))) {
    expected[entry.path().filename().string()] =
        devhost_test::ReadFile(entry.path());
  }
  ASSERT_EQ(expected.size(), 16u);

  // The folder as a batch stopped before its first output leaves it.
  fs::create_directories(At("out"));
  const std::string devhost = DEVHOST_PATH;
  const std::string in = At("in").string();
  const std::string out = At("out").string();
  const std::string err = folder_.string() + ".stderr";
  const long longest =
      std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  // Within the first half of a full run's time, so that most rounds stop
  // a batch at work.
  int stopped = 0;
  for (const int signal :
       {SIGINT, SIGTERM, SIGINT, SIGTERM, SIGKILL, SIGKILL}) {
    const long delay = long(draw() % uint32_t(std::max(longest / 2, 1L)));
    SCOPED_TRACE("signal " + std::to_string(signal) + " after " +
                 std::to_string(delay) + " us");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* argv[] = {devhost.c_str(), "batch",  in.c_str(), "--out-dir",
                          out.c_str(),     "--jobs", "8",        nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, devhost.c_str(), &actions, nullptr,
                          const_cast<char* const*>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // The moment counts from when devhost can be interrupted at all.
    int status = 0;
    bool ended = false;
    while (!CatchesInterrupts(pid)) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_FALSE(ended) << "devhost ran to its end without catching SIGINT";
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      kill(pid, signal);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    const std::string said = Text(err);
    size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(At("out"))) {
      const std::string name = entry.path().filename().string();
      if (IsTemporaryName(name)) {
        ++temporaries;
        continue;
      }
      ASSERT_EQ(expected.count(name), 1u) << name;
      EXPECT_TRUE(devhost_test::ReadFile(entry.path()) == expected[name])
          << name << " differs from the full run's";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      continue;  // done before the signal came
    }
    ++stopped;
    if (signal == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << said;
    EXPECT_THAT(said,
                HasSubstr(signal == SIGINT ? "devhost: interrupted (SIGINT)"
                                           : "devhost: interrupted (SIGTERM)"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(!said.empty() && said.back() == '\n') << said;
    EXPECT_EQ(temporaries, 0u);
  }

  EXPECT_GT(stopped, 0) << "no round stopped a batch at work";

  const Outcome next = Devhost("batch in --out-dir out --jobs 8");
  ASSERT_EQ(next.status, 0) << next.err;
  std::map<std::string, Bytes> written;
  for (const auto& entry : fs::directory_iterator(At("out"))) {
    written[entry.path().filename().string()] =
        devhost_test::ReadFile(entry.path());
  }
  EXPECT_TRUE(written == expected);
  std::error_code error;
  fs::remove(err, error);
}

}  // namespace
