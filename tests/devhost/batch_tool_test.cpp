// devhost batch run as a process on small trees: frame sequences with
// ranges and missing frames, parts of a batch for a farm, resuming with
// --skip-existing, --composite, the recursive walk that never writes over
// an input or loops, a report no one reads, a plug-in that misbehaves, and
// names with a newline.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/plugin_main.h"
#include "tests/devhost/clean_accounts.h"
#include "tests/devhost/fixture_layers.h"
#include "tests/devhost/png_fixture.h"
#include "tests/devhost/tool_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using devhost::Image;
using devhost_test::Bytes;
using devhost_test::Outcome;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class BatchTool : public devhost_test::ToolFolder {};

// Layers that differ from frame to frame, so that a frame written from the
// wrong input shows.
Image FrameLayer(int frame) {
  Image layer = Image::Blank(40, 30);
  for (int32_t y = 5; y < 25; ++y) {
    for (int32_t x = 5 + frame; x < 20 + 2 * frame; ++x) {
      layer.at(x, y) = Pixel8{255, 200, 100, 50};
    }
  }
  return layer;
}

TEST_F(BatchTool, SequenceWithARangeReportsAMissingFrameAndGoesOn) {
  for (int frame : {1, 2, 4, 5}) {
    PutLayer("shot/f.000" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  const Outcome run =
      Devhost("batch 'shot/f.####.png' --frames 1-5 --out-dir out --jobs 2");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "devhost: shot/f.0003.png: missing frame 3\n");
  EXPECT_THAT(run.out, HasSubstr("[1/5] shot/f.0001.png -> out/f.0001.png\n"
                                 "[2/5] shot/f.0002.png -> out/f.0002.png\n"
                                 "[3/5] shot/f.0003.png: failed\n"
                                 "[4/5] shot/f.0004.png -> out/f.0004.png\n"
                                 "[5/5] shot/f.0005.png -> out/f.0005.png\n"));
  EXPECT_THAT(run.out, HasSubstr("batch: 4 written to out, 1 failed, 0 "
                                 "skipped\n  failed: shot/f.0003.png\n"));
  // Each output is its own frame's render, under its frame number.
  for (int frame : {1, 2, 4, 5}) {
    const std::string name = "f.000" + std::to_string(frame) + ".png";
    const Outcome alone = Devhost("render shot/" + name + " alone-" + name);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(Read("out/" + name), Read("alone-" + name)) << name;
  }
  EXPECT_EQ(FilesIn("out"),
            (std::set<std::string>{"f.0001.png", "f.0002.png", "f.0004.png",
                                   "f.0005.png"}));
}

TEST_F(BatchTool, PrintfPatternsStepsAndTheFramesThereAre) {
  for (int frame : {2, 3, 4, 10}) {
    PutLayer("shot/f." + std::string(frame < 10 ? "00" : "0") +
                 std::to_string(frame) + ".png",
             FrameLayer(frame % 8));
  }
  Outcome run = Devhost("batch shot/f.%03d.png --frames 2-10x2 --out-dir a");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err,
            "devhost: shot/f.006.png: missing frame 6\n"
            "devhost: shot/f.008.png: missing frame 8\n");
  EXPECT_EQ(FilesIn("a"),
            (std::set<std::string>{"f.002.png", "f.004.png", "f.010.png"}));
  // Without --frames: the frames the folder holds, in number order.
  run = Devhost("batch 'shot/f.###.png' --out-dir b");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[4/4] shot/f.010.png -> b/f.010.png\n"));
  EXPECT_EQ(FilesIn("b").size(), 4u);
  // Usage errors, before anything is read.
  for (const auto& [arguments, message] :
       std::vector<std::pair<std::string, std::string>>{
           {"batch shot --frames 1-3 --out-dir c",
            "--frames picks the frames of a frame pattern"},
           {"batch 'shot/f.####.png' --frames 3-1 --out-dir c",
            "--frames 3-1: the first frame comes after the last"},
           {"batch 'shot/f.%4d.png' --out-dir c", "%4d pads with spaces"}}) {
    run = Devhost(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_THAT(run.err, HasSubstr(message)) << arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_FALSE(fs::exists(At("c")));
}

// The limit on a range counts its frames: a wide range with a long step is
// a few frames, and runs.
TEST_F(BatchTool, AWideRangeOfFewFramesRuns) {
  PutLayer("shot/f.0000.png", FrameLayer(0));
  PutLayer("shot/f.1000000.png", FrameLayer(1));
  const Outcome run = Devhost(
      "batch 'shot/f.####.png' --frames 0-1000000x1000000 --out-dir out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[1/2] shot/f.0000.png -> out/f.0000.png\n"
                                 "[2/2] shot/f.1000000.png -> "
                                 "out/f.1000000.png\n"));
  EXPECT_EQ(FilesIn("out"),
            (std::set<std::string>{"f.0000.png", "f.1000000.png"}));
}

// Parts K/N of one batch, run apart as a farm's job array would: every
// file is written by exactly one part, and each part is the same on every
// run.
TEST_F(BatchTool, ShardsSplitTheBatchWithNoGapAndNoOverlap) {
  std::set<std::string> all;
  for (int frame = 1; frame <= 7; ++frame) {
    PutLayer("shot/f.000" + std::to_string(frame) + ".png", FrameLayer(frame));
    all.insert("f.000" + std::to_string(frame) + ".png");
  }
  std::set<std::string> union_;
  size_t total = 0;
  for (int part = 1; part <= 3; ++part) {
    const std::string out = "part" + std::to_string(part);
    const std::string arguments =
        "batch 'shot/f.####.png' --shard " + std::to_string(part) + "/3";
    const Outcome run = Devhost(arguments + " --out-dir " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::set<std::string> files = FilesIn(out);
    EXPECT_GE(files.size(), 2u);
    EXPECT_LE(files.size(), 3u);
    total += files.size();
    union_.insert(files.begin(), files.end());
    const Outcome again = Devhost(arguments + " --out-dir again" + out);
    EXPECT_EQ(FilesIn("again" + out), files) << out;
  }
  EXPECT_EQ(union_, all);
  EXPECT_EQ(total, all.size());
  const Outcome bad = Devhost("batch shot --out-dir x --shard 4/3");
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("--shard 4/3: the part is 1 to 3"));
}

// A stopped batch resumes: outputs newer than their inputs are kept, the
// rest written, and the summary says how many were kept.
TEST_F(BatchTool, SkipExistingKeepsCurrentOutputsAndWritesTheRest) {
  for (int frame = 1; frame <= 4; ++frame) {
    PutLayer("in/f" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  ASSERT_EQ(Devhost("batch in --out-dir out").status, 0);
  const auto now = fs::file_time_type::clock::now();
  fs::remove(At("out/f2.png"));  // never written
  fs::last_write_time(At("in/f3.png"), now + std::chrono::hours(1));  // changed
  const Bytes kept = Read("out/f1.png");
  const auto keptTime = fs::last_write_time(At("out/f1.png"));
  const Outcome run = Devhost("batch in --out-dir out --skip-existing");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[1/4] in/f1.png: kept, its output is "
                                 "current\n"
                                 "[2/4] in/f2.png -> out/f2.png\n"
                                 "[3/4] in/f3.png -> out/f3.png\n"
                                 "[4/4] in/f4.png: kept, its output is "
                                 "current\n"));
  EXPECT_THAT(run.out, HasSubstr("batch: 2 written to out, 0 failed, 0 "
                                 "skipped, 2 kept (whole, newer than their "
                                 "inputs, of these settings), 0 rendered "
                                 "again for other settings\n"));
  EXPECT_EQ(Read("out/f1.png"), kept);
  EXPECT_EQ(fs::last_write_time(At("out/f1.png")), keptTime);
  EXPECT_GT(fs::last_write_time(At("out/f3.png")), now);
  EXPECT_TRUE(fs::exists(At("out/f2.png")));
}

TEST_F(BatchTool, CompositeWritesWhatCompositeWrites) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("blobs"));
  PutLayer("in/b.png", devhost_test::FixtureLayer("edge"));
  const std::string options =
      " --direction up --blur 3 --highlight-color orange --background white";
  Outcome run = Devhost("batch in --out-dir out --composite" + options);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"a.png", "b.png"}) {
    const Outcome alone = Devhost(std::string("composite in/") + name +
                                  " alone-" + name + options);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(Read(std::string("out/") + name),
              Read(std::string("alone-") + name))
        << name;
  }
  // The settings a composite keeps in its file give the same batch.
  run = Devhost(
      "batch in --out-dir again --composite --settings-from "
      "alone-a.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Read("again/b.png"), Read("out/b.png"));
  run = Devhost("batch in --out-dir x --composite --color red");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("--color: not with --composite"));
  run = Devhost("batch in --out-dir x --shadow-color red");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("--shadow-color: a composite's option; add "
                                 "--composite"));
  EXPECT_FALSE(fs::exists(At("x")));
}

