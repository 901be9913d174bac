// The host's call sequence as devhost runs it, seen from the plug-in's side
// through a recording entry point that forwards to PluginMain; and the
// plug-in misbehaviours the session catches, each provoked by a small fake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "host/param_table.h"
#include "host/plugin_main.h"
#include "tests/devhost/clean_accounts.h"

namespace {

using devhost::Image;
using devhost::ParamValues;
using devhost::RenderRequest;
using devhost::RenderResult;
using devhost::Session;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What the plug-in was handed with one command.
struct Seen {
  // No command has been recorded while this is -1; Recording overwrites it before the entry is
  // stored.
  int32_t command = -1;
  HostCallRecord call{};
  // Taken before the call is forwarded, so it shows what the host placed in the reply and not what
  // the plug-in answered.
  HostHandle replyGlobalState = nullptr;
  std::vector<ParamRecord> params;  // frame setup and render: all eight
  std::vector<Pixel8> layerPixels;  // the input layer's pixels
  // Stays empty when the host passes no output. It holds the descriptor only; its pixel pointer
  // still refers to the host's buffer.
  std::optional<LayerImage> output;
  // False also when there was no output at all, so check output first.
  bool outputZeroed = false;
};

// Log of calls in the order they arrived. It is global because the entry point is a plain function
// with nowhere to carry state. Whoever runs several sequences in one test clears it between them.
std::vector<Seen> gSeen;

// Takes its snapshot first and forwards afterwards, so nothing the plug-in writes shows up in the
// entry. The call and reply records are read for every command and must not be null; the parameter
// list and the output may be.
HostError Recording(int32_t command, HostCallRecord* call,
                    PluginReplyRecord* reply, ParamList params,
                    LayerImage* output) {
  Seen seen;
  seen.command = command;
  seen.call = *call;
  seen.replyGlobalState = reply->globalState;
  if (params != nullptr) {
    // The bound is inclusive because slot 0 is the input layer and the declared parameters follow
    // from 1: seven declared parameters make eight records.
    for (int i = 0; i <= kDeclaredParamCount; ++i) {
      seen.params.push_back(*params[i]);
    }
    const LayerImage& layer = params[kParamIndexLayer]->value.layer;
    // The record copied above keeps only a pointer to the pixels, so they are copied here while
    // the host's memory is known to be live. This reads width times height pixels in one run and
    // so relies on rows without padding.
    seen.layerPixels.assign(layer.pixels,
                            layer.pixels + layer.width * layer.height);
  }
  if (output != nullptr) {
    seen.output = *output;
    const unsigned char* bytes =
        reinterpret_cast<const unsigned char*>(output->pixels);
    // Converting before multiplying keeps the product in size_t. Whole rows are counted, padding
    // included.
    const size_t size = size_t(output->rowBytes) * output->height;
    // Has to be looked at before forwarding, since the plug-in draws into this buffer.
    seen.outputZeroed = std::all_of(bytes, bytes + size,
                                    [](unsigned char b) { return b == 0; });
  }
  // Stored before the plug-in runs, so a command that fails is still on record.
  gSeen.push_back(seen);
  return PluginMain(command, call, reply, params, output);
}

// Gives the first entry for the command, or null if it was never sent. After two frames without a
// clear it would still find the first one. The pointer goes into gSeen and is invalid once that is
// cleared or grows.
const Seen* SeenFor(int32_t command) {
  for (const Seen& seen : gSeen) {
    if (seen.command == command) {
      return &seen;
    }
  }
  return nullptr;
}

// The same size and seed give the same picture on every run: the generator's sequence is fixed by
// the standard, and the braces make the four draws happen left to right. Each channel keeps the
// low byte of its draw.
Image RandomImage(int32_t width, int32_t height, uint32_t seed) {
  Image image = Image::Blank(width, height);
  std::mt19937 random(seed);
  for (Pixel8& pixel : image.pixels) {
    pixel = {uint8_t(random()), uint8_t(random()), uint8_t(random()),
             uint8_t(random())};
  }
  return image;
}

class SessionTest : public CleanAccountsTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so the base has to be called by hand.
    CleanAccountsTest::SetUp();
    gSeen.clear();
  }
};

TEST_F(SessionTest, EveryCommandGetsTheSameGlobalStateInBothRecords) {
  RenderRequest request;
  request.input = RandomImage(10, 8, 1);
  const RenderResult result = devhost::RunRender(Recording, request);
  EXPECT_EQ(result.error, kHostOk);
  // -1 stands for no failed command, which keeps it apart from every real command number.
  EXPECT_EQ(result.failedCommand, -1);
  std::vector<int32_t> commands;
  for (const Seen& seen : gSeen) {
    commands.push_back(seen.command);
  }
  // An assertion and not an expectation, because the lines below index gSeen and need all five
  // entries.
  ASSERT_THAT(commands, ElementsAre(kCommandGlobalSetup, kCommandParamsSetup,
                                    kCommandFrameSetup, kCommandRender,
                                    kCommandGlobalSetdown));
  // Global setup is the call that creates the state, so the host has nothing to hand over yet in
  // either record.
  EXPECT_EQ(gSeen[0].call.globalState, nullptr);
  EXPECT_EQ(gSeen[0].replyGlobalState, nullptr);
  const HostHandle global = gSeen[1].call.globalState;
  ASSERT_NE(global, nullptr);
  // Starts at parameter setup. Its call record supplied the reference handle, but its reply record
  // is a check of its own.
  for (size_t i = 1; i < gSeen.size(); ++i) {
    EXPECT_EQ(gSeen[i].call.globalState, global) << "command " << i;
    EXPECT_EQ(gSeen[i].replyGlobalState, global) << "command " << i;
  }
}

