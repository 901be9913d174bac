// String tables (create, get, release, with the books that catch a use
// after the release) and the string services that write into the plug-in's
// buffers (format and copy), which never write past the reply's message.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "devhost/core/bookkeeping.h"
#include "devhost/core/service_books.h"
#include "devhost/core/services.h"

namespace devhost {
namespace {

using internal::CountAlive;
using internal::CountCall;
using internal::CurrentSession;
using internal::kLongestText;
using internal::ReportMisuse;
using internal::Text;

// A string table with no end within this many entries is refused.
constexpr size_t kLongestStringTable = 4096;

// Released string-table ids remembered, so that a second release or a
// get-string after the release is told apart from an id never handed out.
// Older ones are forgotten, as disposed handles are, so that a process that
// runs session after session keeps bounded books.
constexpr size_t kRememberedReleases = 1024;

constexpr char kNoText[] = "";

struct StringTableEntry {
  std::vector<std::string> texts;  // by StringId; get string points in here
  uint64_t session = 0;
};

struct StringTableBooks {
  std::mutex mutex;
  std::unordered_map<uint32_t, StringTableEntry> stringTables;
  // The last kRememberedReleases released ids, oldest first, and the same
  // ids as a set.
  std::deque<uint32_t> releaseOrder;
  std::unordered_set<uint32_t> releasedStringTables;
  uint32_t nextStringTable = 1;

