// The records and services that the compositing host and this effect
// exchange. The plug-in and devhost both include this header; nothing here
// belongs to either side alone.
//
// Layout. The byte offsets in the comments are those of the host's 32-bit
// records and are asserted at the end of this file on 32-bit builds. On a
// 64-bit build pointers and function pointers widen and the records grow with
// them, but the opaque 32-bit values (the effect handle, the string-table
// object) stay 32-bit. Code uses sizeof(), never the 32-bit sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

extern "C" {

// A host handle: its first pointer-sized value is the address of its memory.
typedef void** HostHandle;

struct LayerImage {
  uint32_t hostWords[3];  // 0: the host's own
  Pixel8* pixels;         // 12: first pixel of row 0
  int32_t rowBytes;       // 16: step from one row to the next, in bytes
  int32_t width;          // 20: pixels per row
  int32_t height;         // 24: rows
  Rect16 content;         // 28: the part of the image that holds the layer
};

// Parameter kinds.
enum : int32_t {
  kParamLayer = 0,
  kParamSlider = 2,
  kParamAngle = 3,
  kParamColor = 5,
  kParamPopup = 7,
};

struct ParamColorValue {
  Pixel8 value;         // 56
  Pixel8 defaultValue;  // 60
};

struct ParamAngleValue {
  Fixed value;         // 56: degrees
  Fixed defaultValue;  // 60
};

struct ParamSliderValue {
  Fixed value;               // 56
  char valueText[32];        // 60
  char descriptionText[32];  // 92
  Fixed acceptedMin;         // 124: accepted range, inclusive
  Fixed acceptedMax;         // 128
  Fixed sliderMin;           // 132: range the slider shows
  Fixed sliderMax;           // 136
  Fixed defaultValue;        // 140
  int16_t precision;         // 144: digits after the point
  uint16_t displayFlags;     // 146
};

struct ParamPopupValue {
  int32_t value;            // 56: choices counted from 1
  int16_t choiceCount;      // 60
  int16_t defaultChoice;    // 62
  const char* choiceNames;  // 64: one string, names separated by '|'
};

struct ParamRecord {
  uint32_t hostWords[3];  // 0: the host's own
  int32_t kind;           // 12: one of the kinds above
  char name[32];          // 16: NUL-terminated
  uint32_t flags;         // 48
  uint32_t hostWord;      // 52
  union {                 // 56: the value area, by kind
    ParamColorValue color;
    ParamAngleValue angle;
    ParamSliderValue slider;
    ParamPopupValue popup;
    LayerImage layer;  // parameter 0 only: the input layer
  } value;
};

// The parameter list handed with frame setup and render: pointers to the
// eight records, index 0 the host's input layer.
typedef ParamRecord** ParamList;

// The effect's fourteen user-visible strings, ended by an entry with all
// bits set.
typedef int32_t StringId;

enum : StringId {
  kStringAbout = 0,
  kStringColor = 1,
  kStringAngle = 2,
  kStringDepth = 3,
  kStringBlur = 4,
  kStringDirection = 5,
  kStringDirectionChoices = 6,
  kStringStyle = 7,
  kStringStyleChoices = 8,
  kStringShowBevel = 9,
  kStringShowBevelChoices = 10,
  kStringClipping = 11,
  kStringClipToAlpha = 12,
  kStringOutOfMemory = 13,
  kStringCount = 14,
};

struct StringTable {
  const char* text[kStringCount];
  uintptr_t end;  // all bits set
};

// What the plug-in keeps between commands, in a 4-byte host handle.
struct GlobalState {
  uint32_t stringTable;  // the host's opaque string-table object
};

// The services. All use the C calling convention.
typedef HostError (*AddParameterFn)(uint32_t effect, int32_t index,
                                    const ParamRecord* param);
typedef HostError (*CreateStringTableFn)(const StringTable* table,
                                         int32_t tableId, const char* name,
                                         int32_t version, uint32_t* object);
typedef const char* (*GetStringFn)(uint32_t object, StringId id);
typedef void (*ReleaseStringTableFn)(uint32_t object);

typedef HostError (*CopyImageFn)(uint32_t effect, const LayerImage* source,
                                 LayerImage* destination,
                                 const Rect16* sourceRect,
                                 const Rect16* destinationRect);
typedef HostError (*FillImageFn)(uint32_t effect, const Pixel8* color,
                                 const Rect16* area, LayerImage* image);
typedef HostHandle (*NewHandleFn)(uint32_t size);
typedef void* (*LockHandleFn)(HostHandle handle);
typedef void (*DisposeHandleFn)(HostHandle handle);
// Each "%ld" of the format takes the next argument, a 32-bit int32_t.
typedef void (*FormatStringFn)(char* destination, const char* format, ...);
typedef void (*CopyStringFn)(char* destination, const char* source);

struct UtilityServices {
  void* reserved0[8];       // 0
  CopyImageFn copyImage;    // 32
  FillImageFn fillImage;    // 36
  void* reserved1[11];      // 40
  NewHandleFn newHandle;    // 84
  LockHandleFn lockHandle;  // 88
  void* reserved2;          // 92
  DisposeHandleFn dispose;  // 96
  void* reserved3[17];      // 100
  FormatStringFn format;    // 168
  CopyStringFn copyString;  // 172
};

struct HostCallRecord {
  uint32_t hostWords0[2];                   // 0
  AddParameterFn addParameter;              // 8
  void* reserved0[6];                       // 12
  CreateStringTableFn createStringTable;    // 36
  GetStringFn getString;                    // 40
  ReleaseStringTableFn releaseStringTable;  // 44
  void* reserved1[10];                      // 48
  UtilityServices* utilities;               // 88
  uint32_t effect;                          // 92: opaque, passed back
  uint32_t hostWords1[20];                  // 96
  int32_t inputOriginX;                     // 176: low 16 bits used
  int32_t inputOriginY;                     // 180
  int32_t downsampleXNumerator;             // 184
  uint32_t downsampleXDenominator;          // 188
  int32_t downsampleYNumerator;             // 192
  uint32_t downsampleYDenominator;          // 196
  uint32_t hostWords2[3];                   // 200
  HostHandle globalState;                   // 212
};

// Reply flag bits.
enum : uint32_t {
  kReplyShowMessage = 0x100,
  kReplyGlobalFlags = 0x00200200,
};

enum { kReplyMessageBytes = 256 };

struct PluginReplyRecord {
  uint32_t pluginVersion;            // 0
  uint32_t hostWords0[8];            // 4
  HostHandle globalState;            // 36
  int32_t paramCount;                // 40
  uint32_t hostWords1[3];            // 44
  int32_t outputWidth;               // 56
  int32_t outputHeight;              // 60
  int16_t outputOriginX;             // 64
  int16_t outputOriginY;             // 66
  uint32_t flags;                    // 68
  char message[kReplyMessageBytes];  // 72: shown to the user
};

// Command codes.
enum : int32_t {
  kCommandAbout = 0,
  kCommandGlobalSetup = 1,
  kCommandGlobalSetdown = 3,
  kCommandParamsSetup = 4,
  kCommandFrameSetup = 10,
  kCommandRender = 11,
};

// The entry point's type: command code, the call record, the reply, the
// parameter list and the output image.
typedef HostError (*PluginEntryFn)(int32_t command, HostCallRecord* call,
                                   PluginReplyRecord* reply, ParamList params,
                                   LayerImage* output);

}  // extern "C"

