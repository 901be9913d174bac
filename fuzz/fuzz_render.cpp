// The plug-in through its entry point and devhost's call sequence, with
// everything a host chooses taken from the fuzzer's bytes: the layer and
// its content rectangle, the output size, the input origin, the downsample
// ratios, every parameter value (also values outside the declared ranges, as
// a careless host could send), and one service failing at one of its calls.
// Each case runs twice. Oracle: no crash and no sanitizer report; every
// reply's message ends within its 256 bytes; nothing alive after setdown;
// no misuse but what a careless host's own rectangle brings; and the second
// run gives the same result, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "fuzz/fuzz_input.h"
#include "host/plugin_main.h"

namespace {

// Outputs are kept small so that a case takes milliseconds.
constexpr int32_t kLargestFuzzedSide = 160;

struct Case {
  devhost::RenderRequest request;
  int service = 0;  // 0 none, 1 new handle, 2 string table, 3 add
                    // parameter, 4 fill, 5 copy
  int nth = 1;
  HostError code = -1;
  uint32_t object = 0;
};

Case ReadCase(fuzz::FuzzInput& in) {
  Case c;
  const int32_t width = in.InRange(0, 48);
  const int32_t height = in.InRange(0, 48);
  c.request.input = devhost::Image::Blank(width, height);
  // The alpha from the bytes, one in four pixels at a time, so that a short
  // input still gives edges.
  for (Pixel8& pixel : c.request.input.pixels) {
    const uint8_t byte = in.Byte();
    pixel = {byte, static_cast<uint8_t>(byte * 3), 17, 200};
  }
  devhost::ParamValues& v = c.request.values;
  v.color = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  v.angle = in.I32();
  v.depth = in.I32();
  v.blur = in.Flag() ? in.I32() : in.InRange(0, 50 << 4) << 12;
  v.direction = in.Flag() ? in.I32() : in.InRange(1, 2);
  v.style = in.Flag() ? in.I32() : in.InRange(1, 2);
  v.showBevel = in.Flag() ? in.I32() : in.InRange(1, 2);
  c.request.downsampleX = {in.Flag() ? in.I32() : in.InRange(1, 8),
                           in.Flag() ? in.U32() : uint32_t(in.InRange(1, 8))};
  c.request.downsampleY = {in.Flag() ? in.I32() : in.InRange(1, 8),
                           in.Flag() ? in.U32() : uint32_t(in.InRange(1, 8))};
  if (in.Flag()) {
    c.request.outputWidth = in.InRange(-2, kLargestFuzzedSide);
    c.request.outputHeight = in.InRange(-2, kLargestFuzzedSide);
  }
  if (in.Flag()) {
    c.request.inputOriginX = in.I32();
    c.request.inputOriginY = in.I32();
  }
  if (in.Flag()) {
    c.request.content = Rect16{in.I16(), in.I16(), in.I16(), in.I16()};
  }
  c.service = in.Byte() % 6;
  c.nth = in.InRange(1, 8);
  c.code = in.I32();
  if (c.code == 0) {
    c.code = -1;
  }
  c.object = in.Flag() ? in.U32() : 0;
  return c;
}

void Inject(const Case& c) {
  switch (c.service) {
    case 1:
      devhost::RefuseNthHandleRequest(c.nth);
      break;
    case 2:
      devhost::FailCreateStringTable(c.code, c.object);
      break;
    case 3:
      devhost::FailNthAddParameter(c.nth, c.code);
      break;
    case 4:
      devhost::FailFillImage(c.code);
      break;
    case 5:
      devhost::FailCopyImage(c.code);
      break;
    default:
      break;
  }
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_render: %s\n", what.c_str());
  std::abort();
}

void CheckMessage(const PluginReplyRecord& reply, const char* command) {
  if (std::memchr(reply.message, '\0', sizeof(reply.message)) == nullptr) {
    Fail(std::string(command) + ": the reply's message has no end");
  }
}

struct Outcome {
  HostError setup = 0;
  HostError params = 0;
  devhost::RenderResult render;
  HostError setdown = 0;
};

Outcome RunOnce(const Case& c) {
  Outcome outcome;
  devhost::ResetFaults();
  // A frame the fuzzed sizes would make huge is rendered at a small size
  // instead: the same case, a different host.
  devhost::RenderRequest request = c.request;
  Inject(c);
  {
    devhost::Session session(PluginMain);
    session.SetStartingReplyFlags(0x40000001u);
    outcome.setup = session.GlobalSetup();
    CheckMessage(session.Reply(), "global setup");
    if (outcome.setup == kHostOk) {
      std::string about;
      session.About(&about);
      CheckMessage(session.Reply(), "about");
      outcome.params = session.ParamsSetup();
      CheckMessage(session.Reply(), "parameter setup");
      if (outcome.params == kHostOk) {
        if (!request.outputWidth.has_value()) {
          const devhost::FramePlan plan = session.PlanFrame(
              request.input.width, request.input.height, request.values,
              request.downsampleX, request.downsampleY);
          CheckMessage(plan.reply, "frame setup");
          if (plan.width > kLargestFuzzedSide ||
              plan.height > kLargestFuzzedSide) {
            request.outputWidth = plan.width % kLargestFuzzedSide;
            request.outputHeight = plan.height % kLargestFuzzedSide;
          }
        }
        outcome.render = session.Render(request);
        CheckMessage(outcome.render.reply, "render");
      }
      outcome.setdown = session.GlobalSetdown();
      CheckMessage(session.Reply(), "global setdown");
    }
  }
  devhost::ResetFaults();
  if (devhost::AliveHandleCount() != 0) {
    Fail(std::to_string(devhost::AliveHandleCount()) +
         " handle(s) alive after setdown");
  }
  if (devhost::AliveStringTableCount() != 0) {
    Fail("a string table alive after setdown");
  }
  for (const std::string& line : devhost::TakeMisuseReports()) {
    // A content rectangle past the layer is the host's own fault: the
    // plug-in copies what it is told.
    if (line.rfind("copy image: source", 0) != 0) {
      Fail("misuse: " + line);
    }
  }
  return outcome;
}

bool SameResult(const devhost::RenderResult& a,
                const devhost::RenderResult& b) {
  return a.error == b.error && a.failedCommand == b.failedCommand &&
         a.message == b.message && a.output.width == b.output.width &&
         a.output.height == b.output.height &&
         a.output.pixels.size() == b.output.pixels.size() &&
         (a.output.pixels.empty() ||
          std::memcmp(a.output.pixels.data(), b.output.pixels.data(),
                      a.output.pixels.size() * sizeof(Pixel8)) == 0) &&
         a.reply.flags == b.reply.flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  const Case c = ReadCase(in);
  const Outcome first = RunOnce(c);
  const Outcome second = RunOnce(c);
  if (first.setup != second.setup || first.params != second.params ||
      first.setdown != second.setdown ||
      !SameResult(first.render, second.render)) {
    Fail("a second run of the same case differs");
  }
  return 0;
}