// The record devhost must send at `index`: the declared one with the value
// put where its kind keeps it.
ParamRecord Expected(const std::vector<ParamRecord>& declared, int index,
                     const ParamValues& values) {
  // Parameters are numbered from 1 because 0 is the layer, while the declared list starts at 0:
  // Blur, number 4, is declared[3]. An index of 0 would wrap round to a huge subscript, so callers
  // start at 1.
  ParamRecord record = declared[size_t(index) - 1];
  // The kind decides which member holds the value: depth and blur are sliders, and direction,
  // style and showBevel are popups. An index not listed returns the declared record unchanged.
  switch (index) {
    case kParamIndexColor:
      record.value.color.value = values.color;
      break;
    case kParamIndexAngle:
      record.value.angle.value = values.angle;
      break;
    case kParamIndexDepth:
      record.value.slider.value = values.depth;
      break;
    case kParamIndexBlur:
      record.value.slider.value = values.blur;
      break;
    case kParamIndexDirection:
      record.value.popup.value = values.direction;
      break;
    case kParamIndexStyle:
      record.value.popup.value = values.style;
      break;
    case kParamIndexShowBevel:
      record.value.popup.value = values.showBevel;
      break;
  }
  return record;
}

TEST_F(SessionTest, ParameterListCarriesTheLayerAndTheValues) {
  // These values differ from the declared defaults, so a session that sent the defaults instead
  // would be noticed.
  ParamValues odd;
  odd.color = {1, 2, 3, 4};
  odd.angle = -0x10000;
  odd.depth = 0x140000;
  odd.blur = 0;
  odd.direction = 1;
  odd.style = 2;
  odd.showBevel = 1;
  Session session(Recording);
  ASSERT_EQ(session.GlobalSetup(), kHostOk);
  ASSERT_EQ(session.ParamsSetup(), kHostOk);
  // A copy taken before any render, used as the reference for both rounds.
  const std::vector<ParamRecord> declared = session.DeclaredParams();
  ASSERT_EQ(declared.size(), 7u);
  for (const ParamValues& values : {ParamValues{}, odd}) {
    // Without this, SeenFor would find the first round's entries again in the second round.
    gSeen.clear();
    RenderRequest request;
    request.input = RandomImage(4, 3, 2);
    // In the order top, left, bottom, right: rows 1 and 2, columns 0 and 1 of a 4 by 3 picture.
    // Being smaller than the picture, it shows that the rectangle is passed on and not worked out
    // from the size.
    request.input.content = {1, 0, 3, 2};
    request.values = values;
    ASSERT_EQ(session.Render(request).error, kHostOk);
    for (int32_t command : {kCommandFrameSetup, kCommandRender}) {
      const Seen* seen = SeenFor(command);
      ASSERT_NE(seen, nullptr);
      ASSERT_EQ(seen->params.size(), 8u);
      const ParamRecord& layerRecord = seen->params[kParamIndexLayer];
      EXPECT_EQ(layerRecord.kind, kParamLayer);
      const LayerImage& layer = layerRecord.value.layer;
      EXPECT_EQ(layer.width, 4);
      EXPECT_EQ(layer.height, 3);
      // Four pixels of four bytes each, with no padding at the end of a row.
      EXPECT_EQ(layer.rowBytes, 16);
      EXPECT_EQ(
          std::memcmp(&layer.content, &request.input.content, sizeof(Rect16)),
          0);
      ASSERT_EQ(seen->layerPixels.size(), request.input.pixels.size());
      EXPECT_EQ(
          std::memcmp(seen->layerPixels.data(), request.input.pixels.data(),
                      seen->layerPixels.size() * sizeof(Pixel8)),
          0);
      for (int index = 1; index <= kDeclaredParamCount; ++index) {
        const ParamRecord expected = Expected(declared, index, values);
        // Comparing whole records also covers what the values do not touch, such as the default in
        // each record, which has to arrive as it was declared.
        EXPECT_EQ(std::memcmp(&seen->params[size_t(index)], &expected,
                              sizeof(ParamRecord)),
                  0)
            << "command " << command << " parameter " << index;
      }
    }
  }
}

// Compares the number of pixels and their bytes but not the shape: a 2 by 6 and a 3 by 4 picture
// could pass as equal, so width and height need checks of their own. The count is tested first so
// that memcmp cannot run past the shorter buffer.
bool SamePixels(const Image& a, const Image& b) {
  return a.pixels.size() == b.pixels.size() &&
         std::memcmp(a.pixels.data(), b.pixels.data(),
                     a.pixels.size() * sizeof(Pixel8)) == 0;
}