// The text of tEXt chunk `keyword` in a PNG file; empty when there is none.
std::string TextChunk(const Bytes& file, const std::string& keyword) {
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = uint32_t(file[at]) << 24 |
                            uint32_t(file[at + 1]) << 16 |
                            uint32_t(file[at + 2]) << 8 | file[at + 3];
    const std::string type(file.begin() + long(at) + 4,
                           file.begin() + long(at) + 8);
    if (at + 12 + length > file.size()) {
      break;
    }
    const std::string data(file.begin() + long(at) + 8,
                           file.begin() + long(at + 8 + length));
    if (type == "tEXt" && data.rfind(keyword + '\0', 0) == 0) {
      return data.substr(keyword.size() + 1);
    }
    at += 12 + length;
  }
  return {};
}

// Frames for compositing: with --keep-size each frame of a composite batch
// is its plate's size, over a clear background, with no offset to honour;
// without it the output grows as before, still clear unless a background
// is asked for.
TEST_F(BatchTool, KeepSizeCompositeFramesLieOnTheirPlate) {
  for (int frame = 1; frame <= 3; ++frame) {
    PutLayer("shot/f.000" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  Outcome run = Devhost(
      "batch 'shot/f.####.png' --out-dir plate --composite --keep-size "
      "--direction up");
  ASSERT_EQ(run.status, 0) << run.err;
  run = Devhost(
      "batch 'shot/f.####.png' --out-dir grown --composite --direction up");
  ASSERT_EQ(run.status, 0) << run.err;
  run = Devhost(
      "batch 'shot/f.####.png' --out-dir checker --composite --direction up "
      "--background checker");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int frame = 1; frame <= 3; ++frame) {
    const std::string name = "f.000" + std::to_string(frame) + ".png";
    Image plate, grown, checker;
    std::string why;
    ASSERT_TRUE(devhost_test::DecodePng(Read("plate/" + name), &plate, &why))
        << why;
    ASSERT_TRUE(devhost_test::DecodePng(Read("grown/" + name), &grown, &why))
        << why;
    ASSERT_TRUE(
        devhost_test::DecodePng(Read("checker/" + name), &checker, &why))
        << why;
    EXPECT_EQ(plate.width, 40) << name;
    EXPECT_EQ(plate.height, 30) << name;
    EXPECT_EQ(plate.at(0, 0).alpha, 0) << name;
    EXPECT_EQ(plate.at(39, 29).alpha, 0) << name;
    // The layer's own place in the grown output, 6 pixels in for Blur 5.
    ASSERT_EQ(grown.width, 52) << name;
    EXPECT_EQ(grown.at(0, 0).alpha, 0) << name;
    EXPECT_EQ(checker.at(0, 0).alpha, 255) << name;
    bool same = true;
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        const Pixel8 a = plate.at(x, y);
        const Pixel8 b = grown.at(x + 6, y + 6);
        same = same && a.alpha == b.alpha && a.red == b.red &&
               a.green == b.green && a.blue == b.blue;
      }
    }
    EXPECT_TRUE(same) << name << ": the plate's frame is the grown one cut";
    // The layer lies at 0,0 of the cut frame.
    const Bytes file = Read("plate/" + name);
    const size_t offs = devhost_test::ChunkData(file, "oFFs");
    ASSERT_NE(offs, 0u);
    EXPECT_EQ(Bytes(file.begin() + long(offs), file.begin() + long(offs) + 8),
              Bytes(8, 0));
    EXPECT_THAT(TextChunk(file, "Settings"), HasSubstr(" keep-size=on"));
    EXPECT_THAT(TextChunk(file, "Settings"), HasSubstr(" background=none"));
  }
  // A render at the layer's size is the render cut to the layer.
  run = Devhost("render shot/f.0001.png cut.png --keep-size --color navy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("wrote cut.png (40 x 30, layer at 0,0)"));
  // --settings-from the cut frame cuts it again.
  run = Devhost(
      "composite shot/f.0001.png again.png --settings-from "
      "plate/f.0001.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Read("again.png"), Read("plate/f.0001.png"));
  run = Devhost("composite shot/f.0001.png row.png --side-by-side --keep-size");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("--keep-size: not with --side-by-side"));
}

