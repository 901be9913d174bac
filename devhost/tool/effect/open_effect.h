// What every effect command does around its work: the options' form
// checked, the plug-in opened in a session with its parameters matched and
// the settings made, and the session closed with the first failure kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "devhost/tool/effect/session.h"
#include "devhost/tool/options/effect_options.h"

namespace devhost {

// What the effect commands share.
struct EffectCommandArgs {
  std::string pluginPath;
  EffectOptionText options;
  // devhost refuses any handle request above this many bytes, as a host
  // short of memory would.
  std::optional<uint32_t> refuseHandlesOver;
};

// ParseEffectOptions, with a refusal reported as one line: false then.
bool ParseEffectOptionsOrReport(const EffectOptionText& text,
                                ParsedEffectOptions* parsed);

// The plug-in loaded and set up, its parameters declared and matched, and
// the values of the renders. Returns kExitDone or an exit code after its
// report; the session is to be closed either way.
int OpenEffect(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
               EffectSession* session, EffectSettings* settings);

// Closes the session; the first failure's code stands.
int CloseSession(EffectSession* session, int code);

// Opens a session with the plug-in (global setup), runs `work` in it when
// that succeeded, and closes it; the first failure's code stands.
int RunInSession(const std::string& pluginPath,
                 const std::function<int(EffectSession& session)>& work);

}  // namespace devhost
