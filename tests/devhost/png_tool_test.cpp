// devhost's PNG commands run as a process, as a user runs them, in a fresh
// folder each: what render, preview, batch and demo write, compared with the
// plug-in's renders made in-process (a different path: no process, no PNG);
// and every kind of bad input, bad option and failing plug-in, each with its
// one-line message, its exit code and no file left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "bevel_version.h"
#include "devhost/tool/image/alpha_source.h"
#include "devhost/tool/image/composite.h"
#include "devhost/tool/image/demo_layer.h"
#include "devhost/tool/image/scale_layer.h"
#include "devhost/tool/image/sheet_plan.h"
#include "devhost/tool/image/tiles.h"
#include "devhost/tool/options/composite_options.h"
#include "host/plugin_main.h"
#include "tests/devhost/clean_accounts.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost::Image;
using devhost::ParamValues;
using devhost::Ratio;
using devhost_test::Bytes;
using devhost_test::Outcome;
using devhost_test::RunDevhost;
using devhost_test::SameImage;
using ::testing::HasSubstr;
using ::testing::Not;

// The declared defaults, worked out from the parameter table: opaque white,
// 120 degrees, Depth 5.0, Blur 5.0, Down, Emboss, Shadow.
const ParamValues kDefaults{
    {255, 255, 255, 255}, 0x780000, 0x50000, 0x50000, 2, 1, 2};

// The fixture under all the tests here. It gives each test a folder of its own, with helpers that
// put files in, list what is there, decode a PNG and run devhost inside it. Its members are public
// because PutInputs, a free function, calls Put through a pointer to it.
class PngTool : public CleanAccountsTest {
 public:
  void SetUp() override {
    // The base class's set-up runs first and its tear-down last, so what CleanAccountsTest sets up
    // is in place for as long as the folder exists.
    CleanAccountsTest::SetUp();
    // A random number in the folder's name keeps two runs of the same test at one time, as from
    // two build trees, out of each other's folder; the test's name alone would be the same in
    // both.
    std::random_device seed;
    std::string name =
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test's name holds a slash, which in a path would make a sub-folder:
    // WritesThePlugInsBytes/Defaults becomes WritesThePlugInsBytes-Defaults, so that folder_ is
    // one level and remove_all on it takes everything away.
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() /
              ("devhost-png-" + std::to_string(seed()) + "-" + name);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure instead of throwing, and the result is
    // ignored: a folder that cannot be removed neither fails the test nor keeps the base class's
    // tear-down from running.
    std::error_code error;
    fs::remove_all(folder_, error);
    CleanAccountsTest::TearDown();
  }

  // The full path of a name in the test's folder. The names in a command line are relative to the
  // same folder, so At("out.png") is the file that "render layer.png out.png" writes.
  fs::path At(const std::string& name) const { return folder_ / name; }

  // Makes the folders on the way to the file first, so a name such as in/deeper/d.png needs no
  // set-up. The ASSERT returns from this helper alone: a failed write marks the test as failed,
  // but the caller goes on to its next line.
  void Put(const std::string& name, const Bytes& bytes) {
    fs::create_directories(At(name).parent_path());
    ASSERT_TRUE(devhost_test::WriteFile(At(name), bytes)) << name;
  }
  void PutLayer(const std::string& name, const Image& layer) {
    Put(name, devhost_test::EncodeRgba8(layer));
  }

  // Every file under the folder, by its path from the folder.
  std::set<std::string> Files() const {
    // A sorted set, so that comparing it with a list of names does not depend on the order in
    // which the file system gives the entries.
    std::set<std::string> files;
    // Only folders are left out: an empty folder is therefore invisible to this list, while a
    // named pipe is in it like a file. Tests that care about an empty folder ask fs::exists for it
    // instead.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (!entry.is_directory()) {
        files.insert(fs::relative(entry.path(), folder_).string());
      }
    }
    return files;
  }

  ::testing::AssertionResult Decoded(const std::string& name, Image* image) {
    // The decoder's reason becomes part of the assertion's message. Returning an AssertionResult,
    // instead of asserting here, lets the caller's ASSERT_TRUE end the test itself before it looks
    // at an image that was not filled in.
    std::string why;
    if (!devhost_test::DecodePng(devhost_test::ReadFile(At(name)), image,
                                 &why)) {
      return ::testing::AssertionFailure() << name << ": " << why;
    }
    return ::testing::AssertionSuccess();
  }

  // The arguments are one string, read as a shell reads a command line: colours with a # stand in
  // single quotes so that they are not taken as a comment, and "< layer.png" redirects standard
  // input.
  Outcome Devhost(const std::string& arguments) {
    return RunDevhost(arguments, folder_);
  }

  // Made in SetUp and removed in TearDown; the working folder of each devhost run and the root
  // that At and Files count from.
  fs::path folder_;
};

// The plug-in's own render of a layer, in-process.
devhost::RenderResult InProcess(const Image& layer, const ParamValues& values,
                                Ratio x = {}, Ratio y = {}) {
  // Calls the plug-in's entry point linked into this test, with the request filled in by hand, so
  // no option parsing, PNG reading or PNG writing takes part. What the process writes is compared
  // with this result, which carries the frame's size and the layer's place in it beside the
  // pixels.
  devhost::RenderRequest request;
  request.input = layer;
  request.values = values;
  request.downsampleX = x;
  request.downsampleY = y;
  return devhost::RunRender(PluginMain, request);
}

// Takes the values by copy, so kDefaults and a caller's own values stay as they were and calls can
// be nested: one With for what a test varies, another on top for the side to show.
ParamValues With(ParamValues values,
                 const std::function<void(ParamValues*)>& change) {
  change(&values);
  return values;
}

// --- Renders ---------------------------------------------------------------

struct RenderCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  const char* layer;
  std::string options;
  ParamValues values;  // what the options mean, worked out by hand
  // The downsample ratios for the in-process render. They must say the same as the downsample
  // options in the options text, since nothing here derives the one from the other.
  Ratio x{};
  Ratio y{};
  // Looked for in the file's bytes as one unbroken run, so the order of the settings and the way
  // each number is written are checked too: 5.0 must read depth=5 and a colour must be in
  // lower-case hex.
  std::string settings = "";  // part of the Settings text
};

// GoogleTest finds this by the type of its argument and uses it to show the parameter; without it
// a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

// Joins the folder fixture with the parameter, so that a TEST_P on it has both the helpers and
// GetParam().
class PngRender : public PngTool,
                  public ::testing::WithParamInterface<RenderCase> {};

// Compares one command line with the same render made in-process: first the pixels, then the line
// on standard output, the files left in the folder, and last the chunks that tell where the output
// lies and how it was made.
TEST_P(PngRender, WritesThePlugInsBytes) {
  const RenderCase& c = GetParam();
  const Image layer = devhost_test::FixtureLayer(c.layer);
  PutLayer("layer.png", layer);
  // The options come after both paths; an empty options text leaves a trailing blank, which adds
  // no argument.
  const Outcome run = Devhost("render layer.png out.png " + c.options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Image written;
  ASSERT_TRUE(Decoded("out.png", &written));
  // Uses the layer as it was made, not as devhost read it back, so a fault in reading the PNG
  // shows as a difference in the pixels.
  const devhost::RenderResult expected = InProcess(layer, c.values, c.x, c.y);
  ASSERT_EQ(expected.error, kHostOk) << expected.message;
  EXPECT_TRUE(SameImage(written, expected.output));
  EXPECT_THAT(
      run.out,
      HasSubstr("wrote out.png (" + std::to_string(expected.frameWidth) +
                " x " + std::to_string(expected.frameHeight) + ", layer at " +
                std::to_string(expected.frameOriginX) + "," +
                std::to_string(expected.frameOriginY) + ")"));
  // The whole listing is compared, so a temporary file left beside the output would fail the test
  // as surely as a missing output.
  EXPECT_EQ(Files(), (std::set<std::string>{"layer.png", "out.png"}));
  // The output's place against the layer, in pixels, and the settings.
  const Bytes file = devhost_test::ReadFile(At("out.png"));
  // ChunkData gives the position of a chunk's data in the file. It gives 0 for a chunk that is not
  // there, which no real chunk can have, as a PNG begins with its signature.
  const size_t offs = devhost_test::ChunkData(file, "oFFs");
  ASSERT_NE(offs, 0u);
  // Reads a signed 32-bit number with its high byte first, as PNG stores them. The bytes FF FF FF
  // FA make 0xFFFFFFFA, which the cast turns into -6.
  const auto word = [&](size_t at) {
    return int32_t(uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 |
                   uint32_t{file[at + 2]} << 8 | file[at + 3]);
  };
  // The signs are opposite because the two numbers look from opposite sides: the frame origin is
  // the layer's place in the output, and oFFs holds the output's place against the layer. A layer
  // at 6,6 in the output gives -6,-6 here.
  EXPECT_EQ(word(offs), -expected.frameOriginX);
  EXPECT_EQ(word(offs + 4), -expected.frameOriginY);
  EXPECT_EQ(file[offs + 8], 0);  // pixels
  // Built from both iterators, so the zero bytes in the file are kept and the search runs over its
  // whole length; made from a pointer alone, the string would end at the first zero.
  const std::string bytes(file.begin(), file.end());
  // A PNG text chunk is its keyword, a zero byte, then the text. The zero is added as a char,
  // because inside a literal it would end the C string. Finding the text in the raw bytes also
  // means that it is stored uncompressed.
  EXPECT_THAT(bytes, HasSubstr(std::string("Settings") + '\0' + "color=#"));
  EXPECT_THAT(bytes, HasSubstr(c.settings));
}

// The expected values are 16.16 fixed-point numbers: the upper 16 bits hold the whole part. Angle
// 45.5 is 0x2D8000 (0x2D is 45, 0x8000 a half) and Blur 12.5 is 0xC8000. The choices are numbered
// from 1: up 1 and down 2, emboss 1 and pillow-emboss 2, highlight 1 and shadow 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngRender,
    ::testing::Values(
        RenderCase{"Defaults",
                   "blobs",
                   "",
                   kDefaults,
                   {},
                   {},
                   "color=#ffffff angle=120 depth=5 blur=5 direction=down "
                   "style=emboss show=shadow downsample=1/1"},
        RenderCase{
            "EveryOption",
            "blobs",
            "--angle 45.5 --depth 7 --blur 12.5 --direction up "
            "--style pillow-emboss --show highlight --color '#5AC81E'",
            {{255, 0x5A, 0xC8, 0x1E}, 0x2D8000, 0x70000, 0xC8000, 1, 2, 1},
            {},
            {},
            "color=#5ac81e angle=45.5 depth=7 blur=12.5 direction=up "
            "style=pillow-emboss show=highlight"},
        // Colour names, #RGB, and choice words in any case.
        RenderCase{"WordsInAnyCase", "edge",
                   "--color ORANGE --direction Up --style Pillow-Emboss "
                   "--show HIGHLIGHT",
                   With(kDefaults,
                        [](ParamValues* v) {
                          // Alpha comes first in the braces, then red, green and blue. The name
                          // orange is #ffa500, which is 255, 165, 0.
                          v->color = {255, 255, 165, 0};
                          v->direction = 1;
                          v->style = 2;
                          v->showBevel = 1;
                        })},
        RenderCase{"ShortColour", "edge", "--color '#f80'",
                   With(kDefaults,
                        [](ParamValues* v) {
                          // In the short form each hex digit counts twice: f80 is ff 88 00, which
                          // is 255, 136, 0.
                          v->color = {255, 255, 136, 0};
                        })},
        RenderCase{"Downsampled",
                   "noise",
                   "--downsample-x 1/2 --downsample-y 1/4 --blur 20 --angle "
                   "-60 --color 0a1464",
                   With(kDefaults,
                        [](ParamValues* v) {
                          // 20 shifted up by 16 bits. The test writes 20, not a value scaled by
                          // the ratios: the downsample is passed beside the values and the plug-in
                          // takes it from there.
                          v->blur = 0x140000;
                          // A negative angle is passed on as it is, -60 x 65536, and not turned
                          // into 300 degrees; the separate argument "-60" must also not be
                          // mistaken for an option.
                          v->angle = -0x3C0000;
                          // A colour without its # is taken as well: 0a 14 64 is 10, 20, 100.
                          v->color = {255, 10, 20, 100};
                        }),
                   {1, 2},
                   {1, 4},
                   "downsample-x=1/2 downsample-y=1/4"},
        RenderCase{"BothDownsampled",
                   "blobs",
                   "--downsample 2/3",
                   kDefaults,
                   {2, 3},
                   {2, 3}},
        // 2.00001 is 131072.655 units and 0.1 is 6553.6: both to the
        // nearest.
        RenderCase{"Rounded", "edge", "--depth 2.00001 --blur=0.1",
                   With(kDefaults,
                        [](ParamValues* v) {
                          // 131072.655 goes up to 131073, which is 0x20001; cutting off the
                          // fraction would give 0x20000, the same as plain 2.
                          v->depth = 0x20001;
                          // 6553.6 goes up to 6554, where cutting off would give 6553. This case
                          // also gives the value with an equals sign.
                          v->blur = 6554;
                        })},
        RenderCase{"OnePixel", "dot", "--blur 0 --show highlight",
                   With(kDefaults,
                        [](ParamValues* v) {
                          // Zero is the lower end of Blur's range and must be taken as a value,
                          // not as an option left out, which would give the default of 5.
                          v->blur = 0;
                          v->showBevel = 1;
                        })}),
    [](const auto& test) { return std::string(test.param.name); });