// One worker keeps its images from file to file: files of other sizes in
// turn (larger, smaller, larger again) come out as each alone does.
TEST_F(BatchTool, OneWorkerDrawsFilesOfEverySizeAsEachAlone) {
  PutLayer("in/a.png", devhost_test::FixtureLayer("blobs"));
  PutLayer("in/b.png", FrameLayer(2));
  PutLayer("in/c.png", devhost_test::FixtureLayer("noise"));
  PutLayer("in/d.png", FrameLayer(3));
  for (const char* options : {"", " --composite", " --composite --keep-size",
                              " --keep-size --show highlight"}) {
    const Outcome run =
        Devhost(std::string("batch in --out-dir out --jobs 1") + options);
    ASSERT_EQ(run.status, 0) << options << "\n" << run.err;
    const std::string command =
        std::string(options).find("--composite") != std::string::npos
            ? "composite"
            : "render";
    std::string alone = options;
    alone = alone.substr(alone.find("--composite") == std::string::npos
                             ? 0
                             : alone.find("--composite") + 11);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
      const Outcome one =
          Devhost(command + " in/" + name + " alone.png" + alone +
                  (command == "composite" ? " --background none" : ""));
      ASSERT_EQ(one.status, 0) << one.err;
      EXPECT_EQ(Read(std::string("out/") + name), Read("alone.png"))
          << name << options;
    }
  }
}

