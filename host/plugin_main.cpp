/*
 * Routes each host command to one handler, passing the same four arguments through and keeping no
 * state itself; what lasts between commands sits in the GlobalState handle.
 */
#include "host/plugin_main.h"

#include "render/handle_render.h"

extern "C" HostError PluginMain(int32_t command, HostCallRecord* call,
                                PluginReplyRecord* reply, ParamList params,
                                LayerImage* output) {
  // Compared as unsigned, so a negative code is simply an unknown one.
  switch (static_cast<uint32_t>(command)) {
    case kCommandAbout:
      return HandleAbout(call, reply, params, output);
    case kCommandGlobalSetup:
      return HandleGlobalSetup(call, reply, params, output);
    case kCommandGlobalSetdown:
      return HandleGlobalSetdown(call, reply, params, output);
    // Global setup must have succeeded first, since the handler reads the string table from
    // GlobalState.
    case kCommandParamsSetup:
      return HandleParamsSetup(call, reply, params, output);
    case kCommandFrameSetup:
      return HandleFrameSetup(call, reply, params, output);
    case kCommandRender:
      return HandleRender(call, reply, params, output);
    // For example, -1 arrives here as 4294967295 and reports success.
    default:
      return kHostOk;
  }
}
