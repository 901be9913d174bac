// The devhost tool's side of one plug-in load: the library and one host
// session with it. Every command of the tool goes through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devhost/core/dev_host.h"
#include "devhost/tool/image/sheet_plan.h"
#include "devhost/tool/platform/platform.h"
#include "devhost/tool/report/exit_codes.h"
#include "devhost/tool/report/report.h"

namespace devhost {
struct EffectSettings;
}

namespace devhost {

// "render failed with code 4", followed by the plug-in's own message when
// its reply carries flag 0x100.
std::string CommandFailure(const char* command, HostError error,
                           const PluginReplyRecord& reply);

class EffectSession {
 public:
  explicit EffectSession(std::string pluginPath);
  ~EffectSession();
  EffectSession(const EffectSession&) = delete;
  EffectSession& operator=(const EffectSession&) = delete;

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
  // The memory of result->output is drawn into again when it is enough.
  int Render(const RenderRequest& request, const std::string& subject,
             RenderResult* result);
  // Frame setup alone for a layer of this size, before it is read: an
  // output devhost does not render gives kExitUsage after its report. With
  // `frame`, what frame setup asked for (the output's size and the layer's
  // place in it) is kept there.
  int CheckFrame(int32_t width, int32_t height, const EffectSettings& settings,
                 const std::string& subject, TileFrame* frame = nullptr);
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