// A resume never keeps a frame of another look: after a change of settings
// every frame is rendered again; after none, every frame is kept; an output
// cut short, empty or not devhost's is rendered again.
TEST_F(BatchTool, SkipExistingRendersAgainWhatIsStaleOrUnfinished) {
  for (int frame = 1; frame <= 4; ++frame) {
    PutLayer("shot/f.000" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  const std::string batch = "batch 'shot/f.####.png' --out-dir out ";
  ASSERT_EQ(Devhost(batch + "--blur 5").status, 0);
  ASSERT_EQ(Devhost("batch 'shot/f.####.png' --out-dir fresh --blur 12").status,
            0);
  Outcome run = Devhost(batch + "--blur 12 --skip-existing");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("batch: 4 written to out, 0 failed, 0 "
                                 "skipped, 0 kept (whole, newer than their "
                                 "inputs, of these settings), 4 rendered "
                                 "again for other settings\n"));
  for (int frame = 1; frame <= 4; ++frame) {
    const std::string name = "f.000" + std::to_string(frame) + ".png";
    EXPECT_EQ(Read("out/" + name), Read("fresh/" + name)) << name;
  }
  run = Devhost(batch + "--blur 12 --skip-existing");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("batch: 0 written to out, 0 failed, 0 "
                                 "skipped, 4 kept (whole, newer than their "
                                 "inputs, of these settings), 0 rendered "
                                 "again for other settings\n"));
  // Cut short, empty, damaged and not devhost's (no Settings text).
  const Bytes whole = Read("out/f.0001.png");
  ASSERT_TRUE(devhost_test::WriteFile(At("out/f.0001.png"),
                                      Bytes(whole.begin(), whole.end() - 12)));
  ASSERT_TRUE(devhost_test::WriteFile(At("out/f.0002.png"), Bytes{}));
  Bytes damaged = Read("out/f.0003.png");
  damaged[damaged.size() / 2] ^= 0x40;
  ASSERT_TRUE(devhost_test::WriteFile(At("out/f.0003.png"), damaged));
  PutLayer("out/f.0004.png", FrameLayer(4));
  run = Devhost(batch + "--blur 12 --skip-existing");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("batch: 4 written to out, 0 failed, 0 "
                                 "skipped, 0 kept (whole, newer than their "
                                 "inputs, of these settings), 1 rendered "
                                 "again for other settings, 3 rendered again "
                                 "as cut short or damaged\n"));
  for (int frame = 1; frame <= 4; ++frame) {
    const std::string name = "f.000" + std::to_string(frame) + ".png";
    EXPECT_EQ(Read("out/" + name), Read("fresh/" + name)) << name;
  }
  // The plug-in's version is kept beside the settings.
  EXPECT_THAT(TextChunk(Read("out/f.0001.png"), "Plug-in"),
              ::testing::StartsWith("version "));
}