// --scale reduces the layer first and renders it as a draft at that ratio:
// a reduced render of a full-size file.
TEST_F(PngTool, ScaleRendersTheReducedLayerAsADraft) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost("render layer.png out.png --scale 1/2");
  ASSERT_EQ(run.status, 0) << run.err;
  Image written;
  ASSERT_TRUE(Decoded("out.png", &written));
  // The order matters: the layer is reduced first, and the reduced layer is then rendered with 1/2
  // in both directions, so that lengths such as Blur shrink with it. The full layer rendered at
  // 1/2 would have another size.
  const devhost::RenderResult expected =
      InProcess(devhost::ScaleLayer(layer, {1, 2}), kDefaults, {1, 2}, {1, 2});
  EXPECT_TRUE(SameImage(written, expected.output));
  // About half the full render's size.
  EXPECT_EQ(written.width, layer.width / 2 + 2 + 5);
  // The settings say the layer was reduced, so that a render that takes
  // them from the file reduces it too and writes the same bytes.
  const Bytes file = devhost_test::ReadFile(At("out.png"));
  const std::string text(file.begin(), file.end());
  EXPECT_THAT(text, HasSubstr(" scale=1/2"));
  // The scale alone is written, because --scale sets the downsample itself. A command line that
  // gives both is refused, as the ScaleAndDownsample case below has it.
  EXPECT_THAT(text, Not(HasSubstr("downsample=")));
  const Outcome again =
      Devhost("render layer.png again.png --settings-from out.png");
  ASSERT_EQ(again.status, 0) << again.err;
  // Whole files are compared, so the settings text in the second file must match the first one's
  // too, not just the picture.
  EXPECT_EQ(devhost_test::ReadFile(At("again.png")), file);
}

// Where the layer's alpha came from is a setting too: a render that takes
// the settings from the file makes the same bytes; the layer's own alpha is
// not written out, so other renders' settings read as before.
TEST_F(PngTool, AlphaFromLuminanceIsKeptInTheSettings) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  for (const char* from : {"luminance", "alpha"}) {
    const std::string out = std::string(from) + ".png";
    const Outcome run =
        Devhost("render layer.png " + out + " --blur 3 --alpha-from " + from);
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes file = devhost_test::ReadFile(At(out));
    const std::string text(file.begin(), file.end());
    // Compares two truth values, so one line covers both rounds: the text must be there for
    // luminance and must be missing for alpha.
    EXPECT_EQ(text.find("alpha-from=luminance") != std::string::npos,
              std::string(from) == "luminance")
        << from;
    // The second round writes again.png over the one from the first: an output that already exists
    // and is not an input is replaced.
    const Outcome again =
        Devhost("render layer.png again.png --settings-from " + out);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(devhost_test::ReadFile(At("again.png")), file) << from;
  }
}

// Every type the PNG library reads becomes the same 8-bit RGBA layer.
TEST_F(PngTool, InputOfAnyTypeIsReadAsEightBitRgba) {
  // Builds one small layer in four encodings, each with the 8-bit RGBA layer it should be read as,
  // and renders them one after another under the same names. A difference then comes from how that
  // type was read.
  constexpr uint32_t kWidth = 20;
  constexpr uint32_t kHeight = 14;
  // A fixed seed: the C++ standard fixes the numbers mt19937 gives, so the layers are the same in
  // each run and on each platform.
  std::mt19937 draw(9);
  // Four colours, each with its alpha: what the indexed file can hold too.
  const std::vector<Pixel8> palette = {
      {0, 10, 20, 30}, {255, 200, 40, 90}, {128, 90, 90, 250}, {40, 0, 0, 0}};
  std::vector<uint8_t> index(kWidth * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // The inside is x 4 to 15 and y 3 to 10, a block of 12 x 8. It draws entries 1 to 3, whose
      // alphas are 255, 128 and 40; the border takes entry 0, which is fully transparent, so the
      // shape has an edge on each side.
      const bool inside = x > 3 && x < 16 && y > 2 && y < 11;
      index[y * kWidth + x] = static_cast<uint8_t>(inside ? 1 + draw() % 3 : 0);
    }
  }
  struct Encoding {
    const char* name;
    Image expected;  // the layer as 8-bit RGBA
    Bytes file;
  };
  std::vector<Encoding> encodings;
  {
    // Indexed, with the alphas in tRNS.
    Image expected = Image::Blank(kWidth, kHeight);
    // The palette's colours are kept even where the alpha is 0, so this is the layer exactly as
    // the file describes it.
    for (size_t i = 0; i < index.size(); ++i) {
      expected.pixels[i] = palette[index[i]];
    }
    // At 8 bits an indexed sample is one byte, the entry's number, so the indices are the image
    // data as they stand. The palette goes along for the encoder to write, alphas included.
    Bytes samples(index.begin(), index.end());
    encodings.push_back(
        {"indexed", expected,
         devhost_test::EncodePng(kWidth, kHeight, SPNG_COLOR_TYPE_INDEXED, 8,
                                 samples, palette)});
    // 16 bits per channel, each sample v * 257.
    Bytes wide;
    for (const Pixel8& p : expected.pixels) {
      for (uint8_t v : {p.red, p.green, p.blue, p.alpha}) {
        // Multiplying by 257 repeats the byte: 90 (0x5A) becomes 23130 (0x5A5A). Whether the upper
        // byte is kept or the value is scaled and rounded, it comes back as 90, so the expected
        // layer can stay the indexed one's.
        const uint16_t sample = static_cast<uint16_t>(v * 257);
        // The two bytes are copied in the machine's own order. As both are the same, the samples
        // are right whichever order the encoder expects.
        const unsigned char* bytes =
            reinterpret_cast<const unsigned char*>(&sample);
        wide.insert(wide.end(), bytes, bytes + 2);
      }
    }
    encodings.push_back(
        {"rgba16", expected,
         devhost_test::EncodePng(kWidth, kHeight,
                                 SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, wide)});
  }
  {
    // Grey with alpha, and opaque RGB.
    Image grey = Image::Blank(kWidth, kHeight);
    Image opaque = Image::Blank(kWidth, kHeight);
    Bytes greySamples;
    Bytes rgbSamples;
    for (size_t i = 0; i < index.size(); ++i) {
      // The top eight bits of a 32-bit draw, so the level runs from 0 to 255.
      const uint8_t level = static_cast<uint8_t>(draw() >> 24);
      // The grey layer takes its alpha from the same index map, so it has the same outline as the
      // two above it.
      const uint8_t alpha = palette[index[i]].alpha;
      grey.pixels[i] = {alpha, level, level, level};
      greySamples.insert(greySamples.end(), {level, alpha});
      // An RGB file has no alpha channel, so the layer expected from it is opaque throughout; its
      // outline is then the frame's own edge and not the inner block.
      const Pixel8 colour{255, level, uint8_t(255 - level), uint8_t(index[i])};
      opaque.pixels[i] = colour;
      rgbSamples.insert(rgbSamples.end(),
                        {colour.red, colour.green, colour.blue});
    }
    encodings.push_back({"grey-alpha", grey,
                         devhost_test::EncodePng(
                             kWidth, kHeight, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                             8, greySamples)});
    encodings.push_back(
        {"rgb", opaque,
         devhost_test::EncodePng(kWidth, kHeight, SPNG_COLOR_TYPE_TRUECOLOR, 8,
                                 rgbSamples)});
  }
  for (const Encoding& e : encodings) {
    // Stops at an encoding that came out empty, so that a fault in making the test's file is not
    // taken for one in devhost's reading.
    ASSERT_FALSE(e.file.empty()) << e.name;
    Put("layer.png", e.file);
    const Outcome run = Devhost("render layer.png out.png --show highlight");
    ASSERT_EQ(run.status, 0) << e.name << ": " << run.err;
    Image written;
    ASSERT_TRUE(Decoded("out.png", &written)) << e.name;
    const devhost::RenderResult expected = InProcess(
        e.expected, With(kDefaults, [](ParamValues* v) { v->showBevel = 1; }));
    EXPECT_TRUE(SameImage(written, expected.output)) << e.name;
  }
}

// --- Failures --------------------------------------------------------------

const std::string kNoMain = FAKE_NO_MAIN_PATH;
// The paths of the fake plug-ins come from the build as macros. The cases put them in single
// quotes on the command line, so a blank in a build folder's name does not split the argument.
const std::string kSetupFails = FAKE_SETUP_FAILS_PATH;
// Used here for its number of parameters, not for its handles: it declares none, while devhost's
// options set seven, the seven fields of kDefaults.
const std::string kDeclaresNothing = FAKE_LEAKS_HANDLE_PATH;
// Leaves one handle alive after its render. The render itself need not fail for devhost to refuse
// it: the case expects exit code 3 and no output file.
const std::string kRenderLeaks = FAKE_RENDER_LEAKS_PATH;
// Disposes of the same handle a second time. It is run through preview, so that misuse of the host
// is seen to be reported from that command too.
const std::string kRenderDisposesTwice = FAKE_RENDER_DISPOSES_TWICE_PATH;

// A good layer, and files that are not: each kind of bad input.
void PutInputs(PngTool* test) {
  // The damaged files are made from this one good file by cutting or changing its bytes, so each
  // differs from a file that works in a single way. The wide one is made apart: at 30001 pixels it
  // is one over the limit of 30000.
  const Bytes good =
      devhost_test::EncodeRgba8(devhost_test::FixtureLayer("blobs"));
  test->Put("good.png", good);
  // Zero bytes long: the file exists, so the message must differ from that for a missing one.
  test->Put("empty.png", {});
  test->Put("text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  // Cut at half its length, so the file stops before its image data is whole. The next file loses
  // just its last 12 bytes, which are the whole IEND chunk: four of length, four of type, no data
  // and four of checksum.
  test->Put("half.png",
            Bytes(good.begin(), good.begin() + long(good.size() / 2)));
  // Everything but IEND: cut after the image data.
  test->Put("no-end.png", Bytes(good.begin(), good.end() - 12));
  // A wrong checksum on the header.
  Bytes crc = good;
  // The header's data is 13 bytes, so this is the first byte of the checksum that follows it.
  // Flipping one bit with XOR makes it wrong whatever it was; setting a fixed value might by
  // chance be the right one.
  crc[devhost_test::ChunkData(crc, "IHDR") + 13] ^= 0x40;
  test->Put("crc.png", crc);
  // A wrong checksum on an ancillary chunk (a comment before the image
  // data), which a decoder may drop unsaid: damaged all the same.
  const size_t afterHeader = devhost_test::ChunkData(good, "IHDR") + 13 + 4;
  // The signature and the whole header chunk. The header's data begins at 16 (8 of signature, 4 of
  // length, 4 of type), and 16 + 13 + 4 = 33 bytes are copied.
  Bytes text(good.begin(), good.begin() + long(afterHeader));
  // Length 10, type, "Comment\0hi", and a checksum of zero.
  const Bytes chunk = {0,   0,   0,   10,  't', 'E', 'X', 't', 'C', 'o', 'm',
                       'm', 'e', 'n', 't', 0,   'h', 'i', 0,   0,   0,   0};
  // Put between the header and what follows it, a place where PNG allows a text chunk, so the
  // checksum is the one thing wrong with the file.
  text.insert(text.end(), chunk.begin(), chunk.end());
  text.insert(text.end(), good.begin() + long(afterHeader), good.end());
  test->Put("text-crc.png", text);
  // A sound PNG, one pixel high, wider than the host takes.
  test->Put("wide.png",
            devhost_test::EncodePng(30001, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8,
                                    Bytes(30001, 7)));
}

// One refused command line and what it must leave behind. The test makes the same inputs for each
// case, so a case needs to name just what is special about it.
struct FailureCase {
  const char* name;
  std::string arguments;
  // As the help tells them: 2 for bad usage or bad input, 3 for a plug-in that could not be
  // loaded, and 1 for an error the plug-in returned. The cases for misuse of the host expect 3 as
  // well.
  int status;
  // Parts and not the whole line, so a case can leave out words that belong to another one, such
  // as the hint at the end.
  std::vector<std::string> shown;  // parts of the one line on stderr
  // A case whose command names another output gives that one. Where the output is a folder or a
  // pipe it names a path below it, folder.png/good.png, so that a file put inside instead of being
  // refused would be found.
  std::string output = "out.png";  // must not exist afterwards
};

// Shows the failing case as a command line, which can be run by hand in a folder with the same
// inputs.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << "devhost " << c.arguments;
}

