// The devhost tool's side of one plug-in load: the library, one host session
// with it, and the one-line reports a user sees when something fails. Every
// command of the tool goes through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/platform.h"

namespace devhost {
struct EffectSettings;
}

namespace devhost {

// devhost's exit codes.
enum ExitCode : int {
  kExitDone = 0,
  // The plug-in returned an error, or some files of a batch failed.
  kExitPluginError = 1,
  // Bad usage or bad input: a file, an option, a value, an output path.
  kExitUsage = 2,
  // The plug-in could not be loaded or used, or it misused a service.
  kExitPluginFault = 3,
};

// The exit codes as --help and the README explain them.
extern const char kExitCodesText[];

// The text with each control character shown as an escape ("\x1b").
std::string Printable(const std::string& text);

// One line on standard error: "devhost: SUBJECT: WHAT", or "devhost: WHAT"
// when the subject is empty (WHAT then names it).
// While a ReportCapture lives, the reports made on its thread are kept in
// its lines instead (the line as it would be printed, without the newline),
// so that work done on several threads reports in a set order.
void ReportFailure(const std::string& subject, const std::string& what);

class ReportCapture {
 public:
  explicit ReportCapture(std::vector<std::string>* lines);
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// "render failed with code 4", followed by the plug-in's own message when
// its reply carries flag 0x100.
std::string CommandFailure(const char* command, HostError error,
                           const PluginReplyRecord& reply);

class EffectHost {
 public:
  explicit EffectHost(std::string pluginPath);
  ~EffectHost();
  EffectHost(const EffectHost&) = delete;
  EffectHost& operator=(const EffectHost&) = delete;

  // Each step returns kExitDone, or an exit code after its report.

  // Loads the library and runs global setup.
  int Open();
  // Parameter setup; with `checkOptions`, also the check that devhost's
  // effect options still match the declared parameters.
  int DeclareParams(bool checkOptions);
  // The about text, formatted by the plug-in.
  int About(std::string* text);
  // One frame: frame setup and render. `subject` names the frame in a
  // report (the input file). A plug-in error gives kExitPluginError, an
  // output devhost will not allocate kExitUsage, misuse kExitPluginFault.
  int Render(const RenderRequest& request, const std::string& subject,
             RenderResult* result);
  // Frame setup alone for a layer of this size, before it is read: an
  // output devhost does not render gives kExitUsage after its report.
  int CheckFrame(int32_t width, int32_t height, const EffectSettings& settings,
                 const std::string& subject);
  // Global setdown, then the accounts: nothing left alive and no misuse.
  // What is counted as alive is what this session's commands made, so that
  // other sessions may render on other threads meanwhile.
  int Close();
  // The plug-in's version, as global setup wrote it into the reply.
  uint32_t PluginVersion() const { return version_; }

  // The records parameter setup declared (valid until Close).
  const std::vector<ParamRecord>& Declared() const;
  const std::string& PluginPath() const { return path_; }

 private:
  // The misuse caught so far, as one line ("" when none); taking it clears
  // the list.
  static std::string MisuseText();
  // Reports the misuse caught so far; false when there was some.
  bool NoMisuse();
  // Reports a fault of the plug-in's; returns kExitPluginFault.
  int Fault(const std::string& what);

  std::string path_;
  PluginLibrary library_;  // outlives the session
  std::unique_ptr<Session> session_;
  bool live_ = false;  // global setup succeeded and setdown has not run
  bool faultReported_ = false;  // a fault of the plug-in's was reported
  uint32_t version_ = 0;
};

}  // namespace devhost