// Keyframes: linear between the keys, held before the first and after the
// last, on the sequence's frame numbers; each frame records its values, so
// that --settings-from it draws it again.
TEST_F(BatchTool, KeyframedSettingsAnimateTheFrames) {
  for (int frame = 1; frame <= 5; ++frame) {
    PutLayer("shot/f.000" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  Outcome run = Devhost(
      "batch 'shot/f.####.png' --out-dir out --angle 2:0,4:90 --blur 2:1,4:5 "
      "--composite --shadow-opacity 2:0,4:75");
  ASSERT_EQ(run.status, 0) << run.err;
  const struct {
    int frame;
    const char* values;
  } cases[] = {
      {1, "--angle 0 --blur 1 --shadow-opacity 0"},    // before the keys
      {2, "--angle 0 --blur 1 --shadow-opacity 0"},    // on the first
      {3, "--angle 45 --blur 3 --shadow-opacity 38"},  // between (37.5)
      {4, "--angle 90 --blur 5 --shadow-opacity 75"},  // on the last
      {5, "--angle 90 --blur 5 --shadow-opacity 75"},  // after the keys
  };
  for (const auto& c : cases) {
    const std::string name = "f.000" + std::to_string(c.frame) + ".png";
    const Outcome alone = Devhost("composite shot/" + name + " alone.png " +
                                  c.values + " --background none");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(Read("out/" + name), Read("alone.png")) << name;
    const Outcome again = Devhost("composite shot/" + name +
                                  " again.png --settings-from out/" + name);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Read("again.png"), Read("out/" + name)) << name;
  }
  // The same keys from a settings file; a folder's files by their place.
  const std::string keys =
      R"({"angle": {"2": 0, "4": 90}, "blur": {"4": 5, "2": 1},
          "shadow-opacity": {"2": 0, "4": 75}})";
  ASSERT_TRUE(devhost_test::WriteFile(At("keys.json"),
                                      Bytes(keys.begin(), keys.end())));
  run = Devhost("batch shot --out-dir folder --composite --settings keys.json");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int frame = 1; frame <= 5; ++frame) {
    const std::string name = "f.000" + std::to_string(frame) + ".png";
    EXPECT_EQ(Read("folder/" + name), Read("out/" + name)) << name;
  }
  const struct {
    const char* arguments;
    const char* why;
  } refused[] = {
      {"batch shot --out-dir x --angle 1:0,x",
       "--angle 1:0,x: \"x\" is not a keyframe; give FRAME:VALUE pairs"},
      {"batch shot --out-dir x --angle 1:0,1:5", "frame 1 has two keys"},
      {"batch shot --out-dir x --angle 1:zero", "the value is not a number"},
      {"batch shot --out-dir x --color 1:red", "--color: takes one value"},
      {"batch shot --out-dir x --blur 1:0,5:80",
       "at frame 5: --blur 80: out of range"},
      {"render shot/f.0001.png x.png --angle 1:0,5:90",
       "--angle 1:0,5:90: keyframes animate a batch's frames"},
      {"composite shot/f.0001.png x.png --shadow-opacity 1:0,5:90",
       "--shadow-opacity 1:0,5:90: keyframes animate a batch's frames"},
  };
  for (const auto& c : refused) {
    run = Devhost(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr(c.why)) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(At("x")));
  EXPECT_FALSE(fs::exists(At("x.png")));
}

