// What a batch's inputs come to, on small trees made for each case: the
// order, the skipped and failed items, frame sequences with ranges and
// missing frames, the recursive walk through link loops and links out of
// the input, the output folder inside the input, and which outputs
// --skip-existing keeps.
#include "devhost/tool/commands/batch_inputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using devhost::BatchInputs;
using devhost::BatchItem;
using devhost::ItemKind;
using ::testing::HasSubstr;

// Checks how a batch's inputs become its list of items, without rendering anything. Tests name
// files relative to a folder of their own and describe the batch with this helper. Walked then
// makes the names absolute, expects CheckBatchInputs to accept them and turns what WalkBatchInputs
// returns into one line of text an item, so order, kind, output and problem are compared together.
// Refusal takes the other way: it expects the check to fail and returns its reason. The last test
// leaves the walk aside and compares file times directly.
BatchInputs In(std::vector<std::string> inputs, std::string outDir,
               bool recursive = false) {
  BatchInputs batch;
  batch.inputs = std::move(inputs);
  batch.outDir = std::move(outDir);
  batch.recursive = recursive;
  return batch;
}

// Gives each test an empty folder named after it, so that different tests can run at the same time
// without meeting.
class BatchInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() /
        ("devhost-batch-inputs-" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed before TearDown may have left its files, and these would turn up as
    // extra items.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code error;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail a test that passed.
    fs::remove_all(root_, error);
  }

  std::string At(const std::string& name) const {
    return (root_ / name).string();
  }
  // A file with a little content (the walk never reads it).
  void Put(const std::string& name) const {
    fs::create_directories((root_ / name).parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // walk starts.
    std::ofstream(root_ / name) << "x";
  }
  // Links are made on systems that have them; elsewhere the test is
  // skipped.
  bool Link(const std::string& target, const std::string& name) const {
    std::error_code error;
    // The target is stored as given, without At: a relative one is resolved from the folder that
    // holds the link, so ".." in in/d/loop leads to in.
    fs::create_directory_symlink(target, root_ / name, error);
    return !error;
  }

  // Each item as "KIND input -> output: problem", with the test's folder
  // left out of the names.
  std::vector<std::string> Walked(BatchInputs batch) const {
    // The batch came by value, so these longer names stay in the copy, and a test can pass the
    // same batch again with other frames.
    for (std::string& input : batch.inputs) {
      input = At(input);
    }
    batch.outDir = At(batch.outDir);
    std::string why;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(devhost::CheckBatchInputs(batch, &why)) << why;
    std::vector<std::string> lines;
    // Names as this system writes them, shown with forward slashes.
    const std::string prefix = root_.generic_string() + "/";
    const auto strip = [&](std::string text) {
#ifdef _WIN32
      // This must come before the search below, since the prefix is spelled with forward slashes
      // and would not match otherwise.
      std::replace(text.begin(), text.end(), '\\', '/');
#endif
      // Removes every occurrence, as a problem's text can name a path too. Each pass shortens the
      // text, so the loop ends.
      for (size_t at; (at = text.find(prefix)) != std::string::npos;) {
        text.erase(at, prefix.size());
      }
      return text;
    };
    for (const BatchItem& item : devhost::WalkBatchInputs(batch)) {
      const char* kind = item.kind == ItemKind::kRender    ? "render"
                         : item.kind == ItemKind::kSkipped ? "skip"
                                                           : "fail";
      std::string line = std::string(kind) + " " + strip(item.input);
      // Items without an output, such as skipped files or a folder with no PNG, are shown without
      // an arrow.
      if (!item.output.empty()) {
        line += " -> " + strip(item.output);
      }
      if (!item.problem.empty()) {
        line += ": " + strip(item.problem);
      }
      lines.push_back(line);
    }
    return lines;
  }

  std::string Refusal(BatchInputs batch) const {
    for (std::string& input : batch.inputs) {
      // "-" has to reach the check unchanged; with the folder in front it would be an ordinary
      // file name.
      if (input != "-") {
        input = At(input);
      }
    }
    batch.outDir = At(batch.outDir);
    std::string why;
    EXPECT_FALSE(devhost::CheckBatchInputs(batch, &why));
    return why;
  }

  fs::path root_;
};

