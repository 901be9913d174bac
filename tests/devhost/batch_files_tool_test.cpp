// devhost batch over files run as a process: bad files, inputs it never
// writes over, a file named twice, several threads writing the serial
// bytes, and recursive folders. Frame sequences, resume and parts are in
// batch_tool_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using devhost::Image;
using devhost::ParamValues;
using devhost_test::Bytes;
using devhost_test::InProcess;
using devhost_test::kDefaults;
using devhost_test::Outcome;
using devhost_test::SameImage;
using devhost_test::With;
using ::testing::HasSubstr;

// Runs the built devhost tool on a small tree of layers and checks its exit status, both output
// streams and the files left behind. Each test puts its inputs first, since the batch finds them
// when it starts. Expected pixels come from rendering the same layer in this process, so an output
// made from the wrong input or with the wrong settings shows. Status 1 means that files failed
// while the rest of the batch went on, and status 2 that the whole batch was refused before
// anything was written.
class BatchFilesTool : public devhost_test::ToolFolder {};

TEST_F(BatchFilesTool, BatchGoesOnPastABadFile) {
  const Image a = devhost_test::FixtureLayer("blobs");
  const Image c = devhost_test::FixtureLayer("edge");
  const Image e = devhost_test::FixtureLayer("noise");
  PutLayer("in/a.png", a);
  // These nine bytes are no PNG signature, so the file passes the test on its name and fails only
  // when it is opened. That makes it a failure, where notes.txt is merely skipped.
  Put("in/b.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
  PutLayer("in/c.png", c);
  PutLayer("in/deeper/d.png", a);  // a folder's sub-folders are not taken
  Put("in/notes.txt", Bytes{'x'});
  PutLayer("extra/e.png", e);

  const Outcome run = Devhost("batch in extra/e.png --out-dir out --blur 3");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(devhost_test::Problems(run.err),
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

  // Blur is held in 16.16 fixed point: 3 x 65536 = 0x30000, which matches the `--blur 3` given to
  // the tool.
  const ParamValues values =
      With(kDefaults, [](ParamValues* v) { v->blur = 0x30000; });
  const std::pair<const char*, const Image*> written[] = {
      {"out/a.png", &a}, {"out/c.png", &c}, {"out/e.png", &e}};
  for (const auto& [name, layer] : written) {
    Image output;
    // Stops the test here, as comparing an image that was never decoded would say nothing.
    ASSERT_TRUE(Decoded(name, &output));
    EXPECT_TRUE(SameImage(output, InProcess(*layer, values).output)) << name;
  }
  // A failed input must leave no output behind, not even a partial one.
  EXPECT_FALSE(fs::exists(At("out/b.png")));
  EXPECT_FALSE(fs::exists(At("out/d.png")));
}

TEST_F(BatchFilesTool, BatchNeverWritesOverAnInput) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("blobs"));
  PutLayer("in/b.png", devhost_test::FixtureLayer("dot"));
  PutLayer("other/a.png", devhost_test::FixtureLayer("edge"));
  // The names show whether a file was added or removed; the bytes of in/a.png, read next, show
  // whether one was replaced under the same name.
  const std::set<std::string> before = Files();
  const Bytes a = devhost_test::ReadFile(At("in/a.png"));

  // Into its own folder: every output would replace its input.
  Outcome run = Devhost("batch in --out-dir in");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("in/a.png: its output in/a.png would "
                                 "replace an input\n"));
  // Two line ends mean one report for each of the two inputs and nothing else on the error stream.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(devhost_test::ReadFile(At("in/a.png")), a);

  // Two inputs of one name: the first is written, the second refused.
  run = Devhost("batch in/a.png other/a.png --out-dir out");
  EXPECT_EQ(run.status, 1);
  // An output takes only the file's own name, so in/a.png and other/a.png both come to out/a.png.
  // The error text is compared whole: the second input's refusal must be the only report.
  EXPECT_EQ(run.err,
            "devhost: other/a.png: another input is also written to "
            "out/a.png\n");
  Image output;
  ASSERT_TRUE(Decoded("out/a.png", &output));
  // The first input was "blobs" and the refused one "edge", so a match with "blobs" proves that
  // the second never replaced the first.
  EXPECT_TRUE(SameImage(
      output,
      InProcess(devhost_test::FixtureLayer("blobs"), kDefaults).output));
}

TEST_F(BatchFilesTool, BatchWithNothingWrongExitsZero) {
  PutLayer("a.png", devhost_test::FixtureLayer("dot"));
  // Neither made nor made/here exists yet; the run has to create both levels.
  const Outcome run =
      Devhost("batch a.png --out-dir made/here --downsample 1/2");
  EXPECT_EQ(run.status, 0) << run.err;
  // The "dot" layer is opaque, which draws a warning but is no problem: the status stays 0, and
  // the check is on the problems rather than on the whole error text.
  EXPECT_EQ(devhost_test::Problems(run.err), "");
  EXPECT_THAT(run.out,
              HasSubstr("batch: 1 written to made/here, 0 failed, 0 skipped"));
  EXPECT_TRUE(fs::exists(At("made/here/a.png")));
}

