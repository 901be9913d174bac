// The host's call sequence: global setup, parameter setup, frame setup and
// render for each frame, global setdown. Besides running it, the session
// watches the plug-in: what it leaves alive after each stage, and whether it
// writes into records that are the host's.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "devhost/core/bookkeeping.h"
#include "devhost/core/dev_host.h"

namespace devhost {
namespace {

constexpr size_t kDeclaredCount = kParamSlotCount;

// The largest output devhost allocates: the host's own 30000 per side, and
// at most 2^26 pixels (256 MiB) in all.
constexpr int32_t kLargestOutputSide = 30000;
constexpr int64_t kLargestOutputPixels = int64_t{1} << 26;

// Whether devhost allocates an output of this size.
bool OutputAllowed(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kLargestOutputSide &&
         height <= kLargestOutputSide &&
         int64_t{width} * height <= kLargestOutputPixels;
}

// A digest of the layer's bytes: what the host checks the layer against
// after a command, without keeping a second copy of it.
uint64_t DigestOf(const std::vector<Pixel8>& pixels) {
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(pixels.data());
  const size_t length = pixels.size() * sizeof(Pixel8);
  uint64_t digest = 0xCBF29CE484222325u;
  size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    digest = (digest ^ word) * 0x100000001B3u;
    digest ^= digest >> 29;
  }
  for (; at < length; ++at) {
    digest = (digest ^ bytes[at]) * 0x100000001B3u;
  }
  return digest;
}

std::string MessageOf(const PluginReplyRecord& reply) {
  return std::string(reply.message,
                     strnlen(reply.message, sizeof(reply.message)));
}

// Reports each declared record whose kind is not the one devhost fills in;
// true when all seven are there and right.
bool DeclaredAsExpected(const std::vector<ParamRecord>& declared) {
  bool right = declared.size() >= kDeclaredCount;
  if (!right) {
    internal::ReportMisuse("parameters: " + std::to_string(declared.size()) +
                           " declared, " + std::to_string(kDeclaredCount) +
                           " expected");
  }
  for (size_t i = 0; i < kDeclaredCount && i < declared.size(); ++i) {
    if (declared[i].kind != kParamSlots[i].kind) {
      internal::ReportMisuse("parameter " + std::to_string(i + 1) +
                             ": declared as kind " +
                             std::to_string(declared[i].kind) + ", kind " +
                             std::to_string(kParamSlots[i].kind) + " expected");
      right = false;
    }
  }
  return right;
}

const char* CommandName(int32_t command) {
  switch (command) {
    case kCommandAbout:
      return "about";
    case kCommandGlobalSetup:
      return "global setup";
    case kCommandGlobalSetdown:
      return "global setdown";
    case kCommandParamsSetup:
      return "parameter setup";
    case kCommandFrameSetup:
      return "frame setup";
    case kCommandRender:
      return "render";
    default:
      return "command";
  }
}

// The parameter list of one frame: the layer, then the declared records
// carrying the frame's values. The plug-in only reads it, which a copy of
// what was sent shows after each command. Not to be copied: the list
// points into the records.
struct FrameParams {
  ParamRecord records[kDeclaredCount + 1] = {};
  ParamRecord* list[kDeclaredCount + 1] = {};
  unsigned char sent[sizeof(records)] = {};

  FrameParams(const std::vector<ParamRecord>& declared,
              const ParamValues& values, const LayerImage& layer) {
    records[0].kind = kParamLayer;
    records[0].value.layer = layer;
    for (size_t i = 1; i <= kDeclaredCount; ++i) {
      records[i] = declared[i - 1];
      PutParamValue(values, i - 1, &records[i]);
    }
    for (size_t i = 0; i <= kDeclaredCount; ++i) {
      list[i] = &records[i];
    }
  }
  FrameParams(const FrameParams&) = delete;
  FrameParams& operator=(const FrameParams&) = delete;

