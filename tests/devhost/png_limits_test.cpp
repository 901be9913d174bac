// devhost's PNG reading at its limits and the safety of its writes, run as
// a process in a fresh folder each: files at each limit are read and files
// just past it refused with one line and no output; a layer is refused from
// its header when its output would be too large; and an output is replaced
// in one step beside itself, keeping its mode, under a name the file system
// takes, with the leftovers of a killed write cleared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>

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
  EXPECT_THAT(written.out, HasSubstr("wrote o\\x1b[2J.png (18 x 17, layer at "));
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

}  // namespace
