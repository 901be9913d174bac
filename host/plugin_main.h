// The effect's one way in. The host calls the exported entry point "main"
// with a command code and four records; the library aliases that name to
// PluginMain, since a function called main cannot live in a library that
// test programs link.
#pragma once

#include "host/host_records.h"

extern "C" {

// Dispatches one command to its handler and returns the handler's result.
// Codes without a handler (2, 5 to 9, above 11, negative ones) return 0 and
// touch nothing.
HostError PluginMain(int32_t command, HostCallRecord* call,
                     PluginReplyRecord* reply, ParamList params,
                     LayerImage* output);

}  // extern "C"

// Formats the about text into reply->message. Returns 0.
HostError HandleAbout(HostCallRecord* call, PluginReplyRecord* reply,
                      ParamList params, LayerImage* output);

// Creates the string-table object and the GlobalState handle, and sets the
// reply's version and flags. On failure leaves neither behind, shows the
// initialization message and returns the error (4 for a refused handle).
HostError HandleGlobalSetup(HostCallRecord* call, PluginReplyRecord* reply,
                            ParamList params, LayerImage* output);

// Releases the string-table object and disposes of the GlobalState handle.
// Returns 0.
HostError HandleGlobalSetdown(HostCallRecord* call, PluginReplyRecord* reply,
                              ParamList params, LayerImage* output);

// Declares the seven parameters in order; sets the reply's parameter count
// to 8 once all are added. A refused parameter's code ends the command.
HostError HandleParamsSetup(HostCallRecord* call, PluginReplyRecord* reply,
                            ParamList params, LayerImage* output);

// Asks for an output grown by the blur on every side and says where the
// input lies in it. Always returns 0.
HostError HandleFrameSetup(HostCallRecord* call, PluginReplyRecord* reply,
                           ParamList params, LayerImage* output);