  void Send() { std::memcpy(sent, records, sizeof(records)); }
  // Reports a command that changed the list since Send.
  void CheckUnchangedBy(int32_t command) const {
    if (std::memcmp(sent, records, sizeof(records)) != 0) {
      internal::ReportMisuse(std::string(CommandName(command)) +
                             " wrote into the parameter list");
    }
  }
};

// The output at the size the request ends up with (frame setup's, or the
// request's own): false, with the result saying why, when devhost does not
// allocate that size or there is no memory for it. No render runs then.
bool AllocateOutput(const RenderRequest& request, RenderResult* result) {
  const int32_t width = request.outputWidth.value_or(result->frameWidth);
  const int32_t height = request.outputHeight.value_or(result->frameHeight);
  if (!OutputAllowed(width, height)) {
    result->error = kServiceError;
    result->failedCommand = kCommandFrameSetup;
    result->outputRefused = true;
    result->message = "devhost: no output of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels";
    return false;
  }
  try {
    result->output.Reset(width, height);
  } catch (const std::bad_alloc&) {
    result->error = kServiceError;
    result->failedCommand = kCommandFrameSetup;
    result->outputUnallocated = true;
    result->message = "devhost: not enough memory for an output of " +
                      std::to_string(width) + " x " + std::to_string(height) +
                      " pixels";
    return false;
  }
  return true;
}

}  // namespace

const ParamSlot kParamSlots[kParamSlotCount] = {
    {kParamColor, &ParamValues::color, nullptr, nullptr},
    {kParamAngle, nullptr, &ParamValues::angle, nullptr},
    {kParamSlider, nullptr, &ParamValues::depth, nullptr},
    {kParamSlider, nullptr, &ParamValues::blur, nullptr},
    {kParamPopup, nullptr, nullptr, &ParamValues::direction},
    {kParamPopup, nullptr, nullptr, &ParamValues::style},
    {kParamPopup, nullptr, nullptr, &ParamValues::showBevel},
};

void TakeParamDefault(const ParamRecord& record, size_t index,
                      ParamValues* values) {
  const ParamSlot& slot = kParamSlots[index];
  switch (slot.kind) {
    case kParamColor:
      values->*slot.color = record.value.color.defaultValue;
      break;
    case kParamAngle:
      values->*slot.number = record.value.angle.defaultValue;
      break;
    case kParamSlider:
      values->*slot.number = record.value.slider.defaultValue;
      break;
    case kParamPopup:
      values->*slot.choice = record.value.popup.defaultChoice;
      break;
    default:
      break;
  }
}

void PutParamValue(const ParamValues& values, size_t index,
                   ParamRecord* record) {
  const ParamSlot& slot = kParamSlots[index];
  switch (slot.kind) {
    case kParamColor:
      record->value.color.value = values.*slot.color;
      break;
    case kParamAngle:
      record->value.angle.value = values.*slot.number;
      break;
    case kParamSlider:
      record->value.slider.value = values.*slot.number;
      break;
    case kParamPopup:
      record->value.popup.value = values.*slot.choice;
      break;
    default:
      break;
  }
}

ParamValues DefaultValuesOf(const std::vector<ParamRecord>& declared) {
  ParamValues values;
  if (!DeclaredAsExpected(declared)) {
    return values;
  }
  for (size_t i = 0; i < kParamSlotCount; ++i) {
    TakeParamDefault(declared[i], i, &values);
  }
  return values;
}

struct Session::State {
  PluginEntryFn entry = nullptr;
  uint64_t id = 0;
  uint32_t effect = 0;
  UtilityServices utilities{};
  HostCallRecord call{};
  PluginReplyRecord reply{};
  HostHandle globalState = nullptr;
  bool live = false;  // global setup succeeded and setdown has not run
  uint32_t startingFlags = 0;
  std::vector<ParamRecord> declared;

  // Runs one command with the same global-state handle in both records and
  // a fresh reply, and sees that the plug-in left the call record alone.
  HostError Run(int32_t command, ParamList params, LayerImage* output) {
    reply = PluginReplyRecord{};
    reply.globalState = globalState;
    reply.flags = startingFlags;
    call.globalState = globalState;
    unsigned char before[sizeof(HostCallRecord)];
    std::memcpy(before, &call, sizeof(call));
    HostError error;
    {
      internal::SessionScope scope(id);
      error = entry(command, &call, &reply, params, output);
    }
    if (std::memcmp(before, &call, sizeof(call)) != 0) {
      internal::ReportMisuse(std::string(CommandName(command)) +
                             " wrote into the host's call record");
      std::memcpy(&call, before, sizeof(call));
    }
    return error;
  }

  // True when a render of the request can start; otherwise false, with the
  // result saying why.
  bool RenderableOrWhy(const RenderRequest& request,
                       RenderResult* result) const {
    const char* why = nullptr;
    if (!live || declared.empty()) {
      why = "devhost: render needs global and parameter setup";
    } else if (!DeclaredAsExpected(declared)) {
      why = "devhost: the declared parameters are not the seven";
    } else if (request.input.width < 0 || request.input.height < 0 ||
               request.input.pixels.size() !=
                   size_t(request.input.width) * size_t(request.input.height)) {
      why = "devhost: the input image's pixels do not match its size";
    }
    if (why != nullptr) {
      result->error = kServiceError;
      result->message = why;
      return false;
    }
    return true;
  }

