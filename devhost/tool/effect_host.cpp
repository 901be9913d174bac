/*
 * Drives one plug-in through its life: load, global setup, parameter setup, renders, global
 * setdown and the final count of what it left alive. Open has to succeed before the other steps,
 * which use the session without checking for it; Close may follow a failed Open. Failures become
 * one-line reports, printed or kept for the capturing thread, and an exit code. Faults of the
 * plug-in itself also set a flag that keeps Close from reporting their after-effects again.
 */
#include "devhost/tool/effect_host.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "devhost/tool/param_options.h"

namespace devhost {

// The numbers are written out by hand, so a change to ExitCode has to be repeated here.
const char kExitCodesText[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  the plug-in returned an error (its own message is shown), or some\n"
    "     files of a batch failed\n"
    "  2  bad usage or bad input: a missing, unreadable, truncated or\n"
    "     damaged file, a file that is not a PNG, a PNG over the host's\n"
    "     30000-pixel limit, an unknown option, a malformed or out-of-range\n"
    "     value, an output not named .png, an output path that cannot be\n"
    "     written\n"
    "  3  the plug-in could not be loaded or used (a failed global setup\n"
    "     shows the plug-in's message), or it misused a host service (a\n"
    "     leaked handle, a double dispose, ...)\n"
    "Every failure prints one line naming the problem and leaves no output\n"
    "file behind.";

namespace {

// The length is bounded by the array, so a message that fills it without a terminating zero is
// still read within bounds.
std::string MessageOf(const PluginReplyRecord& reply) {
  return std::string(reply.message,
                     strnlen(reply.message, sizeof(reply.message)));
}

// The host shows carriage returns as line breaks; a one-line report shows
// them as spaces, and any other control character as an escape, so that a
// file name cannot move the terminal's cursor or end the line.
std::string OnOneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    // Tested before the control characters, which would show a break as \x0d or \x0a; a "\r\n"
    // pair gives two spaces.
    if (c == '\r' || c == '\n') {
      line += ' ';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      line += Printable(std::string(1, c));
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters;
    // the cast keeps UTF-8 text readable.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

namespace {
// One pointer for each thread: a capture does not catch the reports of threads started under it.
thread_local std::vector<std::string>* capturedReports = nullptr;
}  // namespace

// Captures nest: the new one takes over and remembers the one before, so they must end in reverse
// order, on the thread that made them. The lines are not owned and must outlive the capture.
ReportCapture::ReportCapture(std::vector<std::string>* lines)
    : previous_(capturedReports) {
  capturedReports = lines;
}

ReportCapture::~ReportCapture() { capturedReports = previous_; }

void ReportFailure(const std::string& subject, const std::string& what) {
  if (capturedReports != nullptr) {
    capturedReports->push_back(
        "devhost: " + (subject.empty() ? "" : OnOneLine(subject) + ": ") +
        OnOneLine(what));
    return;
  }
  // Pushes out buffered normal output first, so that the report follows it when both streams go to
  // the same place.
  std::fflush(stdout);
  if (subject.empty()) {
    std::fprintf(stderr, "devhost: %s\n", OnOneLine(what).c_str());
  } else {
    std::fprintf(stderr, "devhost: %s: %s\n", OnOneLine(subject).c_str(),
                 OnOneLine(what).c_str());
  }
  std::fflush(stderr);
}

std::string CommandFailure(const char* command, HostError error,
                           const PluginReplyRecord& reply) {
  std::string text = command;
  text.append(" failed with code ");
  text.append(std::to_string(error));
  const std::string message = MessageOf(reply);
  // The flag alone is not enough: with an empty message the text ends after the code, without a
  // dangling colon.
  if ((reply.flags & kReplyShowMessage) != 0 && !message.empty()) {
    text.append(": ");
    text.append(message);
  }
  return text;
}

EffectHost::EffectHost(std::string pluginPath) : path_(std::move(pluginPath)) {}

EffectHost::~EffectHost() {
  // Closed or not, the session ends before the library goes.
  session_.reset();
}

int EffectHost::Open() {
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
  // Set only after a successful global setup, so that Close does not run setdown for a plug-in
  // that never got that far.
  live_ = true;
  version_ = session_->Reply().pluginVersion;
  return kExitDone;
}

// The command's own error is reported first, then misuse, then a mismatch with the options; the
// first one found ends the step.
int EffectHost::DeclareParams(bool checkOptions) {
  const HostError error = session_->ParamsSetup();
  if (error != kHostOk) {
    return Fault(CommandFailure("parameter setup", error, session_->Reply()));
  }
  if (!NoMisuse()) {
    return kExitPluginFault;
  }
  if (checkOptions) {
    const std::string mismatch = CheckDeclaredParams(Declared());
    if (!mismatch.empty()) {
      return Fault(mismatch);
    }
  }
  return kExitDone;
}

int EffectHost::About(std::string* text) {
  const HostError error = session_->About(text);
  if (error != kHostOk) {
    return Fault(CommandFailure("about", error, session_->Reply()));
  }
  return kExitDone;
}

int EffectHost::Render(const RenderRequest& request, const std::string& subject,
                       RenderResult* result) {
  *result = session_->Render(request);
  int code = kExitDone;
  // The two output cases come before the error test, so they give kExitUsage whatever the error
  // field holds.
  if (result->outputRefused) {
    ReportFailure(subject, "frame setup asked for an output of " +
                               std::to_string(result->frameWidth) + " x " +
                               std::to_string(result->frameHeight) +
                               " pixels, more than devhost renders");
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
  // Misuse outranks the frame's own result. A render that failed and also misused the host prints
  // two reports and returns 3, not 1.
  return NoMisuse() ? code : kExitPluginFault;
}

int EffectHost::CheckFrame(int32_t width, int32_t height,
                           const EffectSettings& settings,
                           const std::string& subject) {
  const FramePlan plan =
      session_->PlanFrame(width, height, settings.values, settings.downsampleX,
                          settings.downsampleY);
  int code = kExitDone;
  if (plan.error != kHostOk) {
    ReportFailure(subject,
                  CommandFailure("frame setup", plan.error, plan.reply));
    code = kExitPluginError;
  } else if (!plan.allowed) {
    ReportFailure(subject, "frame setup asked for an output of " +
                               std::to_string(plan.width) + " x " +
                               std::to_string(plan.height) +
                               " pixels, more than devhost renders");
    code = kExitUsage;
  }
  // As in Render, misuse replaces the code already chosen, even for a frame that was accepted.
  return NoMisuse() ? code : kExitPluginFault;
}

int EffectHost::Close() {
  int code = kExitDone;
  if (live_) {
    // Cleared before the call, so that a second Close does not run setdown again, even if this one
    // fails.
    live_ = false;
    const HostError error = session_->GlobalSetdown();
    if (error != kHostOk) {
      code = Fault(CommandFailure("global setdown", error, session_->Reply()));
    }
  }
  // Counted after setdown, which is the plug-in's last chance to free things, and before the
  // reset, since the session keeps the counts. Without a session both are zero.
  const int64_t handles = session_ ? session_->AliveHandles() : 0;
  const int64_t tables = session_ ? session_->AliveStringTables() : 0;
  session_.reset();
  // What is left once the session is over: misuse caught on the way, and
  // anything still alive, in one report.
  std::string left = MisuseText();
  // After a fault has been reported, what the plug-in left behind is part of
  // that fault, not a failure of its own.
  if (faultReported_) {
    return kExitPluginFault;
  }
  // Joined to any misuse with "; ": two handles and one table alone give "2 handle(s) left alive;
  // 1 string table(s) left alive".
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
  // Still kExitDone here: a failed setdown went through Fault and has returned above.
  return code;
}

const std::vector<ParamRecord>& EffectHost::Declared() const {
  return session_->DeclaredParams();
}

std::string EffectHost::MisuseText() {
  // Taking the reports empties the list, so each misuse is charged to the first step that asks
  // after it.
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

bool EffectHost::NoMisuse() {
  const std::string line = MisuseText();
  if (line.empty()) {
    return true;
  }
  Fault(line);
  return false;
}

// Errors of a single frame do not come through here but go straight to ReportFailure. They leave
// the flag unset, so Close still reports leaks after a failed render.
int EffectHost::Fault(const std::string& what) {
  ReportFailure(path_, what);
  faultReported_ = true;
  return kExitPluginFault;
}

}  // namespace devhost