// A render into the output of an earlier one: the same bytes as a fresh
// render, in the same memory when it holds enough, whatever the earlier
// picture was; a larger frame gets memory of its own, and a render that
// ends before drawing leaves no picture behind.
TEST_F(SessionTest, RenderIntoAnEarlierOutputDrawsInItsMemory) {
  Session session(Recording);
  ASSERT_EQ(session.GlobalSetup(), kHostOk);
  ASSERT_EQ(session.ParamsSetup(), kHostOk);
  RenderRequest large;
  large.input = RandomImage(60, 40, 5);
  RenderRequest small;
  small.input = RandomImage(30, 20, 6);
  // Makes the two requests differ in a parameter as well as in size, so values left from the
  // earlier render would show too.
  small.values.showBevel = 1;
  // Reference pictures from renders that start with an empty result; the reused one is measured
  // against them.
  const RenderResult freshLarge = session.Render(large);
  const RenderResult freshSmall = session.Render(small);
  ASSERT_EQ(freshLarge.error, kHostOk);
  ASSERT_EQ(freshSmall.error, kHostOk);
  RenderResult kept;
  // The large frame goes first so that the buffer has room for every frame in the loop below.
  session.RenderInto(large, &kept);
  ASSERT_EQ(kept.error, kHostOk);
  // A vector that shrinks, or grows within its capacity, keeps its buffer, so this address should
  // hold through the whole loop.
  const Pixel8* memory = kept.output.pixels.data();
  // Small, large, small covers shrinking and growing back. A small frame after a large one would
  // show remains of the earlier picture if the buffer were not prepared afresh.
  for (const RenderRequest* request : {&small, &large, &small}) {
    session.RenderInto(*request, &kept);
    const RenderResult& fresh = request == &large ? freshLarge : freshSmall;
    ASSERT_EQ(kept.error, kHostOk);
    EXPECT_EQ(kept.output.pixels.data(), memory);
    EXPECT_EQ(kept.output.width, fresh.output.width);
    EXPECT_EQ(kept.output.height, fresh.output.height);
    EXPECT_EQ(kept.frameOriginX, fresh.frameOriginX);
    EXPECT_TRUE(SamePixels(kept.output, fresh.output));
  }
  RenderRequest larger;
  larger.input = RandomImage(90, 70, 7);
  session.RenderInto(larger, &kept);
  ASSERT_EQ(kept.error, kHostOk);
  // Only the picture is compared here, not the address, because this frame is larger than any the
  // buffer has held.
  EXPECT_TRUE(SamePixels(kept.output, session.Render(larger).output));
  RenderRequest broken;
  broken.input = RandomImage(4, 4, 8);
  // Leaves 15 pixels for a 4 by 4 picture, which the session refuses before anything is drawn.
  broken.input.pixels.pop_back();
  session.RenderInto(broken, &kept);
  EXPECT_NE(kept.error, kHostOk);
  // If the 90 by 70 picture were still here, a caller could take it for the result of the failed
  // render.
  EXPECT_TRUE(kept.output.pixels.empty());
  EXPECT_EQ(kept.output.width, 0);
  // Called explicitly to check its result; a session that still needs it would otherwise run
  // global setdown as it is destroyed.
  ASSERT_EQ(session.GlobalSetdown(), kHostOk);
}

// One request and the frame it should lead to. The ratio is used for both directions, and the
// origin is expected for both X and Y.
struct FrameCase {
  int32_t inputWidth;
  int32_t inputHeight;
  Fixed blur;
  devhost::Ratio ratio;  // both directions
  int32_t outputWidth;   // what frame setup asks for
  int32_t outputHeight;
  int16_t origin;
};

TEST_F(SessionTest, OutputHasTheSizeAndTheInputTheOriginFrameSetupGave) {
  // Each side grows by 2 plus twice the scaled blur, and the origin is 1 plus the scaled blur,
  // rounded down. First row: blur 5 gives 100 + 2 + 10 = 112 and origin 6. Second row: a ratio of
  // 1/2 makes the blur 2.5, so 50 + 2 + 5 = 57, and 3.5 becomes origin 3. With no blur a border of
  // 1 remains: 7 becomes 9.
  const FrameCase cases[] = {
      {100, 50, 0x50000, {1, 1}, 112, 62, 6},
      {50, 25, 0x50000, {1, 2}, 57, 32, 3},
      {10, 10, 0x28000, {1, 1}, 17, 17, 3},
      {7, 3, 0, {1, 1}, 9, 5, 1},
  };
  for (const FrameCase& c : cases) {
    gSeen.clear();
    RenderRequest request;
    request.input = Image::Blank(c.inputWidth, c.inputHeight);
    request.values.blur = c.blur;
    request.downsampleX = c.ratio;
    request.downsampleY = c.ratio;
    const RenderResult result = devhost::RunRender(Recording, request);
    ASSERT_EQ(result.error, kHostOk);
    // The frame size is what frame setup asked for and the output size is what was rendered. They
    // agree here because the request overrides neither.
    EXPECT_EQ(result.frameWidth, c.outputWidth);
    EXPECT_EQ(result.frameHeight, c.outputHeight);
    EXPECT_EQ(result.frameOriginX, c.origin);
    EXPECT_EQ(result.frameOriginY, c.origin);
    EXPECT_EQ(result.output.width, c.outputWidth);
    EXPECT_EQ(result.output.height, c.outputHeight);

    const Seen* frame = SeenFor(kCommandFrameSetup);
    const Seen* render = SeenFor(kCommandRender);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(render, nullptr);
    // Frame setup decides the size, so there can be no output to hand it yet.
    EXPECT_FALSE(frame->output.has_value());
    ASSERT_TRUE(render->output.has_value());
    EXPECT_EQ(render->output->width, c.outputWidth);
    EXPECT_EQ(render->output->height, c.outputHeight);
    EXPECT_EQ(render->output->rowBytes, 4 * c.outputWidth);
    // The entry was made before the plug-in drew, so this is the state in which the host delivers
    // the buffer.
    EXPECT_TRUE(render->outputZeroed);
    // The origin is part of frame setup's answer, so the host sends 0 until it has that answer.
    EXPECT_EQ(frame->call.inputOriginX, 0);
    EXPECT_EQ(render->call.inputOriginX, c.origin);
    EXPECT_EQ(render->call.inputOriginY, c.origin);
    for (const Seen* seen : {frame, render}) {
      EXPECT_EQ(seen->call.downsampleXNumerator, c.ratio.numerator);
      EXPECT_EQ(seen->call.downsampleXDenominator, c.ratio.denominator);
      EXPECT_EQ(seen->call.downsampleYNumerator, c.ratio.numerator);
      EXPECT_EQ(seen->call.downsampleYDenominator, c.ratio.denominator);
    }
  }
}

