/*
 * Drives one plug-in through its life: load, global setup, parameter setup, frame checks and
 * renders, global setdown. Open has to come first, because the other steps use the session it
 * creates without testing for it; only Close copes with none. Misuse noted by the host is
 * collected after parameter setup, a frame check or a render, and once more in Close, and finding
 * some turns the result into kExitPluginFault. A fault, once reported, is remembered until Close,
 * which then returns that code without a second report.
 */
#include "devhost/tool/effect/session.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "devhost/tool/options/effect_options.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
namespace {

// The message is a fixed-size array that may be filled to its last byte with no terminator, so the
// length is bounded by the array.
std::string MessageOf(const PluginReplyRecord& reply) {
  return std::string(reply.message,
                     strnlen(reply.message, sizeof(reply.message)));
}

// An output frame setup asked for that devhost does not allocate.
std::string OutputTooLarge(int32_t width, int32_t height) {
  return "frame setup asked for an output of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels, more than devhost renders";
}

}  // namespace

std::string CommandFailure(const char* command, HostError error,
                           const PluginReplyRecord& reply) {
  std::string text = command;
  text.append(" failed with code ");
  text.append(std::to_string(error));
  const std::string message = MessageOf(reply);
  // A message without the flag is dropped, and a flag with an empty message adds no colon. With
  // the flag, code 4 and the message "bad size", a render gives "render failed with code 4: bad
  // size".
  if ((reply.flags & kReplyShowMessage) != 0 && !message.empty()) {
    text.append(": ");
    text.append(message);
  }
  return text;
}

EffectSession::EffectSession(std::string pluginPath)
    : path_(std::move(pluginPath)) {}

// Global setdown and the accounts of what is left alive belong to Close; destroying the object
// without it reports nothing from here.
EffectSession::~EffectSession() {
  // Closed or not, the session ends before the library goes.
  session_.reset();
}

int EffectSession::Open() {
  std::string why;
  library_ = LoadPluginLibrary(path_, &why);
  if (library_.entry == nullptr) {
    return Fault(why);
  }
  session_ = std::make_unique<Session>(library_.entry);
  const HostError error = session_->GlobalSetup();
  if (error != kHostOk) {
    return Fault(CommandFailure("global setup", error, session_->Reply()));
  }
  // Set only after setup succeeded, so that Close does not run setdown for a setup that failed.
  live_ = true;
  version_ = session_->Reply().pluginVersion;
  return kExitDone;
}

int EffectSession::DeclareParams(bool checkOptions) {
  const HostError error = session_->ParamsSetup();
  if (error != kHostOk) {
    return Fault(CommandFailure("parameter setup", error, session_->Reply()));
  }
  if (!NoMisuse()) {
    return kExitPluginFault;
  }
  if (checkOptions) {
    // Other code indexes the declared records by option number, as ShowChoice does with
    // kOptionShow, so a list that does not match has to stop the command here.
    const std::string mismatch = CheckDeclaredParams(Declared());
    if (!mismatch.empty()) {
      return Fault(mismatch);
    }
  }
  return kExitDone;
}

int EffectSession::About(std::string* text) {
  const HostError error = session_->About(text);
  if (error != kHostOk) {
    return Fault(CommandFailure("about", error, session_->Reply()));
  }
  return kExitDone;
}

int EffectSession::Render(const RenderRequest& request,
                          const std::string& subject, RenderResult* result) {
  session_->RenderInto(request, result);
  int code = kExitDone;
  // The order of the cases matters: an output refused or not allocated counts as kExitUsage
  // whatever result->error holds, and only then is an error put down to the plug-in.
  if (result->outputRefused) {
    ReportFailure(subject,
                  OutputTooLarge(result->frameWidth, result->frameHeight));
    code = kExitUsage;
  } else if (result->outputUnallocated) {
    ReportFailure(subject, "not enough memory for the output image (" +
                               std::to_string(result->frameWidth) + " x " +
                               std::to_string(result->frameHeight) +
                               " pixels)");
    code = kExitUsage;
  } else if (result->error != kHostOk) {
    const char* command =
        result->failedCommand == kCommandFrameSetup ? "frame setup" : "render";
    ReportFailure(subject,
                  CommandFailure(command, result->error, result->reply));
    code = kExitPluginError;
  }
  // Misuse is collected even after a failed render and outranks its code: a plug-in that returns
  // an error and also misuses the host gets both lines and kExitPluginFault, not kExitPluginError.
  return NoMisuse() ? code : kExitPluginFault;
}