class PngFailure : public PngTool,
                   public ::testing::WithParamInterface<FailureCase> {};

// Checks the promise that holds for each failure: one line on standard error, the right exit code,
// and a folder that is the same as before the run.
TEST_P(PngFailure, IsOneLineWithItsCodeAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  PutInputs(this);
  // One plain folder to be named as the input and one with a .png name to be named as the output,
  // since an output without that ending is refused for its name before its kind matters.
  fs::create_directories(At("folder"));
  fs::create_directories(At("folder.png"));
  // Opening a pipe to read waits until someone opens it to write, and nobody does here. A devhost
  // that opened its input before looking at what kind of file it is would hang instead of failing.
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
  // Taken after the folders and pipes are made, so that the comparison after the run sees what
  // devhost itself added or removed.
  const std::set<std::string> before = Files();
  const Bytes goodBefore = devhost_test::ReadFile(At("good.png"));

  const Outcome run = Devhost(c.arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  // Exactly one line break: the message is ended, and no second line, such as a usage text, comes
  // with it.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_THAT(run.err, ::testing::StartsWith("devhost: "));
  for (const std::string& text : c.shown) {
    EXPECT_THAT(run.err, HasSubstr(text));
  }
  EXPECT_FALSE(fs::exists(At(c.output)));
  // The names of all files under the folder, so a leftover under a name nobody thought of is
  // noticed as well.
  EXPECT_EQ(Files(), before);  // no temporary file either
  // Matters for the case where the output is the input: the name would still be in the listing if
  // the file had been written over, so its bytes are compared.
  EXPECT_EQ(devhost_test::ReadFile(At("good.png")), goodBefore);
  // The listing holds names and not kinds, so it would not show a pipe replaced by a plain file of
  // the same name.
  EXPECT_EQ(fs::status(At("pipe")).type(), fs::file_type::fifo);
}

// Each case here ends with 2. They cover what can be wrong with the input first, then with the
// output's path. Two outputs reach a folder that is not there, once because it is missing and once
// because good.png is a file. The last one spells the input as ./good.png, so it must be
// recognised as the same file and not just the same text.
INSTANTIATE_TEST_SUITE_P(
    BadInput, PngFailure,
    ::testing::Values(
        FailureCase{"Missing",
                    "render missing.png out.png",
                    2,
                    {"missing.png: no such file"}},
        FailureCase{"Folder",
                    "render folder out.png",
                    2,
                    {"folder: a folder, not a PNG file"}},
        FailureCase{
            "Pipe", "render pipe out.png", 2, {"pipe: not a regular file"}},
        FailureCase{"Empty",
                    "render empty.png out.png",
                    2,
                    {"empty.png: an empty file"}},
        FailureCase{"NotAPng",
                    "render text.png out.png",
                    2,
                    {"text.png: not a PNG file"}},
        FailureCase{"Truncated",
                    "render half.png out.png",
                    2,
                    {"half.png: truncated PNG file"}},
        FailureCase{"CutBeforeItsEnd",
                    "render no-end.png out.png",
                    2,
                    {"no-end.png: truncated PNG file"}},
        FailureCase{"BadChecksum",
                    "render crc.png out.png",
                    2,
                    {"crc.png: damaged PNG file: a chunk's checksum is wrong"}},
        FailureCase{"BadChecksumOnAComment",
                    "render text-crc.png out.png",
                    2,
                    {"text-crc.png: damaged PNG file: a chunk's checksum is "
                     "wrong"}},
        FailureCase{"TooWide",
                    "render wide.png out.png",
                    2,
                    {"wide.png: a PNG of 30001 x 1 pixels, larger than the "
                     "host's limit of 30000"}},
        FailureCase{"PreviewOfABadFile",
                    "preview half.png out.png",
                    2,
                    {"half.png: truncated PNG file"}},
        FailureCase{"NoFolderForTheOutput",
                    "render good.png nowhere/out.png",
                    2,
                    {"nowhere/out.png: cannot be written: no folder nowhere"},
                    "nowhere/out.png"},
        FailureCase{"OutputUnderAFile",
                    "render good.png good.png/out.png",
                    2,
                    {"good.png/out.png: cannot be written: no folder "
                     "good.png"},
                    "good.png/out.png"},
        FailureCase{"EmptyInputPath",
                    "render '' out.png",
                    2,
                    {"devhost: \"\": no such file"}},
        FailureCase{"EmptyOutputPath",
                    "render good.png ''",
                    2,
                    {"devhost: \"\": not a .png name"}},
        FailureCase{"OutputNotNamedPng",
                    "render good.png out.jpg",
                    2,
                    {"devhost: out.jpg: not a .png name; devhost writes PNG "
                     "files only"},
                    "out.jpg"},
        FailureCase{"OutputNamedOnlyPng",
                    "render good.png .png/",
                    2,
                    {"not a .png name"},
                    ".png"},
        FailureCase{"EmptyDemoFolder",
                    "demo ''",
                    2,
                    {"devhost: \"\": the output folder cannot be made"},
                    "demo.png"},
        FailureCase{"OutputIsAFolder",
                    "render good.png folder.png",
                    2,
                    {"folder.png: a folder; the output must be a file"},
                    "folder.png/good.png"},
        FailureCase{"OutputIsAPipe",
                    "render good.png pipe.png",
                    2,
                    {"pipe.png: not a regular file"},
                    "pipe.png/good.png"},
        FailureCase{"OutputIsTheInput",
                    "render good.png ./good.png",
                    2,
                    {"./good.png: is the input file"},
                    "out.png"}),
    [](const auto& test) { return std::string(test.param.name); });

// Each case here ends with 2 and uses a good input, so the command line alone is at fault.
// BlurOutOfRange looks for the folder o: a bad value must be found before batch makes its output
// folder. In the --vary cases the message names the whole --vary argument first, then the one
// value in it that was refused.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, PngFailure,
    ::testing::Values(
        FailureCase{"UnknownOption",
                    "render good.png out.png --frobnicate",
                    2,
                    {"devhost: --frobnicate: not an option of render",
                     "(see devhost render --help)"}},
        // The option first, the nearest option, the command's help.
        FailureCase{"MisspeltOption",
                    "render good.png out.png --colour white",
                    2,
                    {"devhost: --colour: not an option of render; did you "
                     "mean --color? (see devhost render --help)"}},
        FailureCase{"MisspeltCompositeOption",
                    "composite good.png out.png --highlite-mode normal",
                    2,
                    {"--highlite-mode: not an option of composite; did you "
                     "mean --highlight-mode?"}},
        FailureCase{"OptionGivenTwice",
                    "render good.png out.png --blur 3 --blur=4",
                    2,
                    {"devhost: --blur: given twice; give each option once "
                     "(see devhost render --help)"}},
        FailureCase{"OneWordTooMany",
                    "render good.png out.png extra",
                    2,
                    {"\"extra\": one word more than render takes"}},
        FailureCase{"NoOutput", "render good.png", 2, {"OUT is required"}},
        FailureCase{"UnknownCommand",
                    "rendr good.png out.png",
                    2,
                    {"unknown command \"rendr\"", "(see devhost --help)"}},
        FailureCase{"NoCommand",
                    "",
                    2,
                    {"devhost: no command given; the commands are about, "
                     "info, render,",
                     "(see devhost --help)"}},
        FailureCase{"UnknownOptionWithoutACommand",
                    "--frobnicate",
                    2,
                    {"--frobnicate: unknown option"}},
        FailureCase{"Malformed",
                    "render good.png out.png --depth abc",
                    2,
                    {"--depth abc: not a decimal number"}},
        FailureCase{"OutOfRange",
                    "render good.png out.png --depth 25",
                    2,
                    {"--depth 25: out of range; \"Depth\" accepts 1.0 to "
                     "20.0"}},
        FailureCase{"BlurOutOfRange",
                    "batch good.png --out-dir o --blur 51",
                    2,
                    {"\"Blur\" accepts 0.0 to 50.0"},
                    "o"},
        FailureCase{"NotAChoice",
                    "render good.png out.png --style flat",
                    2,
                    {"--style flat: not a choice of \"Style\"; choose emboss "
                     "or pillow-emboss"}},
        FailureCase{"NotAColour",
                    "render good.png out.png --color whitish",
                    2,
                    {"--color whitish: not a colour"}},
        FailureCase{"NotABlendMode",
                    "composite good.png out.png --shadow-mode burn",
                    2,
                    {"--shadow-mode burn: not a mode; choose normal, screen "
                     "or multiply"}},
        FailureCase{"OpacityOverAHundred",
                    "composite good.png out.png --highlight-opacity 101",
                    2,
                    {"--highlight-opacity 101: above 100%"}},
        FailureCase{"NotABackground",
                    "composite good.png out.png --background stripes",
                    2,
                    {"--background stripes: not a background"}},
        FailureCase{"VaryUnknown",
                    "sheet good.png out.png --vary size=1,2",
                    2,
                    {"--vary size=1,2: not an option to vary"}},
        FailureCase{"VaryWithoutValues",
                    "sheet good.png out.png --vary blur",
                    2,
                    {"--vary blur: give the values"}},
        FailureCase{"VaryBadValue",
                    "sheet good.png out.png --vary blur=2,x",
                    2,
                    {"--vary blur=2,x: --blur x: not a decimal number"}},
        FailureCase{"VaryOutOfRange",
                    "sheet good.png out.png --vary depth=2,99",
                    2,
                    {"--vary depth=2,99: --depth 99: out of range"}},
        FailureCase{"VaryAndTheOption",
                    "sheet good.png out.png --vary blur=2,3 --blur 4",
                    2,
                    {"--vary blur and --blur both given"}},
        FailureCase{"ScaleAndDownsample",
                    "render good.png out.png --scale 1/2 --downsample 1/2",
                    2,
                    {"--scale 1/2: --scale sets the downsample itself"}},
        FailureCase{"ScaleEnlarging",
                    "render good.png out.png --scale 2/1",
                    2,
                    {"--scale 2/1: N must not exceed D"}},
        FailureCase{"Enlarging",
                    "render good.png out.png --downsample 3/2",
                    2,
                    {"--downsample 3/2: N must not exceed D"}},
        FailureCase{"OnlyOneDirection",
                    "render good.png out.png --downsample-x 1/2",
                    2,
                    {"--downsample-x requires --downsample-y"}},
        FailureCase{"BothKindsOfRatio",
                    "render good.png out.png --downsample 1/2 --downsample-x "
                    "1/2 --downsample-y 1/2",
                    2,
                    {"excludes"}},
        // Frame setup asks for 30000 x 30000 at 1/1000: more than devhost
        // allocates.
        FailureCase{"OutputTooLarge",
                    "render good.png out.png --downsample 1/1000",
                    2,
                    {"good.png: frame setup asked for an output of 30000 x "
                     "30000 pixels"}},
        FailureCase{"PreviewTakesNoSide",
                    "preview good.png out.png --show highlight",
                    2,
                    {"--show"}},
        FailureCase{"PreviewTakesNoColour",
                    "preview good.png out.png --color 000000",
                    2,
                    {"--color"}}),
    [](const auto& test) { return std::string(test.param.name); });