TEST_F(SessionTest, OverridesReachTheRenderButNotFrameSetup) {
  RenderRequest request;
  request.input = RandomImage(6, 5, 3);
  // Much smaller than the 18 by 17 frame the plug-in asks for, so the two sizes cannot be mistaken
  // for each other.
  request.outputWidth = 2;
  request.outputHeight = 2;
  // One negative origin and one beyond the output, to show that the values are passed on as given
  // and not clamped.
  request.inputOriginX = -3;
  request.inputOriginY = 40;
  request.content = Rect16{1, 1, 3, 3};
  const RenderResult result = devhost::RunRender(Recording, request);
  ASSERT_EQ(result.error, kHostOk);
  // The default blur of 5 adds 10 to the width and the border adds 2, which makes 18 although the
  // output is only 2 wide.
  EXPECT_EQ(result.frameWidth, 6 + 2 + 10);  // frame setup's own answer
  EXPECT_EQ(result.output.width, 2);
  EXPECT_EQ(result.output.height, 2);
  const Seen* frame = SeenFor(kCommandFrameSetup);
  const Seen* render = SeenFor(kCommandRender);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(render, nullptr);
  // Frame setup still sees the whole 6 by 5 picture as content; the rectangle from the request
  // appears only at render.
  EXPECT_EQ(frame->params[0].value.layer.content.bottom, 5);
  EXPECT_EQ(frame->params[0].value.layer.content.right, 6);
  ASSERT_TRUE(render->output.has_value());
  EXPECT_EQ(render->output->width, 2);
  EXPECT_EQ(render->output->height, 2);
  EXPECT_EQ(render->call.inputOriginX, -3);
  EXPECT_EQ(render->call.inputOriginY, 40);
  const Rect16 content = render->params[0].value.layer.content;
  EXPECT_EQ(content.top, 1);
  EXPECT_EQ(content.left, 1);
  EXPECT_EQ(content.bottom, 3);
  EXPECT_EQ(content.right, 3);
}

// Set before each run and read by the fake below, which as a plain entry point has no other way to
// receive them.
int32_t gFrameWidth = 0;
int32_t gFrameHeight = 0;

// Frame setup asks for gFrameWidth x gFrameHeight.
HostError AsksForAnyFrame(int32_t command, HostCallRecord* call,
                          PluginReplyRecord* reply, ParamList params,
                          LayerImage* output) {
  // Forwarded first so that the size written below replaces the plug-in's own answer.
  const HostError error = Recording(command, call, reply, params, output);
  if (command == kCommandFrameSetup) {
    reply->outputWidth = gFrameWidth;
    reply->outputHeight = gFrameHeight;
  }
  return error;
}

TEST_F(SessionTest, UnusableOutputSizeEndsTheFrameWithoutARender) {
  struct Case {
    int32_t width;
    int32_t height;
  };
  // Zero, negative, one side too long, and two sides that are each below 30001 but make 400
  // million pixels together. The last pair has a positive product when multiplied in 64 bits, so
  // looking at the area alone would not reject it.
  for (const Case& c : {Case{0, 10}, Case{10, -1}, Case{30001, 1},
                        Case{20000, 20000}, Case{INT32_MIN, INT32_MIN}}) {
    gSeen.clear();
    gFrameWidth = c.width;
    gFrameHeight = c.height;
    RenderRequest request;
    request.input = Image::Blank(3, 3);
    const RenderResult result = devhost::RunRender(AsksForAnyFrame, request);
    EXPECT_EQ(result.error, devhost::kServiceError) << c.width;
    // The plug-in itself returned success; the session blames frame setup because that is where
    // the size came from.
    EXPECT_EQ(result.failedCommand, kCommandFrameSetup);
    EXPECT_THAT(result.message, HasSubstr("no output"));
    // The refused size is still reported, which lets a caller see what was asked for.
    EXPECT_EQ(result.frameWidth, c.width);
    EXPECT_TRUE(result.output.pixels.empty());
    EXPECT_EQ(SeenFor(kCommandRender), nullptr);
    // Global setup succeeded, so the plug-in still gets its chance to clean up.
    EXPECT_NE(SeenFor(kCommandGlobalSetdown), nullptr);
  }
}

