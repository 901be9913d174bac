// The effects' parameters: the effect handles devhost registers, and the
// records a plug-in adds through them at parameter setup, kept in order.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "devhost/core/bookkeeping.h"
#include "devhost/core/service_books.h"
#include "devhost/core/services.h"

namespace devhost {
namespace {

using internal::CountCall;
using internal::ReportMisuse;
using internal::Text;

// The mutex guards every field. It stays held while CountCall and ReportMisuse take the shared
// books' mutex, so the order is always this one first, then the shared one.
struct ParameterBooks {
  std::mutex mutex;
  std::unordered_map<uint32_t, std::vector<ParamRecord>> effects;
  // Starts at 1, so 0 is no effect's handle unless the counter wraps.
  uint32_t nextEffect = 1;

  // Faults.
  int failNthAddParameter = 0;
  int addParameterCallsSeen = 0;
  HostError addParameterError = 0;
};

// Never destroyed: a service may still be called while statics go away.
ParameterBooks& TheBooks() {
  static ParameterBooks* books = new ParameterBooks;
  return *books;
}

bool IsDeclarableKind(int32_t kind) {
  return kind == kParamSlider || kind == kParamAngle || kind == kParamColor ||
         kind == kParamPopup;
}

}  // namespace

namespace internal {

HostError AddParameter(uint32_t effect, int32_t index,
                       const ParamRecord* param) {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.effects.find(effect);
  if (found == books.effects.end()) {
    ReportMisuse(Text("add parameter: unknown effect %u", effect));
    return kServiceError;
  }
  if (param == nullptr) {
    ReportMisuse("add parameter: no record");
    return kServiceError;
  }
  // Counted only after the handle and record checks, so a call refused there uses up no place:
  // with n = 2, an unknown effect between two valid calls still leaves the second valid one to
  // fail.
  ++books.addParameterCallsSeen;
  CountCall(&ServiceCalls::addParameter);
  // The fault fires once and disarms itself; the failed call stores no record.
  if (books.failNthAddParameter != 0 &&
      books.addParameterCallsSeen == books.failNthAddParameter) {
    books.failNthAddParameter = 0;
    return books.addParameterError;
  }
  // The 1-based place this record would take: 3 when two are stored.
  const unsigned long number =
      static_cast<unsigned long>(found->second.size() + 1);
  // This check and the two after it only report; the record is still appended, so a test sees what
  // the plug-in sent.
  if (index != -1) {
    ReportMisuse(
        Text("add parameter %lu: index %d, not -1 (append)", number, index));
  }
  if (std::memchr(param->name, '\0', sizeof(param->name)) == nullptr) {
    ReportMisuse(Text("add parameter %lu: name without its NUL", number));
  }
  if (!IsDeclarableKind(param->kind)) {
    ReportMisuse(Text("add parameter %lu: kind %d cannot be declared", number,
                      param->kind));
  }
  // An exception must not cross into the plug-in; a failed push_back leaves the earlier records as
  // they were.
  try {
    found->second.push_back(*param);
  } catch (const std::bad_alloc&) {
    return kHostOutOfMemory;
  }
  return kHostOk;
}

// FillImage and CopyImage call this with the image books' mutex held, so code holding this file's
// mutex must not call into the image services, or two threads could deadlock.
bool KnownEffect(uint32_t effect, const char* service) {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  if (books.effects.count(effect) == 0) {
    ReportMisuse(Text("%s: unknown effect %u", service, effect));
    return false;
  }
  return true;
}

// The handle stays registered and numbering restarts at 1; an unknown handle is ignored without a
// report.
void ClearAddedParams(uint32_t effect) {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.effects.find(effect);
  if (found != books.effects.end()) {
    found->second.clear();
  }
}

void ResetParameterFaults() {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.failNthAddParameter = 0;
  books.addParameterCallsSeen = 0;
  books.addParameterError = 0;
}

}  // namespace internal

uint32_t NewEffect() {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  const uint32_t effect = books.nextEffect++;
  // operator[] inserts an empty list, which is what makes the handle known.
  books.effects[effect];
  return effect;
}

void ReleaseEffect(uint32_t effect) {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  if (books.effects.erase(effect) == 0) {
    ReportMisuse(Text("release effect: unknown effect %u", effect));
  }
}

// The copy is made under the lock, so later additions do not change it.
std::vector<ParamRecord> AddedParams(uint32_t effect) {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.effects.find(effect);
  if (found == books.effects.end()) {
    ReportMisuse(Text("added params: unknown effect %u", effect));
    return {};
  }
  return found->second;
}

// Counting restarts here: n = 1 fails the next valid call, and n = 0 disarms the fault.
void FailNthAddParameter(int n, HostError code) {
  ParameterBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.failNthAddParameter = n;
  books.addParameterCallsSeen = 0;
  books.addParameterError = code;
}

}  // namespace devhost