TEST_F(BatchInputsTest, FilesAndFoldersInTheirSetOrder) {
  // Made before a.png, so a walk that listed files in the order they were made would fail the
  // test.
  Put("in/b.png");
  Put("in/a.png");
  Put("in/notes.txt");
  Put("in/deeper/c.png");  // not taken without --recursive
  Put("d.PNG");
  Put("e.jpg");
  // Inputs keep their order on the command line, and the files inside a folder are sorted by name.
  EXPECT_THAT(
      Walked(In({"in", "d.PNG", "e.jpg", "gone.png"}, "out")),
      ::testing::ElementsAre(
          "render in/a.png -> out/a.png", "render in/b.png -> out/b.png",
          "skip in/notes.txt: not a .png file", "render d.PNG -> out/d.PNG",
          // Named on the command line, a non-PNG is skipped too.
          "skip e.jpg: not a .png file",
          // Reported when it is opened, as any unreadable file.
          "render gone.png -> out/gone.png"));
}

TEST_F(BatchInputsTest, OneFileByManyNamesAndOutputsThatClash) {
  Put("in/a.png");
  Put("other/a.png");
  Put("empty/notes.txt");
  // in/a.png is reached by three names and gives one item, while other/a.png is a different file
  // that wants the same output. The folder "empty" gives two items: its text file skipped, and the
  // folder itself failed for having no PNG.
  EXPECT_THAT(
      Walked(In({"in", "in/a.png", "in/../in/a.png", "other/a.png", "empty"},
                "out")),
      ::testing::ElementsAre(
          "render in/a.png -> out/a.png",
          "fail other/a.png -> out/a.png: another input is also "
          "written to out/a.png",
          "skip empty/notes.txt: not a .png file",
          "fail empty: a folder with no PNG files"));
  EXPECT_THAT(Walked(In({"in"}, "in")),
              ::testing::ElementsAre("fail in/a.png -> in/a.png: its output "
                                     "in/a.png would replace an input"));
}

TEST_F(BatchInputsTest, SequencesTakeTheirFramesInNumberOrder) {
  Put("shot/f.0010.png");
  Put("shot/f.0002.png");
  Put("shot/f.0001.png");
  Put("shot/f.002.png");  // not this pattern's spelling of frame 2
  Put("shot/g.0003.png");
  // Four # want at least four digits, so f.0002 is frame 2 and f.002 is no match. Order is by
  // number: 1, 2, 10.
  EXPECT_THAT(
      Walked(In({"shot/f.####.png"}, "out")),
      ::testing::ElementsAre("render shot/f.0001.png -> out/f.0001.png",
                             "render shot/f.0002.png -> out/f.0002.png",
                             "render shot/f.0010.png -> out/f.0010.png"));
  // %03d pads to three digits, so of the same folder only f.002 fits.
  EXPECT_THAT(Walked(In({"shot/f.%03d.png"}, "out")),
              ::testing::ElementsAre("render shot/f.002.png -> out/f.002.png"));
  // A pattern that matches nothing gives one failed item, so a mistyped name cannot pass as an
  // empty batch.
  EXPECT_THAT(Walked(In({"shot/h.####.png"}, "out")),
              ::testing::ElementsAre(
                  "fail shot/h.####.png: no frames match this pattern"));
}