TEST_F(SessionTest, FailingSetupEndsTheSequenceWithItsCode) {
  struct Case {
    const char* what;
    // The lambdas capture nothing and so convert to plain function pointers.
    void (*arm)();
    HostError error;
    int32_t failedCommand;
    const char* message;
  };
  // The first three rows stop in global setup, where the plug-in supplies a message. The last
  // refuses the fourth parameter, Blur, with code 11 and leaves the message empty. The codes
  // differ so that each result can be traced to its own row.
  const Case cases[] = {
      {"string table refused", [] { devhost::FailCreateStringTable(7, 0); }, 7,
       kCommandGlobalSetup,
       "Pixvale Bevel And Emboss could not be initialized."},
      {"string table refused, object made",
       [] { devhost::FailCreateStringTable(9, 0xFEED0002u); }, 9,
       kCommandGlobalSetup,
       "Pixvale Bevel And Emboss could not be initialized."},
      {"global state refused", [] { devhost::RefuseNthHandleRequest(1); },
       kHostOutOfMemory, kCommandGlobalSetup,
       "Pixvale Bevel And Emboss could not be initialized."},
      {"Blur refused", [] { devhost::FailNthAddParameter(4, 11); }, 11,
       kCommandParamsSetup, ""},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    // Armed only now, directly before the run, so that nothing else uses up the planned failure.
    c.arm();
    RenderRequest request;
    request.input = Image::Blank(3, 3);
    const RenderResult result = devhost::RunRender(Recording, request);
    // Comes before the checks so that a fault that never fired cannot spill into the next row.
    devhost::ResetFaults();
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(result.failedCommand, c.failedCommand) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(SeenFor(kCommandFrameSetup), nullptr) << c.what;
    // A failed global setup has nothing to set down.
    EXPECT_EQ(SeenFor(kCommandGlobalSetdown) != nullptr,
              c.failedCommand != kCommandGlobalSetup)
        << c.what;
  }
}

TEST_F(SessionTest, CommandsOutOfOrderAreRefusedWithoutCallingThePlugin) {
  {
    // The inner scope ends the session before the checks that follow it, which look at what its
    // destructor sent.
    Session session(Recording);
    // A marker: a refused About must leave the caller's string as it was.
    std::string text = "untouched";
    EXPECT_EQ(session.About(&text), devhost::kServiceError);
    EXPECT_EQ(session.ParamsSetup(), devhost::kServiceError);
    EXPECT_EQ(session.GlobalSetdown(), devhost::kServiceError);
    EXPECT_EQ(text, "untouched");
    // The refusals came from the session itself; no command reached the plug-in.
    EXPECT_TRUE(gSeen.empty());
    ASSERT_EQ(session.GlobalSetup(), kHostOk);
    // A second setup would replace the only handle to the first global state, so it has to be
    // refused.
    EXPECT_EQ(session.GlobalSetup(), devhost::kServiceError);
    RenderRequest request;
    request.input = Image::Blank(2, 2);
    // Global setup has run but parameter setup has not, so there is no parameter list to render
    // with.
    EXPECT_EQ(session.Render(request).error, devhost::kServiceError);
    // Still just the one successful global setup, although two more calls were made since.
    EXPECT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(session.AliveHandles(), 1);  // the global state
    EXPECT_EQ(session.AliveStringTables(), 1);
  }
  // The session ran global setdown as it ended.
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[1].command, kCommandGlobalSetdown);
}

TEST_F(SessionTest, InputWhosePixelsDoNotMatchItsSizeIsRefused) {
  RenderRequest request;
  request.input = Image::Blank(4, 4);
  // The picture now claims 5 by 4, or 20 pixels, but holds 16, so reading it by its size would run
  // past the end.
  request.input.width = 5;
  const RenderResult result = devhost::RunRender(Recording, request);
  EXPECT_EQ(result.error, devhost::kServiceError);
  EXPECT_EQ(SeenFor(kCommandFrameSetup), nullptr);
}

TEST_F(SessionTest, AboutGivesTheFormattedText) {
  Session session(PluginMain);
  ASSERT_EQ(session.GlobalSetup(), kHostOk);
  std::string text;
  ASSERT_EQ(session.About(&text), kHostOk);
  EXPECT_THAT(text,
              ::testing::StartsWith("Pixvale Bevel And Emboss, v1.2\r\r"));
  // The padding belongs to the formatted text and must reach the caller untrimmed.
  EXPECT_THAT(text, ::testing::EndsWith("effect" + std::string(46, ' ')));
  // The session keeps the text as its latest message as well as handing it out.
  EXPECT_EQ(session.Message(), text);
}

TEST_F(SessionTest, DefaultValuesComeFromTheDeclaredRecords) {
  Session session(PluginMain);
  ASSERT_EQ(session.GlobalSetup(), kHostOk);
  ASSERT_EQ(session.ParamsSetup(), kHostOk);
  std::vector<ParamRecord> declared = session.DeclaredParams();
  ParamValues values = devhost::DefaultValuesOf(declared);
  EXPECT_EQ(values.color.alpha, 255);
  EXPECT_EQ(values.color.blue, 255);
  EXPECT_EQ(values.angle, 0x780000);
  EXPECT_EQ(values.depth, 0x50000);
  EXPECT_EQ(values.blur, 0x50000);
  EXPECT_EQ(values.direction, 2);
  EXPECT_EQ(values.style, 1);
  EXPECT_EQ(values.showBevel, 2);

  // Changes this test's own copy, one angle, one slider and one popup, to show that the defaults
  // are read from the records and are not built in. The subscripts are one below the parameter
  // numbers.
  declared[1].value.angle.defaultValue = 0x10000;
  declared[3].value.slider.defaultValue = 0x20000;
  declared[5].value.popup.defaultChoice = 2;
  values = devhost::DefaultValuesOf(declared);
  EXPECT_EQ(values.angle, 0x10000);
  EXPECT_EQ(values.blur, 0x20000);
  EXPECT_EQ(values.style, 2);
  // Records that are complete and of the right kinds must not be reported, whatever their
  // defaults.
  EXPECT_THAT(devhost::TakeMisuseReports(), IsEmpty());

  // Two faults at once: the colour is declared as an angle, and dropping the last record leaves
  // six. Both are reported, the count first.
  declared[0].kind = kParamAngle;
  declared.pop_back();
  devhost::DefaultValuesOf(declared);
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("6 declared"),
                          HasSubstr("parameter 1: declared as kind 3")));
}

