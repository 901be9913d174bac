// About, global setup and global setdown: the commands that manage what the
// effect keeps between commands, the string-table object in its GlobalState.
#include "bevel_version.h"
#include "host/plugin_main.h"
#include "host/plugin_strings.h"

// Global setup creates the string table, stores its object in a new handle and passes that handle
// out through the reply. About and global setdown get it back through the call record and
// dereference it at once, so they need a setup that returned kHostOk.
static GlobalState* GlobalStateOf(HostHandle handle) {
  return static_cast<GlobalState*>(*handle);
}

HostError HandleAbout(HostCallRecord* call, PluginReplyRecord* reply, ParamList,
                      LayerImage*) {
  const uint32_t table = GlobalStateOf(call->globalState)->stringTable;
  const char* about = call->getString(table, kStringAbout);
  call->utilities->format(reply->message, about, int32_t{BEVEL_VERSION_MAJOR},
                          int32_t{BEVEL_VERSION_MINOR});
  return kHostOk;
}

HostError HandleGlobalSetup(HostCallRecord* call, PluginReplyRecord* reply,
                            ParamList, LayerImage*) {
  // Zero stands for no object; the failure path tests it to decide whether to release.
  uint32_t table = 0;
  HostError error = call->createStringTable(
      &kPluginStrings, kPluginStringTableId, kPluginName, 1, &table);
  if (error == kHostOk) {
    HostHandle handle = call->utilities->newHandle(sizeof(GlobalState));
    if (handle != nullptr) {
      GlobalStateOf(handle)->stringTable = table;
      reply->globalState = handle;
      reply->pluginVersion = kPluginVersion;
      reply->flags |= kReplyGlobalFlags;
      return kHostOk;
    }
    // Only a null handle leads here; a failed createStringTable keeps its own code.
    error = kHostOutOfMemory;
  }
  // A failing service may still have made an object: release it once.
  if (table != 0) {
    call->releaseStringTable(table);
  }
  // This text can't come from the string table, which is absent or already released by now.
  reply->flags |= kReplyShowMessage;
  call->utilities->copyString(reply->message, kInitializationFailedMessage);
  return error;
}

HostError HandleGlobalSetdown(HostCallRecord* call, PluginReplyRecord* reply,
                              ParamList, LayerImage*) {
  // The object's value lives in the handle's memory, so read it before dispose.
  call->releaseStringTable(GlobalStateOf(call->globalState)->stringTable);
  if (reply->globalState != nullptr) {
    GlobalStateOf(reply->globalState)->stringTable = 0;
  }
  call->utilities->dispose(call->globalState);
  reply->globalState = nullptr;
  return kHostOk;
}