  void SetRatios(Ratio x, Ratio y) {
    call.downsampleXNumerator = x.numerator;
    call.downsampleXDenominator = x.denominator;
    call.downsampleYNumerator = y.numerator;
    call.downsampleYDenominator = y.denominator;
  }

  // Frame setup: what it asks for goes into the result. False, with the
  // result saying why, when it fails.
  bool RunFrameSetup(FrameParams* params, RenderResult* result) {
    params->Send();
    const HostError error = Run(kCommandFrameSetup, params->list, nullptr);
    params->CheckUnchangedBy(kCommandFrameSetup);
    result->frameWidth = reply.outputWidth;
    result->frameHeight = reply.outputHeight;
    result->frameOriginX = reply.outputOriginX;
    result->frameOriginY = reply.outputOriginY;
    result->reply = reply;
    if (error != kHostOk) {
      result->error = error;
      result->failedCommand = kCommandFrameSetup;
      result->message = MessageOf(reply);
      return false;
    }
    return true;
  }

  // The render command into the result's output, with the input origin
  // frame setup asked for (or the request's) and the request's content
  // rectangle; reports the handles it leaves alive.
  void RunRenderCommand(const RenderRequest& request, FrameParams* params,
                        RenderResult* result) {
    call.inputOriginX = request.inputOriginX.value_or(result->frameOriginX);
    call.inputOriginY = request.inputOriginY.value_or(result->frameOriginY);
    params->records[0].value.layer.content =
        request.content.value_or(request.input.content);
    LayerImage output = result->output.View();
    const int64_t handlesBefore = internal::CountsOf(id).handles;
    params->Send();
    const HostError error = Run(kCommandRender, params->list, &output);
    params->CheckUnchangedBy(kCommandRender);
    result->reply = reply;
    if (error != kHostOk) {
      result->error = error;
      result->failedCommand = kCommandRender;
      result->message = MessageOf(reply);
    }
    const int64_t leaked = internal::CountsOf(id).handles - handlesBefore;
    if (leaked != 0) {
      internal::ReportMisuse("render left " + std::to_string(leaked) +
                             " handle(s) alive");
    }
  }

  // Reports what the session's commands made and left alive.
  void CheckNothingLeft(const char* after) const {
    const internal::SessionCounts counts = internal::CountsOf(id);
    if (counts.handles != 0) {
      internal::ReportMisuse(std::string(after) + " left " +
                             std::to_string(counts.handles) +
                             " handle(s) alive");
    }
    if (counts.stringTables != 0) {
      internal::ReportMisuse(std::string(after) + " left " +
                             std::to_string(counts.stringTables) +
                             " string table(s) alive");
    }
  }
};

Session::Session(PluginEntryFn entry) : state_(std::make_unique<State>()) {
  state_->entry = entry;
  state_->id = internal::NewSessionId();
  state_->effect = NewEffect();
  state_->utilities = MakeUtilityServices();
  InitCallRecord(&state_->call, &state_->utilities, state_->effect);
}

Session::~Session() {
  try {
    if (state_->live) {
      GlobalSetdown();
    }
    ReleaseEffect(state_->effect);
    internal::ForgetSession(state_->id);
  } catch (...) {
    // Nothing escapes a destructor; the accounting shows what was left.
  }
}

HostError Session::GlobalSetup() {
  State& s = *state_;
  if (s.live) {
    return kServiceError;
  }
  const HostError error = s.Run(kCommandGlobalSetup, nullptr, nullptr);
  if (error != kHostOk) {
    s.CheckNothingLeft("failed global setup");
    return error;
  }
  s.globalState = s.reply.globalState;
  s.live = true;
  if (s.globalState == nullptr) {
    internal::ReportMisuse(
        "global setup returned 0 without a global-state handle");
  }
  return error;
}

HostError Session::ParamsSetup() {
  State& s = *state_;
  if (!s.live) {
    return kServiceError;
  }
  internal::ClearAddedParams(s.effect);
  const HostError error = s.Run(kCommandParamsSetup, nullptr, nullptr);
  s.declared = AddedParams(s.effect);
  if (error == kHostOk &&
      s.reply.paramCount != static_cast<int32_t>(s.declared.size() + 1)) {
    internal::ReportMisuse("parameter setup: count " +
                           std::to_string(s.reply.paramCount) + " for " +
                           std::to_string(s.declared.size()) +
                           " declared parameters and the layer");
  }
  return error;
}