// --- Misuse the session and its services catch ------------------------------

std::vector<HostHandle> gLeaked;  // handles the fakes leave for the test

// The handle points to the pointer of the block, hence the extra dereference. Usable only between
// a successful global setup and the disposal of the state in global setdown.
GlobalState* GlobalOf(HostCallRecord* call) {
  return static_cast<GlobalState*>(*call->globalState);
}

HostError DisposesTwice(int32_t command, HostCallRecord* call,
                        PluginReplyRecord* reply, ParamList params,
                        LayerImage* output) {
  // Kept from before the call, because the plug-in disposes of the state during global setdown.
  HostHandle global = call->globalState;
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandGlobalSetdown) {
    call->utilities->dispose(global);
  }
  return error;
}

HostError ReleasesAStranger(int32_t command, HostCallRecord* call,
                            PluginReplyRecord* reply, ParamList params,
                            LayerImage* output) {
  if (command == kCommandGlobalSetdown) {
    // No such table was ever created. The plug-in's own setdown still follows, so its real table
    // is released as usual.
    call->releaseStringTable(0xBAD0BADu);
  }
  return PluginMain(command, call, reply, params, output);
}

HostError ReleasesTwice(int32_t command, HostCallRecord* call,
                        PluginReplyRecord* reply, ParamList params,
                        LayerImage* output) {
  // Read before forwarding, since the block holding it is gone after setdown. The command is
  // tested first because at global setup there is no state to read from.
  const uint32_t table =
      command == kCommandGlobalSetdown ? GlobalOf(call)->stringTable : 0;
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandGlobalSetdown) {
    call->releaseStringTable(table);
  }
  return error;
}

HostError KeepsItsGlobalState(int32_t command, HostCallRecord* call,
                              PluginReplyRecord* reply, ParamList params,
                              LayerImage* output) {
  // Does the rest of the cleanup itself, releasing the table and clearing the reply, so that the
  // undisposed handle is the one thing left over. The test disposes of it through gLeaked.
  if (command == kCommandGlobalSetdown) {
    call->releaseStringTable(GlobalOf(call)->stringTable);
    gLeaked.push_back(call->globalState);
    reply->globalState = nullptr;
    return kHostOk;
  }
  return PluginMain(command, call, reply, params, output);
}

HostError KeepsTheReplyHandle(int32_t command, HostCallRecord* call,
                              PluginReplyRecord* reply, ParamList params,
                              LayerImage* output) {
  HostHandle kept = reply->globalState;
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandGlobalSetdown) {
    // Puts back a handle whose block has already been disposed of; the session has to notice that
    // the reply is not cleared.
    reply->globalState = kept;
  }
  return error;
}

HostError CopiesUnequalRectangles(int32_t command, HostCallRecord* call,
                                  PluginReplyRecord* reply, ParamList params,
                                  LayerImage* output) {
  if (command == kCommandRender) {
    const Rect16 from = {0, 0, 2, 2};
    // Two rows by three columns, against a source of two by two.
    const Rect16 to = {1, 1, 3, 4};
    return call->utilities->copyImage(call->effect, &params[0]->value.layer,
                                      output, &from, &to);
  }
  return PluginMain(command, call, reply, params, output);
}

HostError CopiesPastTheOutput(int32_t command, HostCallRecord* call,
                              PluginReplyRecord* reply, ParamList params,
                              LayerImage* output) {
  if (command == kCommandRender) {
    const int16_t bottom = static_cast<int16_t>(output->height);
    const Rect16 from = {0, 0, 2, 2};
    // Same size as the source, so only the position is at issue. The 4 by 4 input gives a 16 high
    // output, and rows 15 and 16 are asked for: one inside, one just past the end.
    const Rect16 to = {int16_t(bottom - 1), 0, int16_t(bottom + 1), 2};
    return call->utilities->copyImage(call->effect, &params[0]->value.layer,
                                      output, &from, &to);
  }
  return PluginMain(command, call, reply, params, output);
}

HostError FormatsTooMuch(int32_t command, HostCallRecord* call,
                         PluginReplyRecord* reply, ParamList params,
                         LayerImage* output) {
  if (command == kCommandRender) {
    // The text has no format directives, so its length of 300 is the only thing to report.
    call->utilities->format(reply->message, std::string(300, 'x').c_str());
    return kHostOk;
  }
  return PluginMain(command, call, reply, params, output);
}

HostError LeaksARenderBuffer(int32_t command, HostCallRecord* call,
                             PluginReplyRecord* reply, ParamList params,
                             LayerImage* output) {
  if (command == kCommandRender) {
    // Remembered so that the test can dispose of it once the report has been taken.
    gLeaked.push_back(call->utilities->newHandle(64));
    return kHostOk;
  }
  return PluginMain(command, call, reply, params, output);
}