// All but the last case end with 3, whether the plug-in cannot be loaded, refuses to start,
// declares other parameters or misuses its host; the message names the plug-in's file where a case
// lists its path. OutOfMemory ends with 1, because there the plug-in ran and returned an error of
// its own, and the message names the input instead.
INSTANTIATE_TEST_SUITE_P(
    PlugIn, PngFailure,
    ::testing::Values(
        FailureCase{"Missing",
                    "render good.png out.png --plugin /nonexistent/VXE.so",
                    3,
                    {"/nonexistent/VXE.so: no such file"}},
        FailureCase{"NoMain",
                    "render good.png out.png --plugin '" + kNoMain + "'",
                    3,
                    {kNoMain, "no entry point \"main\""}},
        FailureCase{"SetupFails",
                    "preview good.png out.png --plugin '" + kSetupFails + "'",
                    3,
                    {kSetupFails,
                     "global setup failed with code 13: the fake "
                     "refuses to start"}},
        FailureCase{
            "DeclaresOtherParameters",
            "render good.png out.png --plugin '" + kDeclaresNothing + "'",
            3,
            {"declared 0 parameters; devhost's options set 7"}},
        FailureCase{"LeaksAHandle",
                    "render good.png out.png --plugin '" + kRenderLeaks + "'",
                    3,
                    {kRenderLeaks, "misused the host",
                     "render left 1 handle(s) alive"}},
        FailureCase{
            "DisposesTwice",
            "preview good.png out.png --plugin '" + kRenderDisposesTwice + "'",
            3,
            {"misused the host", "was already disposed"}},
        // The plug-in's own out-of-memory error, with its message.
        FailureCase{"OutOfMemory",
                    "render good.png out.png --refuse-handles-over 2000",
                    1,
                    {"good.png: render failed with code 4: Not enough memory "
                     "to create blur for Pixvale Layer Effect."}}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Preview, batch, demo, help -------------------------------------------

TEST_F(PngTool, PreviewIsTheLayerWithBothSidesLaidOver) {
  // The preview's expected picture is put together from two in-process renders: the shadow side in
  // black and the highlight side in white, since the command takes neither a colour nor a side.
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "preview layer.png preview.png --angle 30 --blur 8 "
      "--style pillow-emboss");
  ASSERT_EQ(run.status, 0) << run.err;
  Image written;
  ASSERT_TRUE(Decoded("preview.png", &written));

  // What both renders share: 30 degrees is 0x1E0000, Blur 8 is 0x80000, and style 2 is pillow
  // emboss.
  const ParamValues values = With(kDefaults, [](ParamValues* v) {
    v->angle = 0x1E0000;
    v->blur = 0x80000;
    v->style = 2;
  });
  const devhost::RenderResult shadow =
      InProcess(layer, With(values, [](ParamValues* v) {
                  v->color = {255, 0, 0, 0};
                  v->showBevel = 2;
                }));
  // Same Blur as the shadow, so both renders have the same frame, and the shadow's origin and size
  // can stand for both below.
  const devhost::RenderResult highlight =
      InProcess(layer, With(values, [](ParamValues* v) {
                  v->color = {255, 255, 255, 255};
                  v->showBevel = 1;
                }));
  // The output's size, with the layer where the host puts it: at the
  // origin frame setup gave.
  ASSERT_EQ(written.width, shadow.frameWidth);
  ASSERT_EQ(written.height, shadow.frameHeight);
  // The layering is done by the test library's ReferencePreview rather than by a devhost function,
  // so devhost is not compared with its own arithmetic.
  EXPECT_TRUE(
      SameImage(written, devhost_test::ReferencePreview(
                             layer, shadow.frameOriginX, shadow.frameOriginY,
                             shadow.output, highlight.output)));
}

TEST_F(PngTool, BatchGoesOnPastABadFile) {
  // A folder and a single file as inputs, with one file that cannot be read and one that is no PNG
  // by its name. The run must do the rest, report the failure and still end with a non-zero code.
  const Image a = devhost_test::FixtureLayer("blobs");
  const Image c = devhost_test::FixtureLayer("edge");
  const Image e = devhost_test::FixtureLayer("noise");
  PutLayer("in/a.png", a);
  // Named .png but without a PNG inside: it is taken as an input for its name and fails once it is
  // read, unlike notes.txt, whose name alone leaves it out.
  Put("in/b.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
  PutLayer("in/c.png", c);
  PutLayer("in/deeper/d.png", a);  // a folder's sub-folders are not taken
  Put("in/notes.txt", Bytes{'x'});
  PutLayer("extra/e.png", e);

  // Five entries are counted: a.png, b.png, c.png and notes.txt from the folder, and e.png. The
  // skipped file has its number too; the one in the sub-folder has none.
  const Outcome run = Devhost("batch in extra/e.png --out-dir out --blur 3");
  // 1 and not 2: the command line was good and one file failed. Skipping a file would not change
  // the code by itself.
  EXPECT_EQ(run.status, 1) << run.err;
  // Compared as a whole, so the skipped text file must not be reported on standard error; it is
  // told on standard output alone.
  EXPECT_EQ(run.err,
            "devhost: in/b.png: not a PNG file; convert it to a PNG first, as "
            "with ImageMagick's `convert IN OUT.png` or `vips copy IN "
            "OUT.png`\n");
  // Input order, whatever order the files were rendered in.
  EXPECT_THAT(run.out, HasSubstr("[1/5] in/a.png -> out/a.png\n"
                                 "[2/5] in/b.png: failed\n"
                                 "[3/5] in/c.png -> out/c.png\n"
                                 "[4/5] in/notes.txt: skipped, not a .png "
                                 "file\n"
                                 "[5/5] extra/e.png -> out/e.png\n"));
  EXPECT_THAT(run.out,
              HasSubstr("batch: 3 written to out, 1 failed, 1 skipped\n"));
  EXPECT_THAT(run.out, HasSubstr("  failed: in/b.png\n"));
  EXPECT_THAT(run.out, HasSubstr("  skipped: in/notes.txt\n"));

  const ParamValues values =
      With(kDefaults, [](ParamValues* v) { v->blur = 0x30000; });
  // The layers are held by pointer, so the table copies no images; they outlive it as locals of
  // the same test.
  const std::pair<const char*, const Image*> written[] = {
      {"out/a.png", &a}, {"out/c.png", &c}, {"out/e.png", &e}};
  for (const auto& [name, layer] : written) {
    Image output;
    ASSERT_TRUE(Decoded(name, &output));
    EXPECT_TRUE(SameImage(output, InProcess(*layer, values).output)) << name;
  }
  // The failed input leaves no output, not even an empty one.
  EXPECT_FALSE(fs::exists(At("out/b.png")));
  EXPECT_FALSE(fs::exists(At("out/d.png")));
}

TEST_F(PngTool, BatchNeverWritesOverAnInput) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("blobs"));
  PutLayer("in/b.png", devhost_test::FixtureLayer("dot"));
  PutLayer("other/a.png", devhost_test::FixtureLayer("edge"));
  const std::set<std::string> before = Files();
  // The listing alone cannot show that a.png was written over by its own render, so its bytes are
  // kept as well.
  const Bytes a = devhost_test::ReadFile(At("in/a.png"));

  // Into its own folder: every output would replace its input.
  Outcome run = Devhost("batch in --out-dir in");
  // Each input is refused on its own, as a failed file is, so the code is 1 and not the 2 of a bad
  // command line.
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("in/a.png: its output in/a.png would "
                                 "replace an input\n"));
  // Two inputs in the folder, so two lines, one for each.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(devhost_test::ReadFile(At("in/a.png")), a);

  // Two inputs of one name: the first is written, the second refused.
  run = Devhost("batch in/a.png other/a.png --out-dir out");
  EXPECT_EQ(run.status, 1);
  // One line: the first input goes through without a word on standard error.
  EXPECT_EQ(run.err,
            "devhost: other/a.png: another input is also written to "
            "out/a.png\n");
  Image output;
  ASSERT_TRUE(Decoded("out/a.png", &output));
  // The output must be the render of in/a.png, the blobs layer. Had the second input replaced it,
  // the edge layer's render would be found here.
  EXPECT_TRUE(SameImage(
      output,
      InProcess(devhost_test::FixtureLayer("blobs"), kDefaults).output));
}

// The output folder is two levels deep and neither level exists, so batch has to make both. The
// downsample option shows that render options reach a batch as well.
TEST_F(PngTool, BatchWithNothingWrongExitsZero) {
  PutLayer("a.png", devhost_test::FixtureLayer("dot"));
  const Outcome run =
      Devhost("batch a.png --out-dir made/here --downsample 1/2");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out,
              HasSubstr("batch: 1 written to made/here, 0 failed, 0 skipped"));
  EXPECT_TRUE(fs::exists(At("made/here/a.png")));
}

// Files are told apart by what they are and not by how their path is written. If the repeats
// counted as inputs of their own, they would be refused for writing to the same out/a.png and the
// run would end with 1.
TEST_F(PngTool, BatchTakesAFileNamedTwiceOnce) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("dot"));
  PutLayer("in/b.png", devhost_test::FixtureLayer("edge"));
  // In its folder, on its own, and by another name of the same file.
  const Outcome run =
      Devhost("batch in in/a.png ./in/../in/a.png --out-dir out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, HasSubstr("batch: 2 written to out, 0 failed"));
  EXPECT_EQ(Files(), (std::set<std::string>{"in/a.png", "in/b.png", "out/a.png",
                                            "out/b.png"}));
}

// The demo's three files are checked against each other: the layer against devhost's own
// generator, the composite against one made from in-process renders of that layer, and the preview
// by its size and colours.
TEST_F(PngTool, DemoWritesTheLayerItsBevelAndItsPreview) {
  const Outcome run = Devhost("demo shown");
  ASSERT_EQ(run.status, 0) << run.err;
  // With the default Blur of 5 the frame grows by 2 x 5 + 2 = 12: the layer of 480 x 270 gives an
  // output of 492 x 282, with the layer at 6,6, half of the growth on each side.
  EXPECT_THAT(run.out, HasSubstr("wrote shown/demo-layer.png (480 x 270)"));
  EXPECT_THAT(run.out,
              HasSubstr("wrote shown/demo.png (492 x 282, layer at 6,6)"));
  EXPECT_THAT(run.out, HasSubstr("shown/demo-preview.png"));
  EXPECT_EQ(Files(),
            (std::set<std::string>{"shown/demo-layer.png", "shown/demo.png",
                                   "shown/demo-preview.png"}));
  Image layer;
  Image composite;
  Image preview;
  ASSERT_TRUE(Decoded("shown/demo-layer.png", &layer));
  ASSERT_TRUE(Decoded("shown/demo.png", &composite));
  ASSERT_TRUE(Decoded("shown/demo-preview.png", &preview));
  EXPECT_TRUE(SameImage(layer, devhost::MakeDemoLayer()));
  // The composite with the defaults, from the plug-in's own renders.
  const devhost::RenderResult highlight = InProcess(
      layer, With(kDefaults, [](ParamValues* v) { v->showBevel = 1; }));
  // Black with the default side, which is already the shadow, so the side need not be set here as
  // it is for the highlight.
  const devhost::RenderResult shadow =
      InProcess(layer, With(kDefaults, [](ParamValues* v) {
                  v->color = {255, 0, 0, 0};
                }));
  // The empty braces are the composite's default settings, the same that a composite without
  // options uses.
  EXPECT_TRUE(SameImage(
      composite,
      devhost::ComposeBevel(layer, shadow.frameOriginX, shadow.frameOriginY,
                            highlight.output, shadow.output, {})));
  EXPECT_EQ(preview.width, shadow.frameWidth);
  EXPECT_EQ(preview.height, shadow.frameHeight);
  // Opaque, and not one flat grey.
  std::set<uint32_t> colours;
  // Packs each colour into one 24-bit number, so that the set counts different colours: 255, 0, 16
  // becomes 0xFF0010. A flat picture would leave a single entry, a layer over a plain ground a
  // few.
  for (const Pixel8& p : preview.pixels) {
    EXPECT_EQ(p.alpha, 255);
    colours.insert(uint32_t{p.red} << 16 | uint32_t{p.green} << 8 | p.blue);
  }
  EXPECT_GT(colours.size(), 100u);
}