  // Faults.
  HostError createStringTableError = 0;
  uint32_t createStringTableObject = 0;
};

// Never destroyed: a service may still be called while statics go away.
StringTableBooks& TheBooks() {
  static StringTableBooks* books = new StringTableBooks;
  return *books;
}

// Writes at most kLongestText characters and the NUL.
void WriteBounded(char* destination, const std::string& text,
                  const char* service) {
  size_t length = text.size();
  if (length > kLongestText) {
    ReportMisuse(
        Text("%s: %lu characters do not fit the 256-byte message, cut to "
             "%lu",
             service, static_cast<unsigned long>(length),
             static_cast<unsigned long>(kLongestText)));
    length = kLongestText;
  }
  std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

// Registers a string-table object under a new or a chosen id.
void AddStringTableLocked(StringTableBooks& books, uint32_t object,
                          std::vector<std::string> texts) {
  StringTableEntry entry;
  entry.texts = std::move(texts);
  entry.session = CurrentSession();
  books.stringTables[object] = std::move(entry);
  if (books.releasedStringTables.erase(object) != 0) {
    const auto remembered =
        std::find(books.releaseOrder.begin(), books.releaseOrder.end(), object);
    if (remembered != books.releaseOrder.end()) {
      books.releaseOrder.erase(remembered);
    }
  }
  CountAlive(CurrentSession(), &internal::SessionCounts::stringTables, 1);
}

// Remembers a released id, forgetting the oldest once the record is full.
void RememberReleaseLocked(StringTableBooks& books, uint32_t object) {
  if (books.releaseOrder.size() == kRememberedReleases) {
    books.releasedStringTables.erase(books.releaseOrder.front());
    books.releaseOrder.pop_front();
  }
  try {
    books.releasedStringTables.insert(object);
    books.releaseOrder.push_back(object);
  } catch (const std::bad_alloc&) {
    // Forgotten at once: a later use of the id is reported as unknown.
    books.releasedStringTables.erase(object);
  }
}

// Ids come from a counter, so that one is not handed out again before the
// counter comes round (after 2^32 - 1 tables), and never over a live or a
// remembered one, nor over a chosen one.
uint32_t FreshStringTableIdLocked(StringTableBooks& books) {
  for (;;) {
    const uint32_t id = books.nextStringTable++;
    if (books.nextStringTable == 0) {
      books.nextStringTable = 1;
    }
    if (books.stringTables.count(id) == 0 &&
        books.releasedStringTables.count(id) == 0) {
      return id;
    }
  }
}

// Reports an object that is not alive, telling a released one apart.
void ReportDeadStringTableLocked(StringTableBooks& books, uint32_t object,
                                 const char* service) {
  if (books.releasedStringTables.count(object) != 0) {
    ReportMisuse(
        Text("%s: string table %u was already released", service, object));
  } else {
    ReportMisuse(Text("%s: unknown string table %u", service, object));
  }
}

}  // namespace

namespace internal {
HostError CreateStringTable(const StringTable* table, int32_t, const char* name,
                            int32_t, uint32_t* object) {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  CountCall(&ServiceCalls::createStringTable);
  try {
    if (object == nullptr) {
      ReportMisuse("create string table: no place for the object");
      return kServiceError;
    }
    if (books.createStringTableError != 0) {
      const uint32_t chosen = books.createStringTableObject;
      if (chosen != 0) {
        if (books.stringTables.count(chosen) != 0) {
          ReportMisuse(
              Text("create string table: the failing object "
                   "%u is already alive",
                   chosen));
        } else {
          AddStringTableLocked(books, chosen, {});
        }
        *object = chosen;
      }
      return books.createStringTableError;
    }
    if (table == nullptr || name == nullptr) {
      ReportMisuse("create string table: no table or no name");
      return kServiceError;
    }
    // The table is pointers up to an entry with all bits set; read each
    // entry as a whole word, since the end marker is no pointer.
    const unsigned char* entries =
        reinterpret_cast<const unsigned char*>(table);
    std::vector<std::string> texts;
    for (size_t index = 0;; ++index) {
      if (index == kLongestStringTable) {
        ReportMisuse(
            Text("create string table: no end marker within "
                 "%lu entries",
                 static_cast<unsigned long>(kLongestStringTable)));
        return kServiceError;
      }
      uintptr_t word = 0;
      std::memcpy(&word, entries + index * sizeof(word), sizeof(word));
      if (word == ~uintptr_t{0}) {
        break;
      }
      if (word == 0) {
        ReportMisuse(Text("create string table: entry %lu is null",
                          static_cast<unsigned long>(index)));
        texts.emplace_back();
        continue;
      }
      texts.emplace_back(reinterpret_cast<const char*>(word));
    }
    const uint32_t id = FreshStringTableIdLocked(books);
    AddStringTableLocked(books, id, std::move(texts));
    *object = id;
    return kHostOk;
  } catch (const std::bad_alloc&) {
    return kHostOutOfMemory;
  }
}

const char* GetString(uint32_t object, StringId id) {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.stringTables.find(object);
  if (found == books.stringTables.end()) {
    ReportDeadStringTableLocked(books, object, "get string");
    return kNoText;
  }
  const std::vector<std::string>& texts = found->second.texts;
  if (id < 0 || static_cast<size_t>(id) >= texts.size()) {
    ReportMisuse(
        Text("get string: string table %u has no string %d", object, id));
    return kNoText;
  }
  return texts[static_cast<size_t>(id)].c_str();
}

void ReleaseStringTable(uint32_t object) {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  auto found = books.stringTables.find(object);
  if (found == books.stringTables.end()) {
    ReportDeadStringTableLocked(books, object, "release string table");
    return;
  }
  CountAlive(found->second.session, &internal::SessionCounts::stringTables, -1);
  books.stringTables.erase(found);
  RememberReleaseLocked(books, object);
}

// Each "%ld" takes the next argument as a 32-bit int (a plug-in built for
// the host passes 32-bit values, while long is 64 bits here); "%%" is one
// '%'; anything else stands as it is.
void FormatString(char* destination, const char* format, ...) {
  if (destination == nullptr) {
    ReportMisuse("format string: no destination");
    return;
  }
  if (format == nullptr) {
    ReportMisuse("format string: no format");
    destination[0] = '\0';
    return;
  }
  std::string text;
  va_list args;
  va_start(args, format);
  for (const char* at = format; *at != '\0';) {
    if (at[0] == '%' && at[1] == 'l' && at[2] == 'd') {
      text += std::to_string(va_arg(args, int));
      at += 3;
    } else if (at[0] == '%' && at[1] == '%') {
      text += '%';
      at += 2;
    } else {
      text += *at++;
    }
  }
  va_end(args);
  WriteBounded(destination, text, "format string");
}

void CopyString(char* destination, const char* source) {
  if (destination == nullptr) {
    ReportMisuse("copy string: no destination");
    return;
  }
  if (source == nullptr) {
    ReportMisuse("copy string: no source");
    destination[0] = '\0';
    return;
  }
  // Never read further than one past what may be written.
  WriteBounded(destination,
               std::string(source, strnlen(source, kLongestText + 1)),
               "copy string");
}

int64_t RememberedReleaseCount() {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return static_cast<int64_t>(books.releasedStringTables.size());
}

void ResetStringTableFaults() {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.createStringTableError = 0;
  books.createStringTableObject = 0;
}

}  // namespace internal

int64_t AliveStringTableCount() {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  return static_cast<int64_t>(books.stringTables.size());
}

void FailCreateStringTable(HostError code, uint32_t object) {
  StringTableBooks& books = TheBooks();
  std::lock_guard<std::mutex> lock(books.mutex);
  books.createStringTableError = code;
  books.createStringTableObject = object;
}

}  // namespace devhost
