// Stand-in plug-in libraries for the devhost tool's tests, one behaviour per
// build (FAKE_MODE): each loads like the real library and fails in one way.
//   1  exports no "main" at all
//   2  refuses global setup with code 13 and a message
//   3  works, but never disposes of its global-state handle
//   4  the real plug-in, whose render also takes a handle it never disposes
//   5  the real plug-in, whose render also disposes a handle twice
//   6  the real plug-in, whose render finds the host out of memory (every
//      handle refused), as on a busy machine: once, where
//      DEVHOST_FAKE_STARVE_ONCE names a file it may make (the first render
//      to make it is refused, whatever loads of the library come and go),
//      and every time when it is not set
//   7  the real plug-in, whose global setdown fails once the library has
//      rendered (its global state still disposed of)
// Modes 4 and 5 append each command's number to the file that
// DEVHOST_FAKE_CALL_LOG names, when it is set, so that a test sees which
// calls devhost made after the misuse.
#include "host/host_records.h"

#define FAKE_NO_MAIN 1
#define FAKE_SETUP_FAILS 2
#define FAKE_LEAKS_HANDLE 3
#define FAKE_RENDER_LEAKS 4
#define FAKE_RENDER_DISPOSES_TWICE 5
#define FAKE_FIRST_RENDER_OUT_OF_MEMORY 6
#define FAKE_SETDOWN_FAILS_AFTER_RENDER 7

#if FAKE_MODE == FAKE_RENDER_LEAKS || FAKE_MODE == FAKE_RENDER_DISPOSES_TWICE
#include <cstdio>
#include <cstdlib>

#include "host/plugin_main.h"
#elif FAKE_MODE == FAKE_FIRST_RENDER_OUT_OF_MEMORY
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "host/plugin_main.h"

namespace {

HostHandle RefuseHandle(uint32_t) { return nullptr; }

// Whether this render is the one refused: made first by this call.
bool Starved() {
  const char* path = std::getenv("DEVHOST_FAKE_STARVE_ONCE");
  if (path == nullptr) {
    return true;
  }
  const int made = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (made < 0) {
    return false;
  }
  close(made);
  return true;
}

}  // namespace
#elif FAKE_MODE == FAKE_SETDOWN_FAILS_AFTER_RENDER
#include <atomic>

#include "host/plugin_main.h"

namespace {

// Shared by the sessions of one load of the library.
std::atomic<bool> rendered{false};

}  // namespace
#endif

extern "C" __attribute__((visibility("default"))) HostError FakeMain(
    int32_t command, HostCallRecord* call, PluginReplyRecord* reply,
    ParamList params, LayerImage* output) {
#if FAKE_MODE < FAKE_RENDER_LEAKS
  (void)params;
  (void)output;
#endif
#if FAKE_MODE == FAKE_FIRST_RENDER_OUT_OF_MEMORY
  if (command == kCommandRender && Starved()) {
    // The same call, with a host that has no memory to give.
    UtilityServices utilities = *call->utilities;
    utilities.newHandle = RefuseHandle;
    HostCallRecord starved = *call;
    starved.utilities = &utilities;
    return PluginMain(command, &starved, reply, params, output);
  }
  return PluginMain(command, call, reply, params, output);
#elif FAKE_MODE == FAKE_SETDOWN_FAILS_AFTER_RENDER
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandRender) {
    rendered = true;
  } else if (command == kCommandGlobalSetdown && error == kHostOk && rendered) {
    reply->flags |= kReplyShowMessage;
    call->utilities->copyString(reply->message, "the fake fails its setdown");
    return 17;
  }
  return error;
#elif FAKE_MODE == FAKE_SETUP_FAILS
  if (command == kCommandGlobalSetup) {
    reply->flags |= kReplyShowMessage;
    call->utilities->copyString(reply->message, "the fake refuses to start");
    return 13;
  }
  return kHostOk;
#elif FAKE_MODE == FAKE_LEAKS_HANDLE
  switch (command) {
    case kCommandGlobalSetup:
      reply->globalState = call->utilities->newHandle(4);
      return reply->globalState != nullptr ? kHostOk : kHostOutOfMemory;
    case kCommandAbout:
      call->utilities->copyString(reply->message, "A fake\rthat leaks");
      return kHostOk;
    case kCommandParamsSetup:
      reply->paramCount = 1;
      return kHostOk;
    case kCommandGlobalSetdown:
      reply->globalState = nullptr;  // but the handle is not disposed
      return kHostOk;
    default:
      return kHostOk;
  }
#elif FAKE_MODE == FAKE_RENDER_LEAKS || FAKE_MODE == FAKE_RENDER_DISPOSES_TWICE
  if (const char* path = std::getenv("DEVHOST_FAKE_CALL_LOG")) {
    if (std::FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%d\n", int(command));
      std::fclose(log);
    }
  }
  const HostError error = PluginMain(command, call, reply, params, output);
  if (command == kCommandRender) {
    HostHandle handle = call->utilities->newHandle(16);
#if FAKE_MODE == FAKE_RENDER_DISPOSES_TWICE
    call->utilities->dispose(handle);
    call->utilities->dispose(handle);
#else
    (void)handle;
#endif
  }
  return error;
#else
  (void)command;
  (void)call;
  (void)reply;
  return kHostOk;
#endif
}
