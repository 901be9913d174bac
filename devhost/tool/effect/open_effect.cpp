/*
 * Brackets a command's work with the session's opening and closing. Failures travel as exit codes
 * that were already reported, so callers pass them on without a second message. OpenEffect leaves
 * closing to its caller, whereas RunInSession does both ends itself.
 */
#include "devhost/tool/effect/open_effect.h"

namespace devhost {

bool ParseEffectOptionsOrReport(const EffectOptionText& text,
                                ParsedEffectOptions* parsed) {
  std::string why;
  if (!ParseEffectOptions(text, parsed, &why)) {
    ReportFailure("", why);
    return false;
  }
  return true;
}

int OpenEffect(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
               EffectSession* session, EffectSettings* settings) {
  if (const int code = session->Open(); code != kExitDone) {
    return code;
  }
  if (const int code = session->DeclareParams(true); code != kExitDone) {
    return code;
  }
  std::string why;
  // Needs DeclareParams first, because the options are applied against the declared records.
  if (!ApplyEffectOptions(session->Declared(), parsed, settings, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  if (args.refuseHandlesOver.has_value()) {
    // Set last, so this limit is not yet in place during global and parameter setup.
    RefuseHandleRequestsOver(*args.refuseHandlesOver);
  }
  return kExitDone;
}

int CloseSession(EffectSession* session, int code) {
  // Close runs as an argument, even when code is already a failure.
  return FirstFailure(code, session->Close());
}

int RunInSession(const std::string& pluginPath,
                 const std::function<int(EffectSession& session)>& work) {
  EffectSession session(pluginPath);
  int code = session.Open();
  if (code == kExitDone) {
    code = work(session);
  }
  return CloseSession(&session, code);
}

}  // namespace devhost
