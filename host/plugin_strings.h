// The effect's user-visible strings: the table handed to the host's string
// service at global setup, and the two texts used directly.
#pragma once

#include "host/host_records.h"

// Fourteen entries by StringId, then the all-bits-set end.
extern const StringTable kPluginStrings;

// The identifier the host files the string table under.
constexpr int32_t kPluginStringTableId = 4136;

// The effect's name, given to the host with the string table.
extern const char kPluginName[];

// Shown when global setup fails.
extern const char kInitializationFailedMessage[];

// Written into the reply at global setup, and into the registration resource.
constexpr uint32_t kPluginVersion = 0x00090601;