// The count is of the frames asked for: a missing frame counts, as failed,
// when it is reached.
TEST_F(BatchTool, ProgressCountsTheFramesAskedFor) {
  for (int frame : {1, 2, 5}) {
    PutLayer("shot/f.000" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  const std::string command =
      "cd '" + folder_.string() +
      "' && script -qec \"'" DEVHOST_PATH
      "' batch 'shot/f.####.png' --frames 1-6 --out-dir tty --jobs 1\" "
      "/dev/null > shown.txt";
  ASSERT_EQ(std::system(command.c_str()), 256);  // exit 1: frames failed
  std::ifstream shown(At("shown.txt"));
  std::stringstream text;
  text << shown.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("\r\x1b[K6/6 frames  "));
  EXPECT_THAT(text.str(), HasSubstr("\r\x1b[K3/6 frames  "));
  EXPECT_THAT(text.str(), Not(HasSubstr("/3 frames")));
  // The missing frame's report starts a line of its own.
  EXPECT_THAT(text.str(), HasSubstr("\r\x1b[Kdevhost: shot/f.0003.png: "
                                    "missing frame 3"));
}

// An interrupt while the progress line stands: its report starts a line of
// its own. The second frame is large, so that the batch is still at it when
// the interrupt comes.
TEST_F(BatchTool, AnInterruptAfterTheProgressLineStartsItsOwnLine) {
  PutLayer("shot/f.0001.png", FrameLayer(1));
  Image large = Image::Blank(2500, 2500);
  for (int32_t y = 100; y < 2400; ++y) {
    for (int32_t x = 100; x < 2400; ++x) {
      large.at(x, y) = Pixel8{255, 200, 100, 50};
    }
  }
  PutLayer("shot/f.0002.png", large);
  std::ofstream script(At("run.sh"));
  script << "'" DEVHOST_PATH
            "' batch 'shot/f.####.png' --out-dir out "
            "--jobs 1 &\n"
            "p=$!\n"
            "i=0\n"
            "while ! grep -q '1/2 frames' shown.txt 2>/dev/null; do\n"
            "  sleep 0.02; i=$((i+1)); [ $i -gt 1500 ] && break\n"
            "done\n"
            "kill -INT $p\n"
            "wait $p\n"
            "echo \"exit $?\"\n";
  script.close();
  const std::string command = "cd '" + folder_.string() +
                              "' && script -qec 'sh run.sh' /dev/null > "
                              "shown.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream shown(At("shown.txt"));
  std::stringstream text;
  text << shown.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("shot/f.0001.png\r\n"
                                    "devhost: interrupted (SIGINT)"));
  EXPECT_THAT(text.str(), HasSubstr("exit 130"));
  EXPECT_FALSE(fs::exists(At("out/f.0002.png")));
}

// The output folder inside a recursive input: refused before anything is
// written, so that no input is replaced and none is left out unsaid.
TEST_F(BatchTool, RecursiveBatchIntoItsOwnInputIsRefused) {
  PutLayer("a/x.png", devhost_test::FixtureLayer("blobs"));
  PutLayer("a/sub/x.png", devhost_test::FixtureLayer("dot"));
  const Bytes inner = Read("a/sub/x.png");
  const Outcome run = Devhost("batch --recursive a --out-dir a/sub");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "devhost: --out-dir a/sub lies inside the input folder a; with "
            "--recursive its files would be taken as inputs, so choose an "
            "output folder outside it\n");
  EXPECT_EQ(Read("a/sub/x.png"), inner);
  EXPECT_EQ(FilesIn("a"), (std::set<std::string>{"x.png", "sub/x.png"}));
}