#if UINTPTR_MAX == 0xFFFFFFFFu
#define HOST_RECORD_AT(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #record "." #field)
HOST_RECORD_AT(LayerImage, pixels, 12);
HOST_RECORD_AT(LayerImage, rowBytes, 16);
HOST_RECORD_AT(LayerImage, width, 20);
HOST_RECORD_AT(LayerImage, height, 24);
HOST_RECORD_AT(LayerImage, content, 28);
static_assert(sizeof(LayerImage) == 36);

HOST_RECORD_AT(ParamRecord, kind, 12);
HOST_RECORD_AT(ParamRecord, name, 16);
HOST_RECORD_AT(ParamRecord, flags, 48);
HOST_RECORD_AT(ParamRecord, hostWord, 52);
HOST_RECORD_AT(ParamRecord, value.color.value, 56);
HOST_RECORD_AT(ParamRecord, value.color.defaultValue, 60);
HOST_RECORD_AT(ParamRecord, value.angle.value, 56);
HOST_RECORD_AT(ParamRecord, value.angle.defaultValue, 60);
HOST_RECORD_AT(ParamRecord, value.slider.value, 56);
HOST_RECORD_AT(ParamRecord, value.slider.valueText, 60);
HOST_RECORD_AT(ParamRecord, value.slider.descriptionText, 92);
HOST_RECORD_AT(ParamRecord, value.slider.acceptedMin, 124);
HOST_RECORD_AT(ParamRecord, value.slider.acceptedMax, 128);
HOST_RECORD_AT(ParamRecord, value.slider.sliderMin, 132);
HOST_RECORD_AT(ParamRecord, value.slider.sliderMax, 136);
HOST_RECORD_AT(ParamRecord, value.slider.defaultValue, 140);
HOST_RECORD_AT(ParamRecord, value.slider.precision, 144);
HOST_RECORD_AT(ParamRecord, value.slider.displayFlags, 146);
HOST_RECORD_AT(ParamRecord, value.popup.value, 56);
HOST_RECORD_AT(ParamRecord, value.popup.choiceCount, 60);
HOST_RECORD_AT(ParamRecord, value.popup.defaultChoice, 62);
HOST_RECORD_AT(ParamRecord, value.popup.choiceNames, 64);
HOST_RECORD_AT(ParamRecord, value.layer, 56);
static_assert(sizeof(ParamRecord) == 148);