TEST_F(BatchInputsTest, RangesPickFramesAndReportTheMissingOnes) {
  for (const char* frame : {"1", "2", "4", "5", "7"}) {
    Put(std::string("shot/f.000") + frame + ".png");
  }
  BatchInputs batch = In({"shot/f.####.png"}, "out");
  // First, last and step, with both ends included. Frames 2 to 7 give six items, of which 3 and 6
  // have no file; frame 1 exists but was not asked for.
  batch.frames = devhost::FrameRange{2, 7, 1};
  EXPECT_THAT(
      Walked(batch),
      ::testing::ElementsAre("render shot/f.0002.png -> out/f.0002.png",
                             "fail shot/f.0003.png -> out/f.0003.png: missing "
                             "frame 3",
                             "render shot/f.0004.png -> out/f.0004.png",
                             "render shot/f.0005.png -> out/f.0005.png",
                             "fail shot/f.0006.png -> out/f.0006.png: missing "
                             "frame 6",
                             "render shot/f.0007.png -> out/f.0007.png"));
  // Step 3 from 1 asks for 1, 4 and 7. Frames 3 and 6 are still missing but not asked for, so they
  // are not reported.
  batch.frames = devhost::FrameRange{1, 7, 3};
  EXPECT_THAT(Walked(batch), ::testing::ElementsAre(
                                 "render shot/f.0001.png -> out/f.0001.png",
                                 "render shot/f.0004.png -> out/f.0004.png",
                                 "render shot/f.0007.png -> out/f.0007.png"));
}

TEST_F(BatchInputsTest, AFileNamedLikeAPatternIsThatFile) {
  // An existing file of exactly this name wins over the pattern. f.0001.png would match the
  // pattern, so its absence from the result shows that the name was not expanded.
  Put("f.####.png");
  Put("f.0001.png");
  EXPECT_THAT(Walked(In({"f.####.png"}, "out")),
              ::testing::ElementsAre("render f.####.png -> out/f.####.png"));
}

TEST_F(BatchInputsTest, RefusesWhatNoBatchCanDo) {
  Put("in/sub/x.png");
  Put("in/x.png");
  EXPECT_EQ(Refusal(In({"in", "-"}, "out")),
            "batch does not read standard input; name its files, folders or "
            "frame patterns");
  BatchInputs frames = In({"in"}, "out");
  // The range itself is valid; it is refused because the only input is a folder.
  frames.frames = devhost::FrameRange{1, 2, 1};
  EXPECT_THAT(Refusal(frames), HasSubstr("--frames picks the frames of a "
                                         "frame pattern"));
  // No shot folder exists here, so the refusal rests on the spelling of the name alone.
  EXPECT_THAT(Refusal(In({"in", "shot/f.##.v##.png"}, "out")),
              HasSubstr("shot/f.##.v##.png: more than one run of #"));
}

// With --recursive, an output folder inside the input would have its own
// files (a second run's inputs included) taken as inputs: refused, whether
// the folder is there yet or not, however it is written.
TEST_F(BatchInputsTest, RefusesAnOutputFolderInsideARecursiveInput) {
  Put("a/x.png");
  Put("a/sub/x.png");
  Put("ab/y.png");
  for (const char* out :
       {"a/sub", "a/new/deeper", "a", "a/", "a/sub/../sub", "ab/../a/sub"}) {
    // The folder at fault is the second input, so the check has to look past the first, and the
    // reason must name "a" and not "ab".
    BatchInputs batch = In({"ab", "a"}, out, true);
    EXPECT_THAT(Refusal(batch),
                HasSubstr("lies inside the input folder " + At("a") +
                          "; with --recursive its files would be taken as "
                          "inputs"))
        << out;
  }
  // Beside the input, or without --recursive, it is no input.
  std::string why;
  // "ab" and "a-out" begin with the letters of "a" but lie beside it, so comparing the paths as
  // plain text would refuse them wrongly.
  for (const auto& [out, recursive] :
       {std::pair{"ab", true}, std::pair{"a-out", true},
        std::pair{"a/sub", false}}) {
    BatchInputs batch = In({At("a")}, At(out), recursive);
    EXPECT_TRUE(devhost::CheckBatchInputs(batch, &why)) << out << ": " << why;
  }
  // a/sub/x.png already exists, but without --recursive it is not an input, so writing there is no
  // clash with one.
  EXPECT_THAT(Walked(In({"a"}, "a/sub")),
              ::testing::ElementsAre("render a/x.png -> a/sub/x.png"));
}