TEST_F(BatchTool, LinkLoopsAreReportedAndTheWalkEnds) {
  PutLayer("in/x.png", devhost_test::FixtureLayer("dot"));
  PutLayer("in/d/y.png", devhost_test::FixtureLayer("edge"));
  PutLayer("elsewhere/z.png", devhost_test::FixtureLayer("dot"));
  fs::create_directory_symlink("..", At("in/d/loop"));
  fs::create_directory_symlink("../..", At("in/d/up"));
  fs::create_directory_symlink("../../elsewhere", At("in/d/out"));
  const Outcome run = Devhost("batch --recursive in --out-dir out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("out"), (std::set<std::string>{"x.png", "d/y.png"}));
  EXPECT_THAT(run.out, HasSubstr("in/d/loop: skipped, a link to a folder "
                                 "above it (a loop); not followed\n"));
  EXPECT_THAT(run.out, HasSubstr("in/d/out: skipped, a link to a folder "
                                 "outside the input; not followed"));
  EXPECT_THAT(run.out, HasSubstr("batch: 2 written to out, 0 failed, 3 "
                                 "skipped\n"));
}

TEST_F(BatchTool, NamedNonPngIsSkippedAndStandardInputIsRefused) {
  PutLayer("a.png", devhost_test::FixtureLayer("dot"));
  ASSERT_TRUE(devhost_test::WriteFile(At("notes.txt"), Bytes{'x'}));
  Outcome run = Devhost("batch notes.txt a.png --out-dir out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(devhost_test::Problems(run.err), "");
  EXPECT_THAT(run.out, HasSubstr("[1/2] notes.txt: skipped, not a .png "
                                 "file\n"));
  EXPECT_THAT(run.out, HasSubstr("  skipped: notes.txt\n"));
  run = Devhost("batch - --out-dir out2 < a.png");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "devhost: batch does not read standard input; name its files, "
            "folders or frame patterns\n");
  EXPECT_FALSE(fs::exists(At("out2")));
}

// Every report line of a name with a newline stays one line.
TEST_F(BatchTool, ANameWithANewlineIsReportedOnOneLine) {
  PutLayer("in/a\nb.png", devhost_test::FixtureLayer("dot"));
  ASSERT_TRUE(devhost_test::WriteFile(At("in/c\nd.png"), Bytes{'x'}));
  const Outcome run = Devhost("batch in --out-dir out");
  EXPECT_EQ(run.status, 1);
  // Reports show a line break as a space, the progress as an escape.
  EXPECT_EQ(devhost_test::Problems(run.err),
            "devhost: in/c d.png: not a PNG file; convert it to a PNG first, "
            "as with ImageMagick's `convert IN OUT.png` or `vips copy IN "
            "OUT.png`\n");
  EXPECT_THAT(run.out, HasSubstr("[1/2] in/a\\x0ab.png -> out/a\\x0ab.png\n"
                                 "[2/2] in/c\\x0ad.png: failed\n"));
  EXPECT_THAT(run.out, HasSubstr("  failed: in/c\\x0ad.png\n"));
  EXPECT_TRUE(fs::exists(At("out/a\nb.png")));
}

// devhost with its standard output the write end of a pipe whose read end
// is already closed: each write fails (EPIPE, and SIGPIPE unless ignored).
int RunIntoClosedPipe(const std::vector<std::string>& arguments,
                      const fs::path& folder) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = {DEVHOST_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, DEVHOST_PATH, &actions, nullptr,
                                  argv.data(), environ);
  fs::current_path(before);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(BatchTool, ItsWorkGoesOnWhenNoOneReadsItsReport) {
  std::set<std::string> all;
  for (int frame = 1; frame <= 6; ++frame) {
    PutLayer("in/f" + std::to_string(frame) + ".png", FrameLayer(frame));
    all.insert("f" + std::to_string(frame) + ".png");
  }
  EXPECT_EQ(RunIntoClosedPipe(
                {"batch", "in", "--out-dir", "out", "--jobs", "2"}, folder_),
            0);
  EXPECT_EQ(FilesIn("out"), all);
}

// A plug-in that misuses the host stops the batch, and devhost calls its
// render no more: with one worker, the first file's render is the last.
TEST_F(BatchTool, APluginThatMisbehavesIsNotCalledAgain) {
  for (int frame = 1; frame <= 6; ++frame) {
    PutLayer("in/f" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  const fs::path log = At("calls.txt");
  const auto renders = [&] {
    std::ifstream in(log);
    int command = 0;
    int count = 0;
    while (in >> command) {
      count += command == kCommandRender;
    }
    return count;
  };
  setenv("DEVHOST_FAKE_CALL_LOG", log.c_str(), 1);
  for (const char* jobs : {"1", "3"}) {
    fs::remove(log);
    const Outcome run =
        Devhost(std::string("batch in --out-dir out") + jobs + " --jobs " +
                jobs + " --plugin '" + FAKE_RENDER_DISPOSES_TWICE_PATH + "'");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_THAT(run.out, HasSubstr("; stopped, the plug-in misbehaved"));
    // At most one render a worker: each stops once its first render is
    // found to misuse the host.
    EXPECT_GE(renders(), 1) << jobs;
    EXPECT_LE(renders(), std::atoi(jobs)) << jobs;
  }
  unsetenv("DEVHOST_FAKE_CALL_LOG");
}

// Memory that runs out inside the plug-in (its own "Not enough memory..."
// message) is met as devhost's own: the file is tried again with fewer at
// once, and only counts as failed when it fails alone.
TEST_F(BatchTool, APluginOutOfMemoryIsTriedAgainWithFewerFiles) {
  for (int frame = 1; frame <= 2; ++frame) {
    PutLayer("in/f" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  setenv("DEVHOST_FAKE_STARVE_ONCE", At("starved").c_str(), 1);
  const Outcome run =
      Devhost(std::string("batch in --out-dir out --jobs 2 --plugin '") +
              FAKE_FIRST_RENDER_OUT_OF_MEMORY_PATH + "'");
  unsetenv("DEVHOST_FAKE_STARVE_ONCE");
  EXPECT_TRUE(fs::exists(At("starved"))) << "no render was refused";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, HasSubstr("batch: 2 written to out, 0 failed"));
  for (const char* name : {"f1.png", "f2.png"}) {
    const Outcome alone =
        Devhost(std::string("render in/") + name + " alone-" + name);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(Read(std::string("out/") + name),
              Read(std::string("alone-") + name))
        << name;
  }
}

// A worker whose global setdown fails after its renders: the files it
// wrote stay written, and the batch says the plug-in misbehaved.
TEST_F(BatchTool, AFailedSetdownAfterRenderingStopsTheBatch) {
  for (int frame = 1; frame <= 2; ++frame) {
    PutLayer("in/f" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  for (const char* jobs : {"1", "2"}) {
    const std::string out = std::string("out") + jobs;
    const Outcome run =
        Devhost("batch in --out-dir " + out + " --jobs " + jobs +
                " --plugin '" + FAKE_SETDOWN_FAILS_AFTER_RENDER_PATH + "'");
    EXPECT_EQ(run.status, 3) << jobs << ": " << run.err;
    EXPECT_THAT(run.out, HasSubstr("batch: 2 written to " + out +
                                   ", 0 failed, 0 skipped; stopped, the "
                                   "plug-in misbehaved\n"))
        << jobs;
    EXPECT_THAT(run.err, HasSubstr("global setdown failed with code 17: the "
                                   "fake fails its setdown"))
        << jobs;
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"f1.png", "f2.png"}));
  }
}

// On a terminal: one line redrawn in place; --quiet prints no progress.
TEST_F(BatchTool, ProgressOnATerminalIsOneLineRedrawn) {
  for (int frame = 1; frame <= 3; ++frame) {
    PutLayer("in/f" + std::to_string(frame) + ".png", FrameLayer(frame));
  }
  // script(1) gives devhost a terminal and copies what it shows.
  const std::string command = "cd '" + folder_.string() +
                              "' && script -qec \"'" DEVHOST_PATH
                              "' batch in --out-dir tty --jobs 1\" "
                              "/dev/null > shown.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream shown(At("shown.txt"));
  std::stringstream text;
  text << shown.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("\r\x1b[K3/3 frames  "));
  EXPECT_THAT(text.str(), HasSubstr("frames/s  0:00 left  in/f3.png"));
  EXPECT_THAT(text.str(), Not(HasSubstr("[1/3]")));
  EXPECT_EQ(FilesIn("tty").size(), 3u);
  const Outcome run = Devhost("batch in --out-dir quiet --quiet");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "batch: 3 written to quiet, 0 failed, 0 skipped\n");
}

}  // namespace