HostError Session::About(std::string* text) {
  State& s = *state_;
  if (!s.live) {
    return kServiceError;
  }
  const HostError error = s.Run(kCommandAbout, nullptr, nullptr);
  if (text != nullptr) {
    *text = MessageOf(s.reply);
  }
  return error;
}

HostError Session::GlobalSetdown() {
  State& s = *state_;
  if (!s.live) {
    return kServiceError;
  }
  const HostError error = s.Run(kCommandGlobalSetdown, nullptr, nullptr);
  s.live = false;
  if (s.reply.globalState != nullptr) {
    internal::ReportMisuse(
        "global setdown left the reply's global-state handle set");
  }
  s.globalState = nullptr;
  s.CheckNothingLeft("global setdown");
  return error;
}

RenderResult Session::Render(const RenderRequest& request) {
  RenderResult result;
  RenderInto(request, &result);
  return result;
}

void Session::RenderInto(const RenderRequest& request, RenderResult* into) {
  State& s = *state_;
  // Only the output's memory is kept; it holds no picture until drawn.
  Image output = std::move(into->output);
  output.pixels.clear();
  output.width = 0;
  output.height = 0;
  output.content = {};
  *into = RenderResult{};
  into->output = std::move(output);
  RenderResult& result = *into;
  if (!s.RenderableOrWhy(request, &result)) {
    return;
  }
  // The layer is the request's own, only viewed: the plug-in reads it and
  // nothing else, which its digest shows afterwards.
  const uint64_t layerDigest = DigestOf(request.input.pixels);
  FrameParams params(s.declared, request.values,
                     const_cast<Image&>(request.input).View());
  s.SetRatios(request.downsampleX, request.downsampleY);
  s.call.inputOriginX = 0;
  s.call.inputOriginY = 0;
  if (!s.RunFrameSetup(&params, &result) || !AllocateOutput(request, &result)) {
    return;
  }
  s.RunRenderCommand(request, &params, &result);
  if (DigestOf(request.input.pixels) != layerDigest) {
    internal::ReportMisuse("render wrote into the input layer");
  }
}

FramePlan Session::PlanFrame(int32_t layerWidth, int32_t layerHeight,
                             const ParamValues& values, Ratio downsampleX,
                             Ratio downsampleY) {
  State& s = *state_;
  FramePlan plan;
  if (!s.live || !DeclaredAsExpected(s.declared)) {
    plan.error = kServiceError;
    return plan;
  }
  // Frame setup reads the layer's size and nothing of its pixels.
  LayerImage layer{};
  layer.width = layerWidth;
  layer.height = layerHeight;
  layer.rowBytes = 4 * layerWidth;
  FrameParams params(s.declared, values, layer);
  s.SetRatios(downsampleX, downsampleY);
  plan.error = s.Run(kCommandFrameSetup, params.list, nullptr);
  plan.reply = s.reply;
  plan.width = s.reply.outputWidth;
  plan.height = s.reply.outputHeight;
  plan.allowed =
      plan.error == kHostOk && OutputAllowed(plan.width, plan.height);
  return plan;
}

const std::vector<ParamRecord>& Session::DeclaredParams() const {
  return state_->declared;
}

const PluginReplyRecord& Session::Reply() const { return state_->reply; }

std::string Session::Message() const { return MessageOf(state_->reply); }

HostCallRecord& Session::Call() { return state_->call; }

void Session::SetStartingReplyFlags(uint32_t flags) {
  state_->startingFlags = flags;
}

int64_t Session::AliveHandles() const {
  return internal::CountsOf(state_->id).handles;
}

int64_t Session::AliveStringTables() const {
  return internal::CountsOf(state_->id).stringTables;
}

RenderResult RunRender(PluginEntryFn entry, const RenderRequest& request) {
  Session session(entry);
  RenderResult result;
  HostError error = session.GlobalSetup();
  if (error != kHostOk) {
    result.error = error;
    result.failedCommand = kCommandGlobalSetup;
    result.message = session.Message();
    return result;
  }
  error = session.ParamsSetup();
  if (error != kHostOk) {
    result.error = error;
    result.failedCommand = kCommandParamsSetup;
    result.message = session.Message();
    return result;
  }
  result = session.Render(request);
  error = session.GlobalSetdown();
  if (error != kHostOk && result.error == kHostOk) {
    result.error = error;
    result.failedCommand = kCommandGlobalSetdown;
    result.message = session.Message();
  }
  return result;
}

}  // namespace devhost