int EffectSession::CheckFrame(int32_t width, int32_t height,
                              const EffectSettings& settings,
                              const std::string& subject, TileFrame* frame) {
  // Planned with the same values and downsampling that RequestFor puts into a render. A failed or
  // refused plan leaves *frame untouched, but misuse can still fail the call after *frame was
  // filled, so callers go by the returned code.
  const FramePlan plan =
      session_->PlanFrame(width, height, settings.values, settings.downsampleX,
                          settings.downsampleY);
  int code = kExitDone;
  if (plan.error != kHostOk) {
    ReportFailure(subject,
                  CommandFailure("frame setup", plan.error, plan.reply));
    code = kExitPluginError;
  } else if (!plan.allowed) {
    ReportFailure(subject, OutputTooLarge(plan.width, plan.height));
    code = kExitUsage;
  } else if (frame != nullptr) {
    *frame = TileFrame{plan.width, plan.height, plan.reply.outputOriginX,
                       plan.reply.outputOriginY};
  }
  return NoMisuse() ? code : kExitPluginFault;
}

int EffectSession::Close() {
  int code = kExitDone;
  if (live_) {
    // Cleared before the call, so a second Close cannot run setdown again.
    live_ = false;
    const HostError error = session_->GlobalSetdown();
    if (error != kHostOk) {
      code = Fault(CommandFailure("global setdown", error, session_->Reply()));
    }
  }
  // Counted after setdown, the plug-in's last chance to free things, and before the reset destroys
  // the session that keeps the counts. Both are 0 when Open never got as far as a session.
  const int64_t handles = session_ ? session_->AliveHandles() : 0;
  const int64_t tables = session_ ? session_->AliveStringTables() : 0;
  session_.reset();
  // What is left once the session is over: misuse caught on the way, and
  // anything still alive, in one report.
  std::string left = MisuseText();
  // After a fault has been reported, what the plug-in left behind is part of
  // that fault, not a failure of its own.
  if (faultReported_) {
    // The misuse list was still emptied above, though its text is not shown in this case.
    return kExitPluginFault;
  }
  // Leftovers are joined into one line, for example "2 handle(s) left alive; 1 string table(s)
  // left alive".
  if (handles != 0) {
    left.append(left.empty() ? "" : "; ");
    left.append(std::to_string(handles) + " handle(s) left alive");
  }
  if (tables != 0) {
    left.append(left.empty() ? "" : "; ");
    left.append(std::to_string(tables) + " string table(s) left alive");
  }
  if (!left.empty()) {
    return Fault(left);
  }
  // A failed setdown went through Fault and has already returned above, so this is reached with
  // kExitDone.
  return code;
}

const std::vector<ParamRecord>& EffectSession::Declared() const {
  return session_->DeclaredParams();
}

std::string EffectSession::MisuseText() {
  const std::vector<std::string> reports = TakeMisuseReports();
  if (reports.empty()) {
    return {};
  }
  std::string line = "the plug-in misused the host: ";
  for (size_t i = 0; i < reports.size(); ++i) {
    line.append(i == 0 ? "" : "; ");
    line.append(reports[i]);
  }
  return line;
}

// Asking consumes the reports: a second call straight after a failed one returns true. What lasts
// is the mark Fault leaves in faultReported_.
bool EffectSession::NoMisuse() {
  const std::string line = MisuseText();
  if (line.empty()) {
    return true;
  }
  Fault(line);
  return false;
}

int EffectSession::Fault(const std::string& what) {
  ReportFailure(path_, what);
  faultReported_ = true;
  return kExitPluginFault;
}

}  // namespace devhost