TEST_F(PngTool, DemoWritesToOutByDefault) {
  const Outcome run = Devhost("demo");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Files(),
            (std::set<std::string>{"out/demo-layer.png", "out/demo.png",
                                   "out/demo-preview.png"}));
}

// Every file is written before any is put in place: one that cannot be
// written leaves the set there was before whole, and no temporary file.
TEST_F(PngTool, DemoThatCannotWriteAFileLeavesTheOldSet) {
  // The first run makes a complete set, so the second one has old files to lose.
  ASSERT_EQ(Devhost("demo out").status, 0);
  // demo.png cannot be replaced: a folder of that name.
  fs::remove(At("out/demo.png"));
  // Put makes demo.png a folder on its way to the file in it. The file is needed as well: Files
  // lists no empty folders, so without it the folder would not show in the listing below.
  Put("out/demo.png/keep", Bytes{'k'});
  // The old files differ from what the demo writes.
  Put("out/demo-layer.png", Bytes{'o', 'l', 'd'});
  // Short marker bytes that no demo run would write, so an old file and a newly written one cannot
  // be confused.
  Put("out/demo-preview.png", Bytes{'o', 'l', 'd'});
  const Outcome run = Devhost("demo out");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("out/demo.png: a folder"));
  // The same names as before the run: nothing was added beside them and the folder in the way was
  // not removed.
  EXPECT_EQ(Files(),
            (std::set<std::string>{"out/demo-layer.png", "out/demo.png/keep",
                                   "out/demo-preview.png"}));
  // The layer's file could have been written without trouble. That it still holds the old bytes
  // shows that nothing is put in place once one of the three is known to fail.
  EXPECT_EQ(devhost_test::ReadFile(At("out/demo-layer.png")),
            (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(devhost_test::ReadFile(At("out/demo-preview.png")),
            (Bytes{'o', 'l', 'd'}));
}

// --- Composite and sheet ----------------------------------------------------

// The plug-in's two renders in-process, laid together by the composite's
// own code (its blending is checked on its own in composite_test.cpp).
Image ExpectedComposite(const Image& layer, const ParamValues& values,
                        const devhost::CompositeSettings& settings,
                        int32_t* originX = nullptr) {
  // The colour and the side in the values are set here from the settings, for each render anew, so
  // a caller's own choice of these two has no effect; the rest of the values is used as given.
  const devhost::RenderResult highlight =
      InProcess(layer, With(values, [&](ParamValues* v) {
                  v->color = settings.highlightColor;
                  v->showBevel = 1;
                }));
  const devhost::RenderResult shadow =
      InProcess(layer, With(values, [&](ParamValues* v) {
                  v->color = settings.shadowColor;
                  v->showBevel = 2;
                }));
  // The origin is handed out for callers that check the "layer at" text; the others pass nothing.
  if (originX != nullptr) {
    *originX = shadow.frameOriginX;
  }
  // The shadow's frame places both renders. That holds because the two differ in colour and side
  // alone, and the frame's size follows from Blur and the ratios.
  return devhost::ComposeBevel(layer, shadow.frameOriginX, shadow.frameOriginY,
                               highlight.output, shadow.output, settings);
}

TEST_F(PngTool, CompositeIsBothSidesOverTheLayerOverABackground) {
  // Three command lines: no options, every setting changed at once, and no background. Each is
  // compared with a composite made from the same settings in-process.
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  struct Case {
    std::string options;
    devhost::CompositeSettings settings;
    ParamValues values;
  };
  // Each field differs from its default, so an option that was parsed but not passed on would show
  // in the picture. The defaults are screen at 75% for the highlight and multiply at 75% for the
  // shadow.
  devhost::CompositeSettings own;
  // From #fea: each digit doubled gives ff ee aa, which is 255, 238, 170.
  own.highlightColor = {255, 255, 238, 170};
  own.shadowColor = {255, 0, 0, 128};
  own.highlightMode = devhost::BlendMode::kNormal;
  own.shadowMode = devhost::BlendMode::kScreen;
  own.highlightOpacity = 40;
  own.shadowOpacity = 100;
  own.background = {devhost::Background::kColor, {255, 255, 255, 255}};
  devhost::CompositeSettings clear;
  clear.background = {devhost::Background::kNone, {}};
  // The case without a background must stay last: after the loop, out.png is read again and its
  // settings text is expected to say background=none.
  const Case cases[] = {
      {"", {}, kDefaults},
      {"--highlight-color '#fea' --shadow-color navy --highlight-mode Normal "
       "--shadow-mode screen --highlight-opacity 40 --shadow-opacity 100 "
       "--background white --blur 3 --direction up",
       own,
       With(kDefaults,
            [](ParamValues* v) {
              v->blur = 0x30000;
              v->direction = 1;
            })},
      {"--background none", clear, kDefaults},
  };
  for (const Case& c : cases) {
    const Outcome run = Devhost("composite layer.png out.png " + c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    Image written;
    ASSERT_TRUE(Decoded("out.png", &written));
    // One number serves for both directions, as the frame grows by the same amount on each side of
    // the layer.
    int32_t origin = 0;
    EXPECT_TRUE(SameImage(
        written, ExpectedComposite(layer, c.values, c.settings, &origin)))
        << c.options;
    EXPECT_THAT(run.out, HasSubstr("layer at " + std::to_string(origin) + "," +
                                   std::to_string(origin) + ")"));
  }
  // The settings of the last run are in the file.
  const Bytes file = devhost_test::ReadFile(At("out.png"));
  // Options left out are written with the values used for them, so the file tells the whole of how
  // it was made.
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr("highlight-mode=screen highlight-opacity=75 "
                        "shadow-color=#000000 shadow-mode=multiply "
                        "shadow-opacity=75 background=none"));
}

TEST_F(PngTool, CompositeSideBySideIsFourCaptionedTiles) {
  const Image layer = devhost_test::FixtureLayer("edge");
  PutLayer("layer.png", layer);
  const Outcome run =
      Devhost("composite layer.png row.png --side-by-side --blur 2");
  ASSERT_EQ(run.status, 0) << run.err;
  Image row;
  ASSERT_TRUE(Decoded("row.png", &row));
  const ParamValues values =
      With(kDefaults, [](ParamValues* v) { v->blur = 0x20000; });
  // The size of this composite sets the size of all four tiles, and so of the whole row.
  const Image composite = ExpectedComposite(layer, values, {});
  // Four tiles on a frame: gaps between and round them, a caption band
  // under each.
  const int32_t gap = devhost::kTileGap;
  // The band's height depends on the height of the tile above it, so it is asked for and not
  // written as a number here.
  const int32_t band = devhost::CaptionBandHeight(composite.height);
  // Five gaps for four tiles: one before the first, three between them and one after the last.
  // Downwards there is one gap above the tile and one below its caption band.
  ASSERT_EQ(row.width, 4 * composite.width + 5 * gap);
  ASSERT_EQ(row.height, composite.height + band + 2 * gap);
  // The last tile is the composite.
  const int32_t at = gap + 3 * (composite.width + gap);
  // An ASSERT in the loop ends the test at the first wrong pixel; an EXPECT would print a message
  // for each one in the tile.
  for (int32_t y = 0; y < composite.height; ++y) {
    for (int32_t x = 0; x < composite.width; ++x) {
      ASSERT_EQ(row.at(at + x, gap + y).red, composite.at(x, y).red);
      ASSERT_EQ(row.at(at + x, gap + y).alpha, composite.at(x, y).alpha);
    }
  }
  // A row holds the layer at no one place: no oFFs, and no place in the
  // wrote line.
  EXPECT_EQ(
      devhost_test::ChunkData(devhost_test::ReadFile(At("row.png")), "oFFs"),
      0u);
  // The line break straight after the bracket is part of the check: it leaves no room for the
  // "layer at" words of a single composite.
  EXPECT_THAT(run.out, HasSubstr("wrote row.png (" + std::to_string(row.width) +
                                 " x " + std::to_string(row.height) + ")\n"));
}

// Tiles of different Blur have frames of different sizes, so this test works out one common tile
// size and shifts the smaller renders into place. The other sheet tests keep Blur the same and
// need no shift.
TEST_F(PngTool, SheetHasOneCompositePerValue) {
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  // The values are out of order, with the largest in the middle: the tiles must keep the order
  // they were typed in, and the tile size must come from the largest value and not from the first
  // or last.
  const Outcome run = Devhost("sheet layer.png sheet.png --vary blur=2,6,4.5");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tile 1 (row 1, column 1): blur=2\n"
                                 "tile 2 (row 1, column 2): blur=6\n"
                                 "tile 3 (row 1, column 3): blur=4.5\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  // The tiles hold the layer at one place, as far in as the widest blur
  // puts it, each tile the composite of its renders at the tile's size.
  const Fixed blurs[3] = {0x20000, 0x60000, 0x48000};
  // Kept for all three values before anything is compared, since the tile's size and origin come
  // from the second render and are needed to check the first.
  devhost::RenderResult highlights[3];
  devhost::RenderResult shadows[3];
  for (int i = 0; i < 3; ++i) {
    const ParamValues values =
        With(kDefaults, [&](ParamValues* v) { v->blur = blurs[i]; });
    highlights[i] = InProcess(
        layer, With(values, [](ParamValues* v) { v->showBevel = 1; }));
    shadows[i] = InProcess(layer, With(values, [](ParamValues* v) {
                             v->color = {255, 0, 0, 0};
                           }));
  }
  // The frame grows by 2 x Blur + 2: by 6 for Blur 2 and by 14 for Blur 6. The widest frame holds
  // the others, so its origin and size serve for each tile.
  const int32_t origin = shadows[1].frameOriginX;   // Blur 6, the furthest in
  const int32_t tileWidth = shadows[1].frameWidth;  // and the widest
  const int32_t tileHeight = shadows[1].frameHeight;
  // Gaps between the tiles and round them, and a caption band under each.
  const int32_t gap = devhost::kTileGap;
  ASSERT_EQ(sheet.width, 3 * tileWidth + 4 * gap);
  ASSERT_EQ(sheet.height,
            tileHeight + devhost::CaptionBandHeight(tileHeight) + 2 * gap);
  for (int i = 0; i < 3; ++i) {
    // How far a tile's own render must move so that its layer lies where the widest one has it. It
    // is 0 for the second tile and positive for one with a smaller margin.
    const int32_t shift = origin - shadows[i].frameOriginX;
    const Image tile = devhost::ComposeBevelAt(
        layer, origin, origin, highlights[i].output, shadows[i].output, shift,
        shift, tileWidth, tileHeight, {});
    // The left edge of tile i: the outer gap, then i tiles, each followed by a gap. Tile 2 starts
    // at gap + 2 x (width + gap).
    const int32_t left = gap + i * (tileWidth + gap);
    for (int32_t y = 0; y < tileHeight; ++y) {
      for (int32_t x = 0; x < tileWidth; ++x) {
        ASSERT_EQ(sheet.at(left + x, gap + y).green, tile.at(x, y).green)
            << i << ": " << x << "," << y;
        ASSERT_EQ(sheet.at(left + x, gap + y).alpha, tile.at(x, y).alpha)
            << i << ": " << x << "," << y;
      }
    }
    // Within the tile, where the renders lie, the same as the composite on
    // its own, but for the checker, which starts at the tile's corner.
    EXPECT_EQ(tile.at(shift + origin + 10, shift + origin + 10).red,
              devhost::ComposeBevel(layer, shadows[i].frameOriginX,
                                    shadows[i].frameOriginY,
                                    highlights[i].output, shadows[i].output, {})
                  .at(origin + 10, origin + 10)
                  .red);
  }
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  const std::string text(file.begin(), file.end());
  EXPECT_THAT(text, HasSubstr(std::string("Tiles") + '\0'));
  // In the file each tile's legend goes on with its full settings, so one tile can be rendered
  // again from the file alone; standard output shows just what varies.
  EXPECT_THAT(text, HasSubstr("tile 3 (row 1, column 3): blur=4.5 (angle=120 "
                              "depth=5 blur=4.5"));
}

// Angle is the one name given here without values: it stands for eight directions, 45 degrees
// apart, from 0 to 315. The sheet is four tiles wide, so tile 8 is in row 2, column 4. Blur
// without values is refused, as the VaryWithoutValues case has it.
TEST_F(PngTool, SheetOfAnglesAloneIsEightTiles) {
  PutLayer("layer.png", devhost_test::FixtureLayer("dot"));
  const Outcome run = Devhost("sheet layer.png sheet.png --vary angle");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tile 1 (row 1, column 1): angle=0\n"));
  EXPECT_THAT(run.out, HasSubstr("tile 8 (row 2, column 4): angle=315\n"));
}

// A PNG whose header says `width` x `height` and whose image data cannot be
// decoded: what devhost refuses from the header alone never reaches the
// decoder, and what it decodes fails.
Bytes UndecodablePng(uint32_t width, uint32_t height) {
  // The fixed eight bytes that open a PNG, followed below by just the header, the image data and
  // the end.
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one chunk: the length of the data, the type, the data and the checksum. The lengths
  // and checksums are right, so the file passes each check that does not need the image data
  // unpacked.
  const auto chunk = [&](const char* type, const Bytes& data) {
    const uint32_t size = uint32_t(data.size());
    // The highest byte goes first, as PNG wants it: a length of 13 is written 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) {
      file.push_back(uint8_t(size >> shift));
    }
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    // The checksum covers the type and the data but not the length, which is why those two are
    // gathered in a buffer of their own.
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
      file.push_back(uint8_t(crc >> shift));
    }
  };
  Bytes header;
  // Width, then height, in the header's order. They can be as large as a test needs, because no
  // pixels of that size are ever made.
  for (const uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      header.push_back(uint8_t(side >> shift));
    }
  }
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk("IHDR", header);
  // The two bytes of a usual zlib header, then a block whose type deflate keeps reserved, so
  // unpacking fails at its very first block.
  chunk("IDAT", Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
  chunk("IEND", {});
  return file;
}