HostError WritesIntoTheCallRecord(int32_t command, HostCallRecord* call,
                                  PluginReplyRecord* reply, ParamList params,
                                  LayerImage* output) {
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandParamsSetup) {
    // Written after the plug-in has finished, so its own parameter setup ran with the record the
    // host sent.
    call->inputOriginX = 99;
  }
  return error;
}

HostError WritesIntoTheParameterList(int32_t command, HostCallRecord* call,
                                     PluginReplyRecord* reply, ParamList params,
                                     LayerImage* output) {
  if (command == kCommandFrameSetup) {
    // The list points at the host's records, so this changes the host's copy and not one belonging
    // to the plug-in.
    params[kParamIndexBlur]->value.slider.value = 0;
  }
  return PluginMain(command, call, reply, params, output);
}

HostError WritesIntoTheInputLayer(int32_t command, HostCallRecord* call,
                                  PluginReplyRecord* reply, ParamList params,
                                  LayerImage* output) {
  if (command == kCommandRender) {
    // Flipping all bits changes the value whatever the random picture holds; storing a constant
    // could happen to match it.
    params[kParamIndexLayer]->value.layer.pixels[0].alpha ^= 0xFF;
    return kHostOk;
  }
  return PluginMain(command, call, reply, params, output);
}

HostError FailsSetupButKeepsAHandle(int32_t command, HostCallRecord* call,
                                    PluginReplyRecord* reply, ParamList params,
                                    LayerImage* output) {
  if (command == kCommandGlobalSetup) {
    // Global setdown does not follow a failed setup, so a handle made here has no later command in
    // which it could be disposed of.
    gLeaked.push_back(call->utilities->newHandle(8));
    return 13;
  }
  return PluginMain(command, call, reply, params, output);
}

HostError MiscountsItsParameters(int32_t command, HostCallRecord* call,
                                 PluginReplyRecord* reply, ParamList params,
                                 LayerImage* output) {
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandParamsSetup) {
    // Seven is the number of declared parameters without the layer; the list has eight records
    // with it.
    reply->paramCount = 7;
  }
  return error;
}

HostError AsksForAMissingString(int32_t command, HostCallRecord* call,
                                PluginReplyRecord* reply, ParamList params,
                                LayerImage* output) {
  if (command == kCommandFrameSetup) {
    // Strings are numbered from 0, so the count itself, 14, is the first number without a string.
    call->getString(GlobalOf(call)->stringTable, kStringCount);
  }
  return PluginMain(command, call, reply, params, output);
}

HostError AddsToAnUnknownEffect(int32_t command, HostCallRecord* call,
                                PluginReplyRecord* reply, ParamList params,
                                LayerImage* output) {
  if (command == kCommandParamsSetup) {
    const ParamRecord record{};
    // Shifts the real effect handle to one the host did not give out. The normal parameter setup
    // still runs afterwards.
    call->addParameter(call->effect + 1000, -1, &record);
  }
  return PluginMain(command, call, reply, params, output);
}

// The report is a fragment to look for, not the whole text, so the handle and size details in a
// report may vary.
struct MisuseCase {
  const char* name;
  PluginEntryFn entry;
  const char* report;
};

// GoogleTest finds this by argument-dependent lookup; otherwise a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const MisuseCase& c, std::ostream* out) { *out << c.name; }