HOST_RECORD_AT(UtilityServices, copyImage, 32);
HOST_RECORD_AT(UtilityServices, fillImage, 36);
HOST_RECORD_AT(UtilityServices, newHandle, 84);
HOST_RECORD_AT(UtilityServices, lockHandle, 88);
HOST_RECORD_AT(UtilityServices, dispose, 96);
HOST_RECORD_AT(UtilityServices, format, 168);
HOST_RECORD_AT(UtilityServices, copyString, 172);

HOST_RECORD_AT(HostCallRecord, addParameter, 8);
HOST_RECORD_AT(HostCallRecord, createStringTable, 36);
HOST_RECORD_AT(HostCallRecord, getString, 40);
HOST_RECORD_AT(HostCallRecord, releaseStringTable, 44);
HOST_RECORD_AT(HostCallRecord, utilities, 88);
HOST_RECORD_AT(HostCallRecord, effect, 92);
HOST_RECORD_AT(HostCallRecord, inputOriginX, 176);
HOST_RECORD_AT(HostCallRecord, inputOriginY, 180);
HOST_RECORD_AT(HostCallRecord, downsampleXNumerator, 184);
HOST_RECORD_AT(HostCallRecord, downsampleXDenominator, 188);
HOST_RECORD_AT(HostCallRecord, downsampleYNumerator, 192);
HOST_RECORD_AT(HostCallRecord, downsampleYDenominator, 196);
HOST_RECORD_AT(HostCallRecord, globalState, 212);

HOST_RECORD_AT(PluginReplyRecord, pluginVersion, 0);
HOST_RECORD_AT(PluginReplyRecord, globalState, 36);
HOST_RECORD_AT(PluginReplyRecord, paramCount, 40);
HOST_RECORD_AT(PluginReplyRecord, outputWidth, 56);
HOST_RECORD_AT(PluginReplyRecord, outputHeight, 60);
HOST_RECORD_AT(PluginReplyRecord, outputOriginX, 64);
HOST_RECORD_AT(PluginReplyRecord, outputOriginY, 66);
HOST_RECORD_AT(PluginReplyRecord, flags, 68);
HOST_RECORD_AT(PluginReplyRecord, message, 72);

static_assert(sizeof(GlobalState) == 4);
static_assert(sizeof(StringTable) == 15 * 4);
#undef HOST_RECORD_AT
#endif

static_assert(sizeof(GlobalState) == 4, "the global state is a 4-byte handle");