// The tile at `index` of a sheet of `tileWidth` x `tileHeight` tiles in
// rows of `columns`, as the sheet holds it.
Image TileOf(const Image& sheet, size_t index, size_t columns,
             int32_t tileWidth, int32_t tileHeight) {
  // The same layout as the size checks count with: tiles run along a row first, then down. In rows
  // of two, index 5 is column 5 % 2 = 1 and row 5 / 2 = 2.
  const int32_t gap = devhost::kTileGap;
  const int32_t band = devhost::CaptionBandHeight(tileHeight);
  // Each column is a tile and the gap after it; each row is a tile, its caption band and the gap
  // after that. The band is left out of the copy, so the result can be compared with a composite
  // directly.
  const int32_t left = gap + int32_t(index % columns) * (tileWidth + gap);
  const int32_t top =
      gap + int32_t(index / columns) * (tileHeight + band + gap);
  Image tile = Image::Blank(tileWidth, tileHeight);
  for (int32_t y = 0; y < tileHeight; ++y) {
    for (int32_t x = 0; x < tileWidth; ++x) {
      tile.at(x, y) = sheet.at(left + x, top + y);
    }
  }
  return tile;
}

// The composite of `values` at the size of every tile of a sheet whose
// tiles all render at one size (the same Blur).
Image ExpectedTile(const Image& layer, const ParamValues& values,
                   const devhost::CompositeSettings& settings = {}) {
  // With one Blur there is one frame size, so a composite made alone is already what the tile
  // holds and nothing has to be shifted.
  return ExpectedComposite(layer, values, settings);
}

TEST_F(PngTool, SheetTilesAreCaptionedOnAFrameWithTheDefaultsMarked) {
  // Looks at what surrounds the tiles: the gaps, the caption bands, the mark on the defaults' tile
  // and the words in the file and on standard output.
  const Image layer = devhost_test::FixtureLayer("blobs");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "sheet layer.png sheet.png --vary style=emboss,pillow-emboss "
      "--background white");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tile 1 (row 1, column 1): style=emboss "
                                 "(the defaults)\n"
                                 "tile 2 (row 1, column 2): "
                                 "style=pillow-emboss\n"));
  // With another option given, the tile holds the default of what varies
  // only.
  const Outcome deeper = Devhost(
      "sheet layer.png deeper.png --vary style=emboss,pillow-emboss "
      "--depth 8");
  // Two different marks: "(the defaults)" when the whole tile is rendered with the defaults, and
  // "(default)" when the varied option has its default but another, here Depth 8, does not.
  ASSERT_EQ(deeper.status, 0) << deeper.err;
  EXPECT_THAT(deeper.out,
              HasSubstr("tile 1 (row 1, column 1): style=emboss (default)\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  devhost::CompositeSettings white;
  white.background = {devhost::Background::kColor, {255, 255, 255, 255}};
  const Image first = ExpectedTile(layer, kDefaults, white);
  const int32_t band = devhost::CaptionBandHeight(first.height);
  const int32_t gap = devhost::kTileGap;
  // Two tiles in a row have three gaps. That the sheet is one row high shows that a short list
  // does not get empty columns.
  ASSERT_EQ(sheet.width, 2 * first.width + 3 * gap);
  ASSERT_EQ(sheet.height, first.height + band + 2 * gap);
  EXPECT_TRUE(SameImage(TileOf(sheet, 0, 2, first.width, first.height), first));
  // The gaps differ from the white background; the band of the defaults'
  // tile from the other's; each band carries its caption.
  const devhost::FrameColors colors = devhost::FrameColorsFor(white.background);
  // The corner pixel belongs to the outer gap, on the left of and above the first tile.
  EXPECT_EQ(sheet.at(0, 0).red, colors.gap.red);
  EXPECT_NE(sheet.at(0, 0).red, 255);
  // Half a gap to the right of the first tile and three rows down from its top, so in the gap
  // between the two tiles.
  EXPECT_EQ(sheet.at(gap + first.width + gap / 2, gap + 3).red, colors.gap.red);
  const int32_t bandY = gap + first.height;
  // The left end of the first row of each band, at the band's corner, to read its plain colour.
  // Tile 2 begins after two gaps and one tile, hence 2 * gap + width.
  EXPECT_EQ(sheet.at(gap, bandY).blue, colors.markedBand.blue);
  EXPECT_EQ(sheet.at(2 * gap + first.width, bandY).blue, colors.band.blue);
  for (int32_t tile = 0; tile < 2; ++tile) {
    int32_t ink = 0;
    const int32_t left = gap + tile * (first.width + gap);
    for (int32_t y = bandY; y < bandY + band; ++y) {
      for (int32_t x = left; x < left + first.width; ++x) {
        // Counts bright pixels as part of the caption. The shapes of the letters are not checked:
        // more than 20 such pixels in each band is enough to tell a caption from an empty band.
        ink += sheet.at(x, y).red > 160 ? 1 : 0;  // white ink
      }
    }
    EXPECT_GT(ink, 20) << tile;
  }
  // A grid has no one place against the layer: no oFFs; and the
  // "Settings" chunk says what varies.
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  EXPECT_EQ(devhost_test::ChunkData(file, "oFFs"), 0u);
  // A sheet's settings text opens with what varies, where that of a single render opens with the
  // colour.
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr(std::string("Settings") + '\0' +
                        "varies style=emboss,pillow-emboss; "));
  EXPECT_THAT(run.out,
              HasSubstr("wrote sheet.png (" + std::to_string(sheet.width) +
                        " x " + std::to_string(sheet.height) + ")\n"));
}

TEST_F(PngTool, SheetVariedTwiceIsRowsByColumns) {
  // With two --vary options the first makes the rows and the second the columns, so three angles
  // by two depths is a sheet three rows high and two tiles wide.
  const Image layer = devhost_test::FixtureLayer("dot");
  PutLayer("layer.png", layer);
  const Outcome run = Devhost(
      "sheet layer.png sheet.png --vary angle=0,90,200 --vary "
      "depth=2,9 --direction up");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out,
              HasSubstr("tile 1 (row 1, column 1): angle=0 depth=2\n"
                        "tile 2 (row 1, column 2): angle=0 depth=9\n"
                        "tile 3 (row 2, column 1): angle=90 depth=2\n"));
  EXPECT_THAT(run.out,
              HasSubstr("tile 6 (row 3, column 2): angle=200 depth=9\n"));
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  // Whole numbers shifted into fixed point: 90 << 16 is 90 degrees.
  const Fixed angles[] = {0, 90 << 16, 200 << 16};
  const Fixed depths[] = {2 << 16, 9 << 16};
  for (size_t i = 0; i < 6; ++i) {
    const ParamValues values = With(kDefaults, [&](ParamValues* v) {
      // The second option runs fastest. Tile 6 is i = 5: 5 / 2 = 2 gives 200 degrees and 5 % 2 = 1
      // gives depth 9, as its legend says.
      v->angle = angles[i / 2];
      v->depth = depths[i % 2];
      v->direction = 1;
    });
    const Image expected = ExpectedTile(layer, values);
    EXPECT_TRUE(SameImage(TileOf(sheet, i, 2, expected.width, expected.height),
                          expected))
        << i;
  }
  const Bytes file = devhost_test::ReadFile(At("sheet.png"));
  EXPECT_THAT(std::string(file.begin(), file.end()),
              HasSubstr("varies angle=0,90,200 (rows) by depth=2,9 "
                        "(columns); "));
}

// Six values in rows of four leave two tiles for the second row. The sheet keeps its full width
// and the two places after them are empty.
TEST_F(PngTool, SheetKeepsAPartlyFilledLastRow) {
  const Image layer = devhost_test::FixtureLayer("dot");
  PutLayer("layer.png", layer);
  const Outcome run =
      Devhost("sheet layer.png sheet.png --vary depth=1,3,5,7,9,11");
  ASSERT_EQ(run.status, 0) << run.err;
  Image sheet;
  ASSERT_TRUE(Decoded("sheet.png", &sheet));
  // The last tile of the full row and both tiles of the second, so the step from one row to the
  // next is covered.
  for (const size_t i : {size_t{3}, size_t{4}, size_t{5}}) {
    // The depths are the odd numbers from 1, so tile i has 2 * i + 1: 7, 9 and 11 for i of 3, 4
    // and 5.
    const ParamValues values = With(
        kDefaults, [&](ParamValues* v) { v->depth = Fixed(2 * i + 1) << 16; });
    const Image expected = ExpectedTile(layer, values);
    const int32_t band = devhost::CaptionBandHeight(expected.height);
    // Two rows with three gaps: above, between and below. Each row has its own caption band.
    ASSERT_EQ(sheet.height,
              2 * (expected.height + band) + 3 * devhost::kTileGap);
    EXPECT_TRUE(SameImage(TileOf(sheet, i, 4, expected.width, expected.height),
                          expected))
        << i;
  }
  EXPECT_THAT(run.out, HasSubstr("tile 6 (row 2, column 2): depth=11\n"));
}

TEST_F(PngTool, SheetChecksItsValuesAndSizeBeforeDecodingTheLayer) {
  // Each refusal comes from the header and the values alone: the layer's
  // data, which cannot be decoded, is never reached, and nothing is
  // rendered or written.
  Put("small.png", UndecodablePng(40, 30));
  // For nine Blurs of up to 9 a tile is 4000 + 2 x 9 + 2 = 4020 on a side. Four in a row with five
  // gaps of 8 make 4 x 4020 + 40 = 16120, the width in the message; nine tiles need three rows.
  Put("large.png", UndecodablePng(4000, 4000));
  // With Blur 1 a tile is 7600 + 2 x 1 + 2 = 7604 wide and 14 high. Four of them and five gaps of
  // 8 make 4 x 7604 + 40 = 30456.
  Put("wide.png", UndecodablePng(7600, 10));
  const struct {
    const char* arguments;
    const char* why;
  } cases[] = {
      {"sheet small.png out.png --vary depth=5,21",
       "--vary depth=5,21: --depth 21: out of range"},
      {"sheet small.png out.png --vary blur=1,2 --vary direction=up,sideways",
       "--vary direction=up,sideways: --direction sideways: not a choice"},
      {"sheet large.png out.png --vary blur=1,2,3,4,5,6,7,8,9",
       "out.png: a sheet of 16120 x 12284 pixels (3 x 4 tiles of 4020 x "
       "4020), more than devhost writes"},
      {"composite wide.png out.png --side-by-side --blur 1",
       "out.png: a side-by-side row of 30456 x 46 pixels (1 x 4 tiles of "
       "7604 x 14), more than devhost writes"},
  };
  for (const auto& c : cases) {
    const Outcome run = Devhost(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    // The expected reason is about the values or the size. Had the layer been decoded first, the
    // message would be about small.png and its data instead.
    EXPECT_THAT(run.err, HasSubstr(c.why)) << c.arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(At("out.png"))) << c.arguments;
  }
  // What the header allows is decoded, and refused as it is.
  const Outcome decoded = Devhost("sheet small.png out.png --vary depth=5,9");
  // The counterpart to the cases above: with good values and a size that fits, the same file gets
  // as far as the decoder. This shows that the refusals above did come before it.
  EXPECT_EQ(decoded.status, 2);
  EXPECT_THAT(decoded.err, HasSubstr("small.png: "));
  EXPECT_THAT(decoded.err, Not(HasSubstr("--vary")));
}

