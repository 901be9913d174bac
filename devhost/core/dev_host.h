// devhost's core: our own implementation of the host's services and of its
// call sequence, used by the tests (with PluginMain linked in) and by the
// devhost tool (with "main" from the loaded library).
//
// The services are plain C function pointers with no context of their own,
// so their bookkeeping is process-wide, each family of services behind a
// mutex of its own (handles, string tables, parameters, images): several
// threads may render at once. Faults set by a test apply to the whole
// process; tests that set them run on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_records.h"

namespace devhost {

// What devhost's services return when they refuse a call made wrongly (a
// rectangle outside its image, an unknown effect handle, ...); such a call is
// also reported as misuse.
constexpr HostError kServiceError = -50;

// ---------------------------------------------------------------------------
// Services and their records.

// A filled UtilityServices table and a HostCallRecord wired to devhost's
// services, with the given effect handle, full resolution and origin 0.
UtilityServices MakeUtilityServices();
void InitCallRecord(HostCallRecord* call, UtilityServices* utilities,
                    uint32_t effect);

// Registers a fresh effect handle; add-parameter calls made with it are kept
// in order, and fill and copy accept it. Unknown effect handles are reported
// as misuse.
uint32_t NewEffect();
void ReleaseEffect(uint32_t effect);
// Copies of the records added with this effect handle, in order.
std::vector<ParamRecord> AddedParams(uint32_t effect);

// ---------------------------------------------------------------------------
// Accounting and faults (process-wide).

// Handles currently alive (made and not yet disposed).
int64_t AliveHandleCount();
// String-table objects currently alive.
int64_t AliveStringTableCount();
// What the books hold: live handles, disposed ones still remembered, freed
// blocks waiting in the pool, and released string-table ids still
// remembered. Bounded however long a session runs, and however many
// sessions a process runs.
struct HandleBooks {
  int64_t live = 0;
  int64_t remembered = 0;
  int64_t pooledBlocks = 0;
  int64_t pooledBytes = 0;
  int64_t releasedStringTables = 0;
};
HandleBooks HandleBooksNow();

// New handle memory is filled with a non-zero pattern (on by default), so a
// plug-in that forgets to zero a buffer shows it; a benchmark may turn it
// off. Disposed memory is kept in a small pool for requests of the same
// size; ReleasePooledMemory gives it back.
void FillFreshHandleMemory(bool fill);
void ReleasePooledMemory();

// Faults stay set until ResetFaults, except the nth-request ones, which fire
// once.

// Refuse (return null) the nth new-handle request from now on, counted from
// 1; 0 turns it off.
void RefuseNthHandleRequest(int n);
// Refuse every new-handle request of more than this many bytes; 0 turns it
// off.
void RefuseHandleRequestsOver(uint32_t bytes);
// Make create-string-table return `code` (non-zero), writing `object` into
// the place for the object first (0 writes nothing). A non-zero object so
// written counts as alive until it is released.
void FailCreateStringTable(HostError code, uint32_t object);
// Make the nth add-parameter call from now on (counted from 1) return `code`.
void FailNthAddParameter(int n, HostError code);
void FailFillImage(HostError code);
void FailCopyImage(HostError code);
// Clears every fault above (not the accounting).
void ResetFaults();

// Calls made to the services that can be failed above, since the last
// ResetServiceCalls: what a sweep refuses one by one.
struct ServiceCalls {
  int newHandle = 0;
  int createStringTable = 0;
  int addParameter = 0;
  int fillImage = 0;
  int copyImage = 0;
};
ServiceCalls CountedServiceCalls();
void ResetServiceCalls();

// Misuse devhost caught: a double dispose, the dispose or lock of an unknown
// handle, the release of an unknown or released string table, a get-string
// of an unknown object or id, an unknown effect handle, ... One line each.
// Taking them clears the list.
std::vector<std::string> TakeMisuseReports();

// ---------------------------------------------------------------------------
// Images.

// An image devhost owns: pixels zeroed on allocation, rowBytes = 4 * width.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Pixel8> pixels;
  Rect16 content{};  // the whole image unless set otherwise

  static Image Blank(int32_t width, int32_t height);
  Pixel8& at(int32_t x, int32_t y) { return pixels[size_t(y) * width + x]; }
  const Pixel8& at(int32_t x, int32_t y) const {
    return pixels[size_t(y) * width + x];
  }
  // A LayerImage that views this image (valid while it lives, unmoved).
  LayerImage View();
};

// ---------------------------------------------------------------------------
// The host's call sequence.

// The parameter values of one render, by the plug-in's parameter order.
// The initial values are the plug-in's declared defaults, for the tests
// that render without asking it (a test holds them to what it declares);
// devhost's tool takes them from the declared records.
struct ParamValues {
  Pixel8 color{255, 255, 255, 255};
  Fixed angle = 0x780000;
  Fixed depth = 0x50000;
  Fixed blur = 0x50000;
  int32_t direction = 2;  // 1 Up, 2 Down
  int32_t style = 1;      // 1 Emboss, 2 Pillow Emboss
  int32_t showBevel = 2;  // 1 Highlight, 2 Shadow
};