TEST_F(BatchInputsTest, RecursiveWalkKeepsSubFoldersAndFollowsFileLinks) {
  Put("in/a.png");
  Put("in/d/b.png");
  Put("in/d/e/c.png");
  Put("elsewhere/linked.png");
  std::error_code error;
  // A link to a file is taken like a file, and its output follows the link's place in the tree,
  // not that of its target.
  fs::create_symlink(At("elsewhere/linked.png"), At("in/d/linked.png"), error);
  if (error) {
    GTEST_SKIP() << "this system makes no links";
  }
  EXPECT_THAT(
      Walked(In({"in"}, "out", true)),
      ::testing::ElementsAre("render in/a.png -> out/a.png",
                             "render in/d/b.png -> out/d/b.png",
                             "render in/d/e/c.png -> out/d/e/c.png",
                             "render in/d/linked.png -> out/d/linked.png"));
}

TEST_F(BatchInputsTest, LinksToFoldersAreReportedAndNeverLoop) {
  Put("in/x.png");
  Put("in/d/y.png");
  Put("in/e/z.png");
  Put("outside/w.png");
  // From in/d, ".." is the input itself and "../e" the folder in/e beside it. From in/e, "." is
  // in/e, while "../.." is the folder that holds the input: above the link, yet reported as
  // outside rather than as a loop.
  if (!Link("..", "in/d/loop") || !Link(".", "in/e/self") ||
      !Link("../..", "in/e/up") || !Link("../e", "in/d/sibling") ||
      !Link(At("outside"), "in/out-link")) {
    GTEST_SKIP() << "this system makes no links to folders";
  }
  const std::string loop =
      ": a link to a folder above it (a loop); not followed";
  const std::string outside =
      ": a link to a folder outside the input; not followed (name that "
      "folder to take its files)";
  // Folders and files are sorted together at each level, so all of d and e comes before out-link
  // and x.png. Each link gives one skipped item, so none is dropped silently.
  EXPECT_THAT(
      Walked(In({"in"}, "out", true)),
      ::testing::ElementsAre(
          "skip in/d/loop" + loop,
          "skip in/d/sibling: a link to a folder inside the input, "
          "which is walked as itself; not followed",
          "render in/d/y.png -> out/d/y.png", "skip in/e/self" + loop,
          "skip in/e/up" + outside, "render in/e/z.png -> out/e/z.png",
          "skip in/out-link" + outside, "render in/x.png -> out/x.png"));
  // Named on the command line, a link to a folder is that folder.
  EXPECT_THAT(Walked(In({"in/out-link"}, "out")),
              ::testing::ElementsAre("render in/out-link/w.png -> out/w.png"));
}

TEST_F(BatchInputsTest, SkipExistingKeepsOnlyOutputsNewerThanTheirInputs) {
  using namespace std::chrono_literals;
  const fs::file_time_type now = fs::file_time_type::clock::now();
  // An empty time stands for a file that is not there.
  struct Case {
    std::optional<fs::file_time_type> input;
    std::optional<fs::file_time_type> output;
    bool kept;
  };
  const Case cases[] = {
      {now, now + 1s, true},
      {now, now, false},  // the same time: written again
      {now, now - 1s, false},
      {now, std::nullopt, false},
      {std::nullopt, now, false},  // no input: its failure is reported
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devhost::OutputIsCurrent({c.input, c.output}), c.kept);
  }
  Put("in.png");
  Put("out.png");
  // Made after `now` was taken and so newer than in.png; only its being a folder can make the
  // later check false.
  fs::create_directories(At("folder.png"));
  // Times are set by hand because files made one right after the other may get the same time. The
  // output starts 10 seconds older than its input, then becomes 10 seconds newer.
  fs::last_write_time(At("in.png"), now - 10s);
  fs::last_write_time(At("out.png"), now - 20s);
  BatchItem item{At("in.png"), At("out.png"), {},   ItemKind::kRender,
                 {},           false,         false};
  EXPECT_FALSE(devhost::OutputIsCurrent(devhost::TimesOf(item)));
  fs::last_write_time(At("out.png"), now);
  EXPECT_TRUE(devhost::OutputIsCurrent(devhost::TimesOf(item)));
  item.output = At("folder.png");  // not a file: never kept
  EXPECT_FALSE(devhost::OutputIsCurrent(devhost::TimesOf(item)));
  item.output = At("none.png");
  EXPECT_FALSE(devhost::OutputIsCurrent(devhost::TimesOf(item)));
}

}  // namespace