TEST_F(PngTool, WhatPeopleTypeGivesTheSameBytes) {
  // The rgb case with percentages has a value to round: 50% of 255 is 127.5, which must become
  // 128, 0x80. An opacity of 0.5 is a fraction of 1 and equals 50, and a scale of 0.25 equals 1/4.
  PutLayer("layer.png", devhost_test::FixtureLayer("blobs"));
  // Each form beside the one devhost always took: the same picture.
  const struct {
    const char* typed;
    const char* canonical;
  } cases[] = {
      {"render layer.png a.png --color ff0",
       "render layer.png b.png --color '#ffff00'"},
      {"render layer.png a.png --color 'rgb(255, 215, 0)'",
       "render layer.png b.png --color gold"},
      {"render layer.png a.png --color 'rgb(100%,0%,50%)'",
       "render layer.png b.png --color '#ff0080'"},
      {"render layer.png a.png --style 'Pillow Emboss'",
       "render layer.png b.png --style pillow-emboss"},
      {"render layer.png a.png --scale 50%",
       "render layer.png b.png --scale 1/2"},
      {"render layer.png a.png --scale 0.25",
       "render layer.png b.png --scale 1/4"},
      {"composite layer.png a.png --highlight-opacity 0.5 --shadow-opacity 40%",
       "composite layer.png b.png --highlight-opacity 50 --shadow-opacity 40"},
      {"composite layer.png a.png --background lightgrey",
       "composite layer.png b.png --background d3d3d3"},
  };
  // Both commands write to the same two names in each round, so the statuses are asserted: after a
  // failed run, the last round's picture would be compared.
  for (const auto& c : cases) {
    const Outcome typed = Devhost(c.typed);
    ASSERT_EQ(typed.status, 0) << c.typed << "\n" << typed.err;
    const Outcome canonical = Devhost(c.canonical);
    ASSERT_EQ(canonical.status, 0) << c.canonical << "\n" << canonical.err;
    Image a;
    Image b;
    ASSERT_TRUE(Decoded("a.png", &a));
    ASSERT_TRUE(Decoded("b.png", &b));
    // The decoded pictures are compared and not the files, so this says nothing about how the
    // typed form is written into the settings text.
    EXPECT_TRUE(SameImage(a, b)) << c.typed;
  }
  // What is still refused says what it takes.
  const Outcome refused =
      Devhost("composite layer.png a.png --highlight-opacity 0.755");
  // 0.755 would be 75.5%, which is no whole number; it is refused rather than rounded to 75 or 76.
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("--highlight-opacity 0.755: opacities "
                                     "are whole percentages"));
}

TEST_F(PngTool,
       ALayerWithoutTransparencyIsWarnedOfOrTakesItsAlphaFromBrightness) {
  // An opaque layer, dark with a bright disc: its own alpha gives a relief
  // along the frame's edge only.
  Image opaque = Image::Blank(40, 30);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // A disc of radius 9 round 20,15, its rim left out: in the middle row x runs from 12 to 28,
      // since 8 x 8 = 64 is below 81 and 9 x 9 is not.
      const bool disc = (x - 20) * (x - 20) + (y - 15) * (y - 15) < 81;
      opaque.at(x, y) =
          disc ? Pixel8{255, 250, 240, 230} : Pixel8{255, 5, 10, 0};
    }
  }
  PutLayer("opaque.png", opaque);
  PutLayer("clear.png", devhost_test::FixtureLayer("blobs"));
  const std::string warning =
      "warning: opaque.png: the layer has no transparency (every pixel is "
      "opaque), and the bevel follows the layer's alpha: only the frame's "
      "edge will show; --alpha-from luminance makes the alpha from its "
      "brightness\n";
  // The warning is part of standard output, and standard error stays empty: the run did what it
  // was asked and its code is 0.
  for (const char* command : {"render", "composite", "preview"}) {
    const Outcome run =
        Devhost(std::string(command) + " opaque.png out.png --blur 2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(warning)) << command;
    EXPECT_EQ(run.err, "") << command;
  }
  const Outcome sheet =
      Devhost("sheet opaque.png out.png --vary blur=1,2 --direction up");
  EXPECT_THAT(sheet.out, HasSubstr(warning));
  // A layer that has transparent pixels gets no warning, though everything else about the command
  // is the same.
  const Outcome clear = Devhost("render clear.png out.png");
  EXPECT_THAT(clear.out, Not(HasSubstr("warning:")));

  // With --alpha-from luminance: the render of the layer whose alpha is its
  // brightness, and no warning.
  const Outcome bright = Devhost(
      "render opaque.png out.png --alpha-from luminance --blur 2 --color navy");
  ASSERT_EQ(bright.status, 0) << bright.err;
  EXPECT_THAT(bright.out, Not(HasSubstr("warning:")));
  // A copy, because AlphaFromLuminance changes the image it is given. The in-process render then
  // uses the layer's own alpha, which by now is its brightness.
  Image fromBrightness = opaque;
  devhost::AlphaFromLuminance(&fromBrightness);
  const devhost::RenderResult expected =
      InProcess(fromBrightness, With(kDefaults, [](ParamValues* v) {
                  v->blur = 0x20000;
                  v->color = {255, 0, 0, 128};
                }));
  Image written;
  ASSERT_TRUE(Decoded("out.png", &written));
  EXPECT_TRUE(SameImage(written, expected.output));
  const Outcome wrong = Devhost("render opaque.png out.png --alpha-from red");
  // A source that does not exist is bad usage, and the message lists the two that do.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.err,
              HasSubstr("--alpha-from red: not a source of the alpha; choose "
                        "alpha or luminance"));
}

TEST_F(PngTool, NotesOnTheDefaultsThatSurprise) {
  // A note appears when the user has left a default in place, not whenever the value equals it:
  // --direction down and --color white give the same picture as no option, but no note. Varying
  // the direction counts as having chosen it.
  PutLayer("layer.png", devhost_test::FixtureLayer("dot"));
  // Called for by the commands that lay both sides over the layer; the render's own note is about
  // its colour.
  const char* kSunken = "note: Direction is down, the plug-in's default";
  const char* kWhite = "note: the colour is white, the plug-in's default";
  const struct {
    const char* arguments;
    const char* note;  // null: none
  } cases[] = {
      {"composite layer.png out.png", kSunken},
      {"composite layer.png out.png --side-by-side", kSunken},
      {"sheet layer.png out.png --vary blur=2,3", kSunken},
      {"composite layer.png out.png --direction up", nullptr},
      {"composite layer.png out.png --direction down", nullptr},
      {"sheet layer.png out.png --vary direction=up,down", nullptr},
      {"render layer.png out.png", kWhite},
      {"render layer.png out.png --color white", nullptr},
      {"render layer.png out.png --color gold", nullptr},
  };
  for (const auto& c : cases) {
    const Outcome run = Devhost(c.arguments);
    ASSERT_EQ(run.status, 0) << c.arguments << "\n" << run.err;
    EXPECT_EQ(run.err, "") << c.arguments;
    if (c.note != nullptr) {
      EXPECT_THAT(run.out, HasSubstr(c.note)) << c.arguments;
    } else {
      EXPECT_THAT(run.out, Not(HasSubstr("note:"))) << c.arguments;
    }
  }
  // Standard output holding the picture carries no note.
  const Outcome piped = Devhost("composite layer.png -");
  // With "-" as the output, the whole of standard output is the file, so it is decoded as it
  // stands.
  EXPECT_EQ(piped.status, 0) << piped.err;
  Image image;
  std::string why;
  EXPECT_TRUE(devhost_test::DecodePng(Bytes(piped.out.begin(), piped.out.end()),
                                      &image, &why))
      << why;
}

// --- Standard input and output ----------------------------------------------

TEST_F(PngTool, DashIsStandardInputAndOutput) {
  // A render through a pipe must equal the same render from file to file, byte for byte. That
  // includes the text chunks, so neither way may leave its file names in the output.
  const Image layer = devhost_test::FixtureLayer("edge");
  PutLayer("layer.png", layer);
  ASSERT_EQ(Devhost("render layer.png file.png --blur 2").status, 0);
  const Outcome run = Devhost("render - - --blur 2 < layer.png");
  ASSERT_EQ(run.status, 0) << run.err;
  // The layer has no transparency, but standard output holds the picture:
  // no warning beside it.
  EXPECT_EQ(run.err, "");
  const Bytes file = devhost_test::ReadFile(At("file.png"));
  EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), file);
  // No file by the name "-" was made, and no temporary one stayed behind.
  EXPECT_EQ(Files(), (std::set<std::string>{"layer.png", "file.png"}));
  // A sheet's legend goes beside the picture, not into it.
  ASSERT_EQ(Devhost("sheet layer.png sheet.png --vary blur=2,3").status, 0);
  const Outcome sheet = Devhost("sheet layer.png - --vary blur=2,3");
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(Bytes(sheet.out.begin(), sheet.out.end()),
            devhost_test::ReadFile(At("sheet.png")));
  // The legend that a sheet otherwise prints on standard output moves to standard error, where it
  // does not mix with the picture's bytes.
  EXPECT_THAT(sheet.err, HasSubstr("tile 2"));
  const Outcome empty = Devhost("render - out.png < /dev/null");
  // An empty input is told as such and counted as bad input. The redirection from /dev/null ends
  // at once, so the run cannot wait for a terminal.
  EXPECT_EQ(empty.status, 2);
  EXPECT_THAT(empty.err, HasSubstr("standard input: standard input is empty"));
}

// --- Batch on several cores -----------------------------------------------

TEST_F(PngTool, BatchOnSeveralThreadsWritesTheSerialBytes) {
  // The same twelve layers are rendered with one job, with five, and with the default, which is
  // the number of cores. The serial run is the reference for the other two.
  const char* fixtures[] = {"blobs", "noise", "edge", "dot"};
  for (int i = 0; i < 12; ++i) {
    // Numbered from 10 so that each name has two digits: sorted by name, f10 to f21 come in the
    // order of i, where f9 would come after f10. The progress check below counts on it.
    PutLayer("in/f" + std::to_string(10 + i) + ".png",
             devhost_test::FixtureLayer(fixtures[i % 4]));
  }
  const Outcome serial = Devhost("batch in --out-dir one --jobs 1 --blur 4");
  ASSERT_EQ(serial.status, 0) << serial.err;
  const Outcome parallel = Devhost("batch in --out-dir many --jobs 5 --blur 4");
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  const Outcome cores = Devhost("batch in --out-dir cores --blur 4");
  ASSERT_EQ(cores.status, 0) << cores.err;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "f" + std::to_string(10 + i) + ".png";
    const Bytes one = devhost_test::ReadFile(At("one/" + name));
    // Without this, files that came out empty in all three folders would compare as equal.
    ASSERT_FALSE(one.empty()) << name;
    EXPECT_EQ(devhost_test::ReadFile(At("many/" + name)), one) << name;
    EXPECT_EQ(devhost_test::ReadFile(At("cores/" + name)), one) << name;
    // Progress in input order.
    EXPECT_THAT(parallel.out,
                HasSubstr("[" + std::to_string(i + 1) + "/12] in/" + name +
                          " -> many/" + name + "\n"));
  }
  EXPECT_THAT(parallel.out, HasSubstr("batch: 12 written to many, 0 failed"));
}