// devhost's one list of the parameters after the input layer, in the
// plug-in's order: the kind each must be declared as, and where ParamValues
// keeps its value (one of the three members, by kind). Everything else
// about a parameter (its name, default, range, choices) is read from the
// record the plug-in declared.
struct ParamSlot {
  int32_t kind;
  Pixel8 ParamValues::*color;    // a colour
  Fixed ParamValues::*number;    // an angle or a slider
  int32_t ParamValues::*choice;  // a popup
};
constexpr size_t kParamSlotCount = 7;
extern const ParamSlot kParamSlots[kParamSlotCount];

// Sets the value of slot `index` (0 to 6) to the default `record` declares.
void TakeParamDefault(const ParamRecord& record, size_t index,
                      ParamValues* values);
// Puts the value of slot `index` into the record, where its kind keeps it.
void PutParamValue(const ParamValues& values, size_t index,
                   ParamRecord* record);

// The values the plug-in declared as defaults at parameter setup.
ParamValues DefaultValuesOf(const std::vector<ParamRecord>& declared);

struct Ratio {
  int32_t numerator = 1;
  uint32_t denominator = 1;
};

struct RenderRequest {
  Image input;  // the layer; its content rectangle is the copied area
  ParamValues values;
  Ratio downsampleX;
  Ratio downsampleY;
  // After frame setup, a test may override what the host sends, to reach
  // cases a host that ignores frame setup would send.
  std::optional<int32_t> outputWidth;
  std::optional<int32_t> outputHeight;
  std::optional<int32_t> inputOriginX;
  std::optional<int32_t> inputOriginY;
  std::optional<Rect16> content;
};

struct RenderResult {
  HostError error = 0;         // first non-zero result of the sequence, or 0
  int32_t failedCommand = -1;  // the command that returned it, -1 if none
  Image output;                // allocated at the size frame setup asked for
  PluginReplyRecord reply{};   // the reply after the render command
  // What frame setup asked for.
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  int16_t frameOriginX = 0;
  int16_t frameOriginY = 0;
  std::string message;  // reply message of a failing command (flag 0x100)
  // Frame setup asked for an output devhost does not allocate (error
  // kServiceError, failedCommand frame setup, message says the size).
  bool outputRefused = false;
  // The output was within devhost's limits, but there was no memory for it
  // (error kServiceError, failedCommand frame setup, no render).
  bool outputUnallocated = false;
};

// What frame setup asks for a layer of a given size.
struct FramePlan {
  HostError error = 0;
  PluginReplyRecord reply{};
  int32_t width = 0;
  int32_t height = 0;
  bool allowed = false;  // frame setup succeeded and devhost renders the size
};

// One host session with a plug-in entry point: global setup, parameter
// setup, any number of frames (frame setup + render), global setdown. The
// same global-state handle is passed in both records of every call, and
// each command gets a fresh reply (zeroed but for that handle). Commands out
// of order (about before global setup, a render before parameter setup, a
// second global setup) return kServiceError without calling the plug-in.
// Besides the services' own checks, the session reports as misuse: a failed
// global setup that leaves anything alive, what global setdown leaves alive
// (and a reply handle it does not clear), a render that leaves handles
// alive, a parameter count that does not match, and a command that writes
// into the call record, the parameter list or the input layer.
class Session {
 public:
  explicit Session(PluginEntryFn entry);
  ~Session();  // runs global setdown if setup succeeded and setdown did not
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  HostError GlobalSetup();  // on failure: Message() holds the text
  HostError ParamsSetup();
  HostError About(std::string* text);  // the formatted about text
  HostError GlobalSetdown();
  // An output size that is not positive, over 30000 on a side or over 2^26
  // pixels ends the frame with kServiceError (failedCommand frame setup).
  // The layer is viewed, not copied: it must stay unchanged meanwhile.
  RenderResult Render(const RenderRequest& request);
  // Frame setup alone for a layer of this size, before it is read: the
  // output a render of it would get.
  FramePlan PlanFrame(int32_t layerWidth, int32_t layerHeight,
                      const ParamValues& values, Ratio downsampleX,
                      Ratio downsampleY);

  // The records parameter setup added, in order. A popup's choice names
  // point into the string table, so they are valid until global setdown.
  const std::vector<ParamRecord>& DeclaredParams() const;
  const PluginReplyRecord& Reply() const;
  std::string Message() const;  // the reply's message
  // The call record; Render sets its downsample ratios and input origin.
  HostCallRecord& Call();
  // The flags every command's fresh reply starts with (0 unless set), so
  // that a test sees which bits a command adds and that it clears none.
  void SetStartingReplyFlags(uint32_t flags);
  // Handles and string-table objects made during this session's commands
  // and still alive (safe while other sessions run on other threads).
  int64_t AliveHandles() const;
  int64_t AliveStringTables() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole sequence for one render: setup, parameters, frame setup, render,
// setdown.
RenderResult RunRender(PluginEntryFn entry, const RenderRequest& request);

}  // namespace devhost