class MisuseTest : public SessionTest,
                   public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, IsCaughtAndReported) {
  gLeaked.clear();
  RenderRequest request;
  request.input = RandomImage(4, 4, 4);
  // The result is ignored because some fakes make the run fail and others do not; what counts is
  // the report.
  devhost::RunRender(GetParam().entry, request);
  // Looks for one matching report among possibly several, since one misuse can lead to others.
  EXPECT_THAT(devhost::TakeMisuseReports(),
              Contains(HasSubstr(GetParam().report)));
  // Disposal comes after the reports are taken, so it cannot affect the check, and the leaked
  // handles do not outlive the test.
  UtilityServices utilities = devhost::MakeUtilityServices();
  for (HostHandle handle : gLeaked) {
    utilities.dispose(handle);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, MisuseTest,
    ::testing::Values(
        MisuseCase{"DisposesTwice", DisposesTwice, "was already disposed"},
        MisuseCase{"ReleasesAStranger", ReleasesAStranger,
                   "release string table: unknown string table"},
        MisuseCase{"ReleasesTwice", ReleasesTwice, "was already released"},
        MisuseCase{"KeepsItsGlobalState", KeepsItsGlobalState,
                   "global setdown left 1 handle(s) alive"},
        MisuseCase{"KeepsTheReplyHandle", KeepsTheReplyHandle,
                   "left the reply's global-state handle set"},
        MisuseCase{"CopiesUnequalRectangles", CopiesUnequalRectangles,
                   "differ in size"},
        MisuseCase{"CopiesPastTheOutput", CopiesPastTheOutput,
                   "copy image: destination"},
        MisuseCase{"FormatsTooMuch", FormatsTooMuch, "cut to 255"},
        MisuseCase{"LeaksARenderBuffer", LeaksARenderBuffer,
                   "render left 1 handle(s) alive"},
        MisuseCase{"WritesIntoTheCallRecord", WritesIntoTheCallRecord,
                   "parameter setup wrote into the host's call record"},
        MisuseCase{"WritesIntoTheParameterList", WritesIntoTheParameterList,
                   "frame setup wrote into the parameter list"},
        MisuseCase{"WritesIntoTheInputLayer", WritesIntoTheInputLayer,
                   "render wrote into the input layer"},
        MisuseCase{"FailsSetupButKeepsAHandle", FailsSetupButKeepsAHandle,
                   "failed global setup left 1 handle(s) alive"},
        MisuseCase{"MiscountsItsParameters", MiscountsItsParameters,
                   "parameter setup: count 7"},
        MisuseCase{"AsksForAMissingString", AsksForAMissingString,
                   "has no string 14"},
        MisuseCase{"AddsToAnUnknownEffect", AddsToAnUnknownEffect,
                   "add parameter: unknown effect"}),
    [](const ::testing::TestParamInfo<MisuseCase>& param) {
      // Becomes part of the test's name, so each name must be unique and made of letters, digits
      // or underscores.
      return std::string(param.param.name);
    });

// Scribbles over the host's part of the call record after frame setup: the
// effect handle, the ratios, the input origin and words of the host's own.
HostError ChangesTheCallRecordAtFrameSetup(int32_t command,
                                           HostCallRecord* call,
                                           PluginReplyRecord* reply,
                                           ParamList params,
                                           LayerImage* output) {
  // Recorded before the changes below, so the log holds the record as the host sent it.
  const HostError error = Recording(command, call, reply, params, output);
  if (command == kCommandFrameSetup) {
    // A relative change on purpose: if the session did not restore the record, a second frame
    // would be off by 2000.
    call->effect += 1000;
    call->downsampleXNumerator = 3;
    call->downsampleYDenominator = 7;
    call->inputOriginX = -40;
    // XOR with a nonzero pattern is certain to alter the word, whatever it held before.
    call->hostWords0[1] ^= 0x5A5A5A5Au;
    call->hostWords1[7] ^= 0xA5A5A5A5u;
    call->hostWords2[2] = 0xFFFFFFFFu;
  }
  return error;
}

// The session puts the call record back as it sent it, as a host does: the
// render and the next frame get the host's record, not the plug-in's
// changes, and the change is reported once a frame.
TEST_F(SessionTest, CallRecordIsRestoredAfterFrameSetupTheWayItWasSent) {
  RenderRequest request;
  request.input = RandomImage(9, 7, 6);
  // The picture from an undisturbed run. The scribbling fake must produce the same one, which it
  // could not be relied on to do with a ratio of 3 or an origin of -40.
  const RenderResult clean = devhost::RunRender(PluginMain, request);
  ASSERT_EQ(clean.error, kHostOk);

  Session session(ChangesTheCallRecordAtFrameSetup);
  ASSERT_EQ(session.GlobalSetup(), kHostOk);
  ASSERT_EQ(session.ParamsSetup(), kHostOk);
  // Empty during the first frame; from the second on it holds the previous frame's record for
  // comparison.
  std::optional<HostCallRecord> firstFrame;
  for (int frame = 0; frame < 2; ++frame) {
    gSeen.clear();
    const RenderResult result = session.Render(request);
    EXPECT_EQ(result.error, kHostOk) << result.message;
    EXPECT_EQ(result.output.pixels.size(), clean.output.pixels.size());
    EXPECT_EQ(
        std::memcmp(result.output.pixels.data(), clean.output.pixels.data(),
                    clean.output.pixels.size() * sizeof(Pixel8)),
        0)
        << "frame " << frame;
    // Exactly one report a frame. Taking the reports also empties the list, so the second frame is
    // counted on its own.
    EXPECT_THAT(
        devhost::TakeMisuseReports(),
        ElementsAre(HasSubstr("frame setup wrote into the host's call record")))
        << "frame " << frame;
    const Seen* setup = SeenFor(kCommandFrameSetup);
    const Seen* render = SeenFor(kCommandRender);
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(render, nullptr);
    // The render's record is frame setup's, with the origin frame setup
    // asked for.
    HostCallRecord expected = setup->call;
    // The origin is the one part that may differ between the two commands. With it filled in,
    // every other byte has to match, including the host's own words.
    expected.inputOriginX = result.frameOriginX;
    expected.inputOriginY = result.frameOriginY;
    EXPECT_EQ(std::memcmp(&render->call, &expected, sizeof(expected)), 0)
        << "frame " << frame;
    // Runs in the second frame only, and shows that the changes from the first did not carry over.
    if (firstFrame.has_value()) {
      EXPECT_EQ(std::memcmp(&setup->call, &*firstFrame, sizeof(*firstFrame)),
                0);
    }
    firstFrame = setup->call;
  }
  // Checks the session's own record as well, after the last frame: the fake had left the
  // denominator at 7, and the request's ratio of 1 has to be back.
  EXPECT_EQ(session.Call().effect, firstFrame->effect);
  EXPECT_EQ(session.Call().downsampleYDenominator, 1u);
}

// The real plug-in, through the whole sequence, gives devhost nothing to
// report.
TEST_F(SessionTest, ThePluginRunsClean) {
  RenderRequest request;
  request.input = RandomImage(12, 9, 5);
  const RenderResult result = devhost::RunRender(PluginMain, request);
  EXPECT_EQ(result.error, kHostOk);
  // The counterpart to the fakes above: the checks that catch them must stay silent for a plug-in
  // that keeps the rules.
  EXPECT_THAT(devhost::TakeMisuseReports(), IsEmpty());
}

}  // namespace
