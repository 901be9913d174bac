// The services devhost hands a plug-in, one family a file (handles, string
// tables, parameters, images); service_records.cpp puts them into the
// host's records. For devhost's core only.
#pragma once

#include <cstdint>

#include "host/host_records.h"

namespace devhost::internal {

HostHandle NewHandle(uint32_t size);
void* LockHandle(HostHandle handle);
void DisposeHandle(HostHandle handle);

HostError CreateStringTable(const StringTable* table, int32_t, const char* name,
                            int32_t, uint32_t* object);
const char* GetString(uint32_t object, StringId id);
void ReleaseStringTable(uint32_t object);
void FormatString(char* destination, const char* format, ...);
void CopyString(char* destination, const char* source);

HostError AddParameter(uint32_t effect, int32_t index,
                       const ParamRecord* param);

HostError FillImage(uint32_t effect, const Pixel8* color, const Rect16* area,
                    LayerImage* image);
HostError CopyImage(uint32_t effect, const LayerImage* source,
                    LayerImage* destination, const Rect16* sourceRect,
                    const Rect16* destinationRect);

}  // namespace devhost::internal
