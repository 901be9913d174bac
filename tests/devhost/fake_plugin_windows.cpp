// Stand-in Windows libraries for devhost's loader, one per way a library can
// be refused (FAKE_MODE, shared with fake_plugin_windows.rc). Each says when
// its code runs, through the environment of the process that loads it, so a
// test sees whether a refused library was ever run.
#include <windows.h>

#include "host/host_records.h"
#include "tests/devhost/fake_plugin_windows_modes.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetEnvironmentVariableA(kFakeAttachedVariable, "1");
#if FAKE_MODE == FAKE_INIT_FAILS
    return FALSE;
#endif
  }
  return TRUE;
}

// The entry point that the registration names; there is no "main". Its
// answer tells the test that the loader found this function.
extern "C" __declspec(dllexport) HostError
    FakeEntry(int32_t command, HostCallRecord*, PluginReplyRecord*, ParamList,
              LayerImage*) {
  return command + kFakeEntryAnswer;
}