// A file the plug-in cannot render (its memory refused), or one too large
// to read, between two good ones: it fails alone, in its place.
TEST_F(PngTool, BatchGoesOnPastAFileThatFailsToRender) {
  // Four inputs, of which the second fails in the plug-in and the third on its size. The good ones
  // on either side show that the run goes on and that nothing is carried over from a failure.
  const Image small = devhost_test::FixtureLayer("dot");
  PutLayer("in/a.png", small);
  // 400 x 300 is 120000 pixels, enough to need a handle above the limit of 40000 given below,
  // while the small layer stays under it.
  PutLayer("in/b.png", Image::Blank(400, 300));
  Put("in/c.png", devhost_test::EncodePng(30001, 1, SPNG_COLOR_TYPE_GRAYSCALE,
                                          8, Bytes(30001, 7)));
  PutLayer("in/d.png", small);
  // Run with one job and with three, each into a folder of its own, so that no output of the first
  // round can stand in for one the second failed to write.
  for (const char* jobs : {"1", "3"}) {
    const std::string out = std::string("out") + jobs;
    const Outcome run = Devhost("batch in --out-dir " + out + " --jobs " +
                                jobs + " --refuse-handles-over 40000");
    EXPECT_EQ(run.status, 1) << run.err;
    // The two lines must come in input order with three jobs as well, though the wide file is
    // refused from its size alone and may be done first.
    EXPECT_EQ(run.err,
              "devhost: in/b.png: render failed with code 4: Not enough "
              "memory to create blur for Pixvale Layer Effect.\n"
              "devhost: in/c.png: a PNG of 30001 x 1 pixels, larger than the "
              "host's limit of 30000 pixels a side\n");
    EXPECT_THAT(run.out, HasSubstr("[1/4] in/a.png -> " + out +
                                   "/a.png\n"
                                   "[2/4] in/b.png: failed\n"
                                   "[3/4] in/c.png: failed\n"
                                   "[4/4] in/d.png -> " +
                                   out + "/d.png\n"));
    EXPECT_THAT(run.out,
                HasSubstr("batch: 2 written to " + out + ", 2 failed"));
    EXPECT_TRUE(fs::exists(At(out + "/a.png")));
    EXPECT_TRUE(fs::exists(At(out + "/d.png")));
    EXPECT_FALSE(fs::exists(At(out + "/b.png")));
  }
}

// The path below the input folder is kept below the output folder, so files of one name in
// different sub-folders do not meet.
TEST_F(PngTool, BatchRecursiveKeepsTheSubFolders) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("dot"));
  PutLayer("in/deeper/b.png", devhost_test::FixtureLayer("edge"));
  PutLayer("in/deeper/still/c.PNG", devhost_test::FixtureLayer("dot"));
  Put("in/deeper/readme.txt", Bytes{'x'});
  const Outcome run = Devhost("batch in --out-dir out --recursive");
  // A skipped file is no failure, so the code is 0. The ending is compared without regard to case,
  // and c.PNG keeps its name as it is.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[1/4] in/a.png -> out/a.png\n"
                                 "[2/4] in/deeper/b.png -> out/deeper/b.png\n"
                                 "[3/4] in/deeper/readme.txt: skipped, not a "
                                 ".png file\n"
                                 "[4/4] in/deeper/still/c.PNG -> "
                                 "out/deeper/still/c.PNG\n"));
  EXPECT_THAT(run.out, HasSubstr("batch: 3 written to out, 0 failed, 1 "
                                 "skipped\n  skipped: in/deeper/readme.txt\n"));
  EXPECT_TRUE(fs::exists(At("out/deeper/still/c.PNG")));
  // An output folder inside the input would have its files taken as
  // inputs (a second run's among them): refused, with nothing written.
  const Outcome again = Devhost("batch in --out-dir in/made --recursive");
  // The command line as a whole is refused, hence 2, where a single file that cannot be done would
  // give 1.
  EXPECT_EQ(again.status, 2) << again.err;
  EXPECT_THAT(again.err, HasSubstr("--out-dir in/made lies inside the input "
                                   "folder in"));
  EXPECT_FALSE(fs::exists(At("in/made")));
}

// Help as one line of words: wrapping may break a phrase anywhere.
std::string Words(const std::string& text) {
  // Blanks and line breaks are gathered: "depth;\n      default" becomes "depth; default". Those
  // at the start are dropped, and one blank may stay at the end, which does not matter to a search
  // for a part.
  std::string words;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  return words;
}

// Walks through the help of the commands. Where the layout counts, as in the list of exit codes,
// the text is searched as printed; phrases that may be wrapped are searched through Words.
TEST_F(PngTool, HelpNamesTheCommandsOptionsAndExitCodes) {
  Outcome run = Devhost("--help");
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"render", "preview", "composite", "sheet", "batch", "demo", "about",
        "info", "--plugin", "--version", "Commands:", "Exit codes:",
        "  0  done", "  1  the plug-in returned an error",
        "  2  bad usage or bad input", "  3  the plug-in could not be loaded",
        "Examples:\n  devhost demo\n"}) {
    EXPECT_THAT(run.out, HasSubstr(text));
  }
  run = Devhost("render --help");
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--color COLOR", "--angle DEG", "--depth N", "--blur N",
        "--direction WORD", "--style WORD", "--show WORD", "--downsample N/D",
        "--downsample-x N/D", "--downsample-y N/D", "--scale N/D",
        "--alpha-from alpha|luminance",
        // Defaults, ranges and choices, from the declared records.
        "default #ffffff", "counter-clockwise from 3 o'clock",
        "any value; default 120.0", "1.0 to 20.0; default 5.0",
        "0.0 to 50.0; default 5.0", "choices up or down; default down",
        "choices emboss or pillow-emboss; default emboss",
        "choices highlight or shadow; default shadow", "like down",
        "as a host does for a draft render", "2 x Blur + 2",
        "Examples: devhost render layer.png",
        // The exit codes are told once, in devhost --help.
        "The exit codes: see devhost --help."}) {
    // Ranges, choices and defaults come from the plug-in's declared parameters, so a change in
    // those records changes this text and has to be followed here.
    EXPECT_THAT(Words(run.out), HasSubstr(text));
  }
  EXPECT_THAT(run.out, Not(HasSubstr("Exit codes:")));
  // Without the plug-in, the help still shows, and says where to look.
  run = Devhost("render --help --plugin /nonexistent/VXE.so");
  // A render with this missing plug-in would end with 3. The help goes on without it, ends with 0
  // and points to devhost info in place of the defaults and ranges.
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(Words(run.out), HasSubstr("default and range: see devhost info"));
  EXPECT_EQ(run.err, "");
  run = Devhost("composite --help");
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--highlight-color COLOR", "--shadow-color COLOR",
        "--highlight-mode MODE", "default screen", "default multiply",
        "--highlight-opacity PERCENT", "--background COLOR|checker|none",
        "--side-by-side",
        "(75 or 75%) or a fraction of 1 (0.75); default 75"}) {
    EXPECT_THAT(Words(run.out), HasSubstr(text));
  }
  // A composite lays both sides over the layer, so there is no side to choose.
  EXPECT_THAT(run.out, Not(HasSubstr("--show")));
  run = Devhost("sheet --help");
  EXPECT_THAT(run.out, HasSubstr("--vary NAME=V1,V2,..."));
  EXPECT_THAT(Words(run.out),
              HasSubstr("given twice, the first makes the rows"));
  run = Devhost("preview --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("--angle DEG"));
  // The preview fixes both the sides and their colours, so neither option may be offered; the
  // PreviewTakesNoSide and PreviewTakesNoColour cases check that they are refused too.
  EXPECT_THAT(run.out, Not(HasSubstr("--show")));
  EXPECT_THAT(run.out, Not(HasSubstr("--color")));
  run = Devhost("batch --help");
  EXPECT_THAT(run.out, HasSubstr("--out-dir DIR"));
  EXPECT_THAT(run.out, HasSubstr("--jobs N "));
  EXPECT_THAT(Words(run.out),
              HasSubstr("1 to 1024; default the number of cores"));
  EXPECT_THAT(run.out, HasSubstr("--recursive"));
}

TEST_F(PngTool, HelpHasExamplesAndNoParserTags) {
  // Each name ends in a blank so that "--help" can be added directly; the empty one gives
  // devhost's own help.
  for (const char* command :
       {"", "about ", "info ", "render ", "preview ", "composite ", "sheet ",
        "batch ", "demo ", "serve "}) {
    const Outcome run = Devhost(std::string(command) + "--help");
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_THAT(run.out, HasSubstr("Examples:\n  devhost ")) << command;
    // The parser's own words stay out, and so does the option for tests.
    for (const char* tag : {":UINT", ":INT", "in [", "Excludes",
                            "Needs:", "REQUIRED", "--refuse-handles-over",
                            "SUBCOMMAND", "Subcommands", "Positionals"}) {
      // The command and the word are printed together, so a failure tells which help holds which
      // leftover.
      EXPECT_THAT(run.out, Not(HasSubstr(tag))) << command << tag;
    }
    // Lines fit a terminal of 80 columns.
    size_t start = 0;
    while (start < run.out.size()) {
      // At a last line without a line break, find returns npos, the largest size there is; min
      // brings it back to the end of the text, so that line is measured as well and the loop ends.
      const size_t end = std::min(run.out.find('\n', start), run.out.size());
      EXPECT_LE(end - start, 79u)
          << command << ": " << run.out.substr(start, end - start);
      // Steps over the line break itself. After the last line this is at or past the end of the
      // text, which stops the loop.
      start = end + 1;
    }
  }
  // The option for tests still works.
  PutLayer("layer.png", devhost_test::FixtureLayer("dot"));
  const Outcome refused =
      Devhost("render layer.png out.png --refuse-handles-over 10");
  // Just that the run fails is asked for: it shows that the option, though missing from the help,
  // is still parsed and has its effect.
  EXPECT_NE(refused.status, 0);
}

TEST_F(PngTool, UnknownCommandNamesTheNearest) {
  // The misspelt name must be reported whatever else is on the line: --help after it does not turn
  // the run into a help text, and a --plugin before it that names no real file is not what the
  // message is about.
  const struct {
    const char* arguments;
    const char* why;
  } cases[] = {
      {"frobnicate --help",
       "devhost: unknown command \"frobnicate\"; the commands are about, "
       "info, render, preview, composite, sheet, batch"},
      {"rendr a.png b.png",
       "devhost: unknown command \"rendr\"; did you mean render? (see "
       "devhost --help)\n"},
      {"--plugin x.so compsite --help",
       "devhost: unknown command \"compsite\"; did you mean composite?"},
      {"composite a.png b.png --color red",
       "devhost: --color: not an option of composite; the two sides have "
       "colours of their own: --highlight-color and --shadow-color"},
  };
  for (const auto& c : cases) {
    const Outcome run = Devhost(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    // Nothing on standard output, so a script that reads it does not take an error or a help text
    // for a result.
    EXPECT_EQ(run.out, "") << c.arguments;
    // The start of the line is compared, so a case may stop before the rest of the list or the
    // closing hint.
    EXPECT_THAT(run.err, ::testing::StartsWith(c.why)) << c.arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
}

// One release number, the project's: devhost's line and the plug-in's, one
// line each; the packed number of global setup is info's.
TEST_F(PngTool, VersionNamesDevhostAndThePlugInByOneReleaseNumber) {
  const Outcome run = Devhost("--version");
  EXPECT_EQ(run.status, 0) << run.err;
  // "devhost 1.2", then "plug-in 1.2 (PATH)" naming the library devhost
  // found beside itself.
  const std::string devhostLine = "devhost " BEVEL_RELEASE "\n";
  // The release is a string literal that the compiler joins with its neighbours. It comes from the
  // project's header, so a new release number needs no change here.
  const std::string pluginLine = "plug-in " BEVEL_RELEASE " (";
  ASSERT_THAT(run.out, ::testing::StartsWith(devhostLine + pluginLine));
  // Ends at the dot, as a shared library's extension differs from platform to platform.
  EXPECT_THAT(run.out, HasSubstr("VXE_Bevel_Emboss."));
  EXPECT_THAT(run.out, ::testing::EndsWith(")\n"));
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
  // The packed number is kept out of the version text; it is found in devhost info, which is
  // checked next.
  EXPECT_THAT(run.out, Not(HasSubstr("0x00090601")));
  const Outcome info = Devhost("info");
  EXPECT_EQ(info.status, 0) << info.err;
  // The same number twice, in decimal and in hex: 9 x 65536 + 6 x 256 + 1 = 591361, which is
  // 0x00090601.
  EXPECT_THAT(info.out, ::testing::StartsWith("plug-in version 591361 "
                                              "(0x00090601), as its global "
                                              "setup gives it\n"));
}

}  // namespace