TEST_F(BatchFilesTool, BatchTakesAFileNamedTwiceOnce) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("dot"));
  PutLayer("in/b.png", devhost_test::FixtureLayer("edge"));
  // In its folder, on its own, and by another name of the same file.
  const Outcome run =
      Devhost("batch in in/a.png ./in/../in/a.png --out-dir out");
  // Were in/a.png taken a second time, it would clash with its own output out/a.png, be reported
  // as failed and turn the status to 1.
  EXPECT_EQ(run.status, 0) << run.err;
  // The two layers are opaque: one warning says so for both.
  EXPECT_EQ(run.err,
            "warning: 2 layers have no transparency (every pixel opaque; the "
            "first in/a.png), and the bevel follows the layer's alpha: only "
            "the frame's edge will show; --alpha-from luminance makes the "
            "alpha from its brightness\n");
  EXPECT_THAT(run.out, HasSubstr("batch: 2 written to out, 0 failed"));
  // The set covers the whole test folder: the two inputs, one output for each and no leftovers.
  EXPECT_EQ(Files(), (std::set<std::string>{"in/a.png", "in/b.png", "out/a.png",
                                            "out/b.png"}));
}

TEST_F(BatchFilesTool, BatchOnSeveralThreadsWritesTheSerialBytes) {
  const char* fixtures[] = {"blobs", "noise", "edge", "dot"};
  // Counting from 10 keeps each number at two digits, f10 to f21, so name order is also number
  // order; with plain i, f10 would sort before f2. The layers repeat every four files, so f15 (i =
  // 5) is "noise".
  for (int i = 0; i < 12; ++i) {
    PutLayer("in/f" + std::to_string(10 + i) + ".png",
             devhost_test::FixtureLayer(fixtures[i % 4]));
  }
  const Outcome serial = Devhost("batch in --out-dir one --jobs 1 --blur 4");
  ASSERT_EQ(serial.status, 0) << serial.err;
  const Outcome parallel = Devhost("batch in --out-dir many --jobs 5 --blur 4");
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  // Without --jobs the tool picks the number of workers itself, and the bytes must still be the
  // same.
  const Outcome cores = Devhost("batch in --out-dir cores --blur 4");
  ASSERT_EQ(cores.status, 0) << cores.err;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "f" + std::to_string(10 + i) + ".png";
    const Bytes one = devhost_test::ReadFile(At("one/" + name));
    // Without this check, files that all read as empty would count as equal.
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
TEST_F(BatchFilesTool, BatchGoesOnPastAFileThatFailsToRender) {
  const Image small = devhost_test::FixtureLayer("dot");
  PutLayer("in/a.png", small);
  // 400 x 300 is 120000 pixels, so a buffer of even one byte a pixel is over the 40000 set by
  // --refuse-handles-over below.
  PutLayer("in/b.png", Image::Blank(400, 300));
  // A well-formed PNG with a single row of 30001 gray bytes, one pixel past the limit of 30000 a
  // side. It is refused for its size and not for damage.
  Put("in/c.png", devhost_test::EncodePng(30001, 1, SPNG_COLOR_TYPE_GRAYSCALE,
                                          8, Bytes(30001, 7)));
  PutLayer("in/d.png", small);
  for (const char* jobs : {"1", "3"}) {
    // Each run gets its own folder, so outputs of the first cannot satisfy the checks on the
    // second.
    const std::string out = std::string("out") + jobs;
    const Outcome run = Devhost("batch in --out-dir " + out + " --jobs " +
                                jobs + " --refuse-handles-over 40000");
    EXPECT_EQ(run.status, 1) << run.err;
    // Problems must come in input order with three workers too: b before c, whichever fails first.
    EXPECT_EQ(devhost_test::Problems(run.err),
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

TEST_F(BatchFilesTool, BatchRecursiveKeepsTheSubFolders) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("dot"));
  PutLayer("in/deeper/b.png", devhost_test::FixtureLayer("edge"));
  // The capital extension counts as PNG, and the output keeps its spelling.
  PutLayer("in/deeper/still/c.PNG", devhost_test::FixtureLayer("dot"));
  Put("in/deeper/readme.txt", Bytes{'x'});
  const Outcome run = Devhost("batch in --out-dir out --recursive");
  // A skipped file is no failure, so the status stays 0 despite readme.txt.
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
  EXPECT_EQ(again.status, 2) << again.err;
  EXPECT_THAT(again.err, HasSubstr("--out-dir in/made lies inside the input "
                                   "folder in"));
  // The refusal comes before the output folder is made.
  EXPECT_FALSE(fs::exists(At("in/made")));
}

}  // namespace
