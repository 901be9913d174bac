// devhost's services, called directly as a plug-in would call them: what
// each gives, the faults a test can set, and the misuse each one catches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "devhost/core/dev_host.h"
#include "host/plugin_strings.h"
#include "tests/devhost/clean_accounts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives each test its own utility table, call record and effect. Faults and misuse reports are not
// held here: they are set and read through devhost's free functions, so a test that provokes
// reports also has to take them.
class ServicesTest : public CleanAccountsTest {
 protected:
  // The base class goes first, and the effect has to exist before InitCallRecord, which receives
  // its id together with the address of utilities_. Both tables are members so that they outlive
  // the test body that calls through them.
  void SetUp() override {
    CleanAccountsTest::SetUp();
    utilities_ = devhost::MakeUtilityServices();
    effect_ = devhost::NewEffect();
    devhost::InitCallRecord(&call_, &utilities_, effect_);
  }
  // Undoes SetUp in reverse: the effect is released while the base fixture is still set up.
  void TearDown() override {
    devhost::ReleaseEffect(effect_);
    CleanAccountsTest::TearDown();
  }

  UtilityServices utilities_{};
  HostCallRecord call_{};
  // Zero until SetUp fills it. Tests that need an id the host does not know add 1000 to it.
  uint32_t effect_ = 0;
};

// --- Handles
// ------------------------------------------------------------------

TEST_F(ServicesTest, HandleHoldsTheAddressOfItsUnzeroedMemory) {
  // The count is compared with this starting value and not with zero, so the test does not depend
  // on what else is alive in the process.
  const int64_t before = devhost::AliveHandleCount();
  HostHandle handle = utilities_.newHandle(64);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(devhost::AliveHandleCount(), before + 1);
  void* memory = utilities_.lockHandle(handle);
  ASSERT_NE(memory, nullptr);
  // A handle points to a slot that holds the memory's address, so reading the slot directly and
  // locking the handle must lead to the same block.
  EXPECT_EQ(memory, *handle);
  // Zeroing is the plug-in's job: the host gives no zeros to rely on.
  const unsigned char* bytes = static_cast<unsigned char*>(memory);
  for (int i = 0; i < 64; ++i) {
    EXPECT_NE(bytes[i], 0) << "byte " << i;
  }
  std::memset(memory, 0, 64);  // all 64 bytes are the plug-in's to write
  utilities_.dispose(handle);
  EXPECT_EQ(devhost::AliveHandleCount(), before);
}

// Asks for zero bytes on purpose: even then a handle must not be null, and two of them must differ
// both in slot and in memory address. An allocator that answers empty requests with null or with
// one shared block would fail here.
TEST_F(ServicesTest, EveryHandleHasItsOwnMemory) {
  HostHandle first = utilities_.newHandle(0);
  HostHandle second = utilities_.newHandle(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(*first, *second);
  utilities_.dispose(first);
  utilities_.dispose(second);
}

TEST_F(ServicesTest, RefusesOnlyTheNthRequest) {
  for (int n : {1, 2, 4}) {
    // Arming starts a new count, so n is relative to this call and not to the requests of earlier
    // rounds. With n = 2, request 1 succeeds, 2 gives null, and 3 to 5 succeed again: the fault
    // fires once.
    devhost::RefuseNthHandleRequest(n);
    std::vector<HostHandle> handles;
    for (int request = 1; request <= 5; ++request) {
      HostHandle handle = utilities_.newHandle(8);
      EXPECT_EQ(handle == nullptr, request == n)
          << "n " << n << " request " << request;
      handles.push_back(handle);
    }
    for (HostHandle handle : handles) {
      // The refused request left a null in the list. It has to be skipped, because disposing null
      // is itself reported as misuse.
      if (handle != nullptr) {
        utilities_.dispose(handle);
      }
    }
  }
}

TEST_F(ServicesTest, RefusesRequestsOverTheSize) {
  devhost::RefuseHandleRequestsOver(100);
  // The limit is inclusive: with 100 set, a request for 100 bytes passes and one for 101 is the
  // first to be refused.
  HostHandle atLimit = utilities_.newHandle(100);
  EXPECT_NE(atLimit, nullptr);
  EXPECT_EQ(utilities_.newHandle(101), nullptr);
  // Zero lifts the limit instead of refusing everything, which the 101-byte request that failed a
  // moment ago now shows.
  devhost::RefuseHandleRequestsOver(0);
  HostHandle over = utilities_.newHandle(101);
  EXPECT_NE(over, nullptr);
  utilities_.dispose(atLimit);
  utilities_.dispose(over);
}

TEST_F(ServicesTest, AbsurdRequestIsRefusedWithoutAnException) {
  const int64_t before = devhost::AliveHandleCount();
  // This is one byte short of 4 GiB. The refusal has to come back as null, as a plug-in expects,
  // and must leave no half-made handle in the alive count.
  EXPECT_EQ(utilities_.newHandle(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(devhost::AliveHandleCount(), before);
}

TEST_F(ServicesTest, SecondDisposeIsReportedAndChangesNothing) {
  HostHandle handle = utilities_.newHandle(16);
  ASSERT_NE(handle, nullptr);
  utilities_.dispose(handle);
  // Counted after the first dispose, so that the comparison below shows the second one does not
  // lower the count again.
  const int64_t alive = devhost::AliveHandleCount();
  EXPECT_EQ(*handle, nullptr);  // the slot stays readable, cleared
  utilities_.dispose(handle);
  EXPECT_EQ(utilities_.lockHandle(handle), nullptr);
  EXPECT_EQ(devhost::AliveHandleCount(), alive);
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("dispose handle: handle"),
                          HasSubstr("lock handle: handle")));
}

// Memory given back is handed out again for a request of its size, filled
// with the fresh pattern once more, not with what the last owner left.
TEST_F(ServicesTest, ReusedMemoryComesBackUnzeroedAgain) {
  HostHandle first = utilities_.newHandle(256);
  ASSERT_NE(first, nullptr);
  void* memory = utilities_.lockHandle(first);
  // Zero is the one value the fresh pattern must not contain, so a byte left over from this owner
  // would show up in the count of zeros below.
  std::memset(memory, 0, 256);
  utilities_.dispose(first);
  HostHandle second = utilities_.newHandle(256);
  ASSERT_NE(second, nullptr);
  const unsigned char* bytes =
      static_cast<unsigned char*>(utilities_.lockHandle(second));
  EXPECT_EQ(bytes, memory);  // from the pool
  EXPECT_EQ(std::count(bytes, bytes + 256, 0), 0);
  utilities_.dispose(second);
}

// The books forget old disposals, so that they stay bounded over a long
// session; a second dispose is reported whether it is remembered ("already
// disposed") or long forgotten ("unknown"), and never reaches a newer
// handle that took the forgotten slot.
TEST_F(ServicesTest, DoubleDisposeLongAfterIsStillReported) {
  HostHandle old = utilities_.newHandle(8);
  ASSERT_NE(old, nullptr);
  utilities_.dispose(old);
  // Taken after the old handle was disposed, so the growth measured below comes from the loop
  // alone.
  const devhost::HandleBooks before = devhost::HandleBooksNow();
  // Well over the growth of 1024 allowed below: books that kept each disposal would grow by 5000
  // and fail both checks.
  for (int i = 0; i < 5000; ++i) {
    HostHandle handle = utilities_.newHandle(8);
    ASSERT_NE(handle, nullptr);
    utilities_.dispose(handle);
  }
  const devhost::HandleBooks after = devhost::HandleBooksNow();
  EXPECT_LE(after.remembered, before.remembered + 1024);
  EXPECT_LT(after.remembered, 5000);
  HostHandle newer = utilities_.newHandle(8);
  ASSERT_NE(newer, nullptr);
  utilities_.dispose(old);
  // Whether the newer handle got the old one's slot is up to the host, so both outcomes are
  // accepted. When the addresses differ, the stale dispose must be reported and must leave the
  // newer handle alive; its own dispose then adds no report, as the last check confirms.
  if (newer != old) {
    EXPECT_THAT(devhost::TakeMisuseReports(),
                ElementsAre(HasSubstr("dispose handle:")));
    utilities_.dispose(newer);
  } else {
    // The slot came round again: the newer handle is alive and its own.
    devhost::TakeMisuseReports();
  }
  EXPECT_TRUE(devhost::TakeMisuseReports().empty());
}

TEST_F(ServicesTest, UnknownHandlesAreReported) {
  void* memory = nullptr;
  // A valid address of the right type that the host never handed out. It can only be told from a
  // real handle by looking it up, since reading through it works and gives null.
  HostHandle stranger = &memory;
  utilities_.dispose(stranger);
  utilities_.dispose(nullptr);
  EXPECT_EQ(utilities_.lockHandle(stranger), nullptr);
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("dispose handle: unknown handle"),
                          HasSubstr("dispose handle: unknown handle"),
                          HasSubstr("lock handle: unknown handle")));
}

// --- String tables
// ------------------------------------------------------------

struct ThreeStrings {
  // Laid out as pointers followed directly by the marker, because the tests pass this struct to
  // the host as a StringTable. The order of the two members must stay as it is.
  const char* text[3];
  // All bits set marks the end. With three strings here and fourteen in the plug-in's own table,
  // the marker is what tells the host where to stop.
  uintptr_t end;
};

TEST_F(ServicesTest, StringTableIsReadUpToItsEndAndCopied) {
  char first[] = "alpha";
  // The first string lives in a writable array so that it can be changed after the call, and the
  // last is empty to show that an empty string is an entry and does not end the table.
  const ThreeStrings table = {{first, "beta", ""}, ~uintptr_t{0}};
  const int64_t before = devhost::AliveStringTableCount();
  uint32_t object = 0;
  ASSERT_EQ(
      call_.createStringTable(reinterpret_cast<const StringTable*>(&table),
                              4136, "name", 1, &object),
      kHostOk);
  EXPECT_NE(object, 0u);
  EXPECT_EQ(devhost::AliveStringTableCount(), before + 1);
  first[0] = 'A';  // the host holds its own copy
  EXPECT_STREQ(call_.getString(object, 0), "alpha");
  EXPECT_STREQ(call_.getString(object, 1), "beta");
  EXPECT_STREQ(call_.getString(object, 2), "");
  // Checked before the bad indexes are tried: a missing string also reads as empty text, so only
  // the absence of a report proves that string 2 was really found.
  EXPECT_THAT(devhost::TakeMisuseReports(), IsEmpty());
  EXPECT_STREQ(call_.getString(object, 3), "");
  EXPECT_STREQ(call_.getString(object, -1), "");
  EXPECT_THAT(
      devhost::TakeMisuseReports(),
      ElementsAre(HasSubstr("has no string 3"), HasSubstr("has no string -1")));
  call_.releaseStringTable(object);
}

TEST_F(ServicesTest, ThePluginsTableHoldsFourteenStrings) {
  uint32_t object = 0;
  ASSERT_EQ(call_.createStringTable(&kPluginStrings, kPluginStringTableId,
                                    kPluginName, 1, &object),
            kHostOk);
  for (StringId id = 0; id < kStringCount; ++id) {
    EXPECT_STREQ(call_.getString(object, id), kPluginStrings.text[id]);
  }
  EXPECT_THAT(devhost::TakeMisuseReports(), IsEmpty());
  // Index kStringCount is one past the last string. The literal 14 in the expected report pins the
  // size of the table, so adding a string to the plug-in means changing this test too.
  call_.getString(object, kStringCount);
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("has no string 14")));
  call_.releaseStringTable(object);
}

TEST_F(ServicesTest, StringTableObjectsAreNeverReused) {
  std::vector<uint32_t> seen;
  // Each round leaves one table alive and releases another, so a new id is tested both against ids
  // still in use and against ids already given back.
  for (int round = 0; round < 4; ++round) {
    uint32_t kept = 0;
    uint32_t released = 0;
    ASSERT_EQ(call_.createStringTable(&kPluginStrings, 4136, "a", 1, &kept),
              kHostOk);
    ASSERT_EQ(call_.createStringTable(&kPluginStrings, 4136, "b", 1, &released),
              kHostOk);
    call_.releaseStringTable(released);
    seen.push_back(kept);
    seen.push_back(released);
  }
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NE(seen[i], 0u);
    // Compares each id with those before it, which covers all pairs: eight ids make 28
    // comparisons.
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(seen[i], seen[j]) << i << " and " << j;
    }
  }
  // Kept ids sit at the even positions and released ones at the odd, hence the step of two.
  // Releasing an odd one again would be misuse.
  for (size_t i = 0; i < seen.size(); i += 2) {
    call_.releaseStringTable(seen[i]);
  }
}

// The record of released ids is bounded, as the handle books are: after
// thousands of tables a long-released id is forgotten (a second release of
// it is reported as unknown), a recent one is still told apart, and no id
// is handed out twice meanwhile.
TEST_F(ServicesTest, ReleasedStringTablesAreForgottenAfterAWhile) {
  uint32_t old = 0;
  ASSERT_EQ(call_.createStringTable(&kPluginStrings, 4136, "a", 1, &old),
            kHostOk);
  call_.releaseStringTable(old);
  const devhost::HandleBooks before = devhost::HandleBooksNow();
  EXPECT_GE(before.releasedStringTables, 1);
  // Starts with the old id, so the loop also fails if that id is handed out again once its release
  // has been forgotten.
  std::unordered_set<uint32_t> handedOut = {old};
  uint32_t recent = 0;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(call_.createStringTable(&kPluginStrings, 4136, "a", 1, &recent),
              kHostOk);
    // insert gives false in second when the id is already in the set, which is how a repeated id
    // is caught.
    EXPECT_TRUE(handedOut.insert(recent).second) << "id " << recent;
    call_.releaseStringTable(recent);
  }
  const devhost::HandleBooks after = devhost::HandleBooksNow();
  EXPECT_LE(after.releasedStringTables, before.releasedStringTables + 1024);
  EXPECT_LT(after.releasedStringTables, 5000);
  // Empties the reports before the deliberate misuse below, and proves that 5000 ordinary create
  // and release pairs caused none.
  EXPECT_THAT(devhost::TakeMisuseReports(), IsEmpty());

  // After the loop this still holds the last id, released there one step ago, so it is reported as
  // already released. The old id lies 5000 releases back and is reported as unknown.
  call_.releaseStringTable(recent);
  call_.releaseStringTable(old);
  EXPECT_STREQ(call_.getString(old, 0), "");
  EXPECT_THAT(
      devhost::TakeMisuseReports(),
      ElementsAre(HasSubstr("release string table: string table " +
                            std::to_string(recent) + " was already released"),
                  HasSubstr("release string table: unknown string table " +
                            std::to_string(old)),
                  HasSubstr("get string: unknown string table")));
}

TEST_F(ServicesTest, DeadStringTablesAreReported) {
  uint32_t object = 0;
  ASSERT_EQ(call_.createStringTable(&kPluginStrings, 4136, "a", 1, &object),
            kHostOk);
  call_.releaseStringTable(object);
  call_.releaseStringTable(object);
  EXPECT_STREQ(call_.getString(object, 0), "");
  // An id that was not handed out in this test. Its report says unknown, while the id released
  // above is still recognised as a string table that has gone.
  call_.releaseStringTable(0xDEADBEEFu);
  EXPECT_THAT(
      devhost::TakeMisuseReports(),
      ElementsAre(HasSubstr("release string table: string table"),
                  HasSubstr("get string: string table"),
                  HasSubstr("release string table: unknown string table")));
}

TEST_F(ServicesTest, CreateCanFailWithOrWithoutAnObject) {
  struct Case {
    HostError code;
    uint32_t object;
  };
  const int64_t before = devhost::AliveStringTableCount();
  // The second case is the awkward one: create returns an error and still hands over an object.
  // That object counts as alive, so a caller that looks only at the error code would leak it.
  for (const Case& c : {Case{7, 0}, Case{-108, 0xFEED0001u}}) {
    devhost::FailCreateStringTable(c.code, c.object);
    uint32_t object = 0;
    EXPECT_EQ(call_.createStringTable(&kPluginStrings, 4136, "a", 1, &object),
              c.code);
    EXPECT_EQ(object, c.object);
    EXPECT_EQ(devhost::AliveStringTableCount(),
              before + (c.object != 0 ? 1 : 0));
    if (object != 0) {
      call_.releaseStringTable(object);  // the one release the object needs
    }
    EXPECT_EQ(devhost::AliveStringTableCount(), before);
    // Clears the fault so that the next case starts from a host that behaves normally.
    devhost::ResetFaults();
  }
}

TEST_F(ServicesTest, MalformedStringTablesAreRefused) {
  // No end marker anywhere in 5000 entries.
  const std::vector<uintptr_t> endless(5000,
                                       reinterpret_cast<uintptr_t>("text"));
  uint32_t object = 0;
  EXPECT_EQ(call_.createStringTable(
                reinterpret_cast<const StringTable*>(endless.data()), 4136, "a",
                1, &object),
            devhost::kServiceError);
  EXPECT_EQ(call_.createStringTable(&kPluginStrings, 4136, "a", 1, nullptr),
            devhost::kServiceError);
  // Neither refused call may leave an id behind: the first had this variable to write to and must
  // not have used it.
  EXPECT_EQ(object, 0u);
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("no end marker"),
                          HasSubstr("no place for the object")));
}

// --- Add parameter
// ------------------------------------------------------------

ParamRecord NamedRecord(const char* name, int32_t kind) {
  // Zeroes the whole record first, so fields a test does not set have known values. The name is
  // copied without a length check and must fit record.name with its NUL.
  ParamRecord record{};
  record.kind = kind;
  std::strcpy(record.name, name);
  return record;
}

TEST_F(ServicesTest, AddParameterKeepsACopyOfEachRecordInOrder) {
  ParamRecord record = NamedRecord("one", kParamSlider);
  record.value.slider.sliderMax = 0x10000;
  ASSERT_EQ(call_.addParameter(effect_, -1, &record), kHostOk);
  record = NamedRecord("two", kParamPopup);  // the same record, reused
  ASSERT_EQ(call_.addParameter(effect_, -1, &record), kHostOk);
  const std::vector<ParamRecord> added = devhost::AddedParams(effect_);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_STREQ(added[0].name, "one");
  EXPECT_EQ(added[0].kind, kParamSlider);
  EXPECT_EQ(added[0].value.slider.sliderMax, 0x10000);
  EXPECT_STREQ(added[1].name, "two");
  // Compares whole records byte for byte, so the copy must carry more than the name and kind that
  // the checks above look at.
  EXPECT_EQ(std::memcmp(&added[1], &record, sizeof(record)), 0);
}

TEST_F(ServicesTest, TheNthAddParameterFailsAndIsNotKept) {
  for (int n : {1, 3}) {
    // A new effect for each n keeps the list of added parameters separate from the previous
    // round's.
    const uint32_t effect = devhost::NewEffect();
    devhost::FailNthAddParameter(n, 11);
    for (int call = 1; call <= 4; ++call) {
      const ParamRecord record =
          NamedRecord(std::to_string(call).c_str(), kParamAngle);
      EXPECT_EQ(call_.addParameter(effect, -1, &record),
                call == n ? 11 : kHostOk);
    }
    std::vector<std::string> names;
    for (const ParamRecord& record : devhost::AddedParams(effect)) {
      names.push_back(record.name);
    }
    std::vector<std::string> expected = {"1", "2", "3", "4"};
    // Calls are counted from 1 and the vector from 0. For n = 3 this removes index 2 and leaves
    // "1", "2", "4": the failed record is missing and the one after it is still added.
    expected.erase(expected.begin() + (n - 1));
    EXPECT_EQ(names, expected) << "n " << n;
    devhost::ReleaseEffect(effect);
  }
}

TEST_F(ServicesTest, AddParameterMisuseIsReported) {
  ParamRecord record = NamedRecord("fine", kParamColor);
  // Not all misuse is refused. An index other than the usual -1, a name without its NUL and a
  // layer kind are reported but still return kHostOk, while an unknown effect or a null record
  // returns kServiceError.
  EXPECT_EQ(call_.addParameter(effect_, 0, &record), kHostOk);
  EXPECT_EQ(call_.addParameter(effect_ + 1000, -1, &record),
            devhost::kServiceError);
  EXPECT_EQ(call_.addParameter(effect_, -1, nullptr), devhost::kServiceError);
  std::memset(record.name, 'x', sizeof(record.name));
  EXPECT_EQ(call_.addParameter(effect_, -1, &record), kHostOk);
  // Builds the record anew, which restores a terminated name, so the kind is the only thing left
  // to report.
  record = NamedRecord("layer", kParamLayer);
  EXPECT_EQ(call_.addParameter(effect_, -1, &record), kHostOk);
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("index 0"), HasSubstr("unknown effect"),
                          HasSubstr("no record"), HasSubstr("without its NUL"),
                          HasSubstr("kind 0 cannot be declared")));
}

// --- Fill and copy
// ------------------------------------------------------------

// An image with a row pitch wider than its pixels, so that a service that
// steps rows by width alone is caught; padding and pixels start random.
struct PaddedImage {
  // Members are initialised in the order they are declared, and the size of bytes is computed from
  // rowBytes, so rowBytes must stay declared before bytes. A 5 x 3 image with 8 bytes of padding
  // has rows of 28 bytes and 84 bytes in all.
  PaddedImage(int32_t w, int32_t h, int32_t padBytes, uint32_t seed)
      : width(w), height(h), rowBytes(4 * w + padBytes), bytes(rowBytes * h) {
    std::mt19937 random(seed);
    for (unsigned char& byte : bytes) {
      // The remainder is 0 to 254, so adding 1 gives 1 to 255 and never zero. A fill with zero
      // therefore changes each byte it reaches, and a missed byte cannot pass for a filled one.
      // The fixed seed makes the bytes the same on each run.
      byte = static_cast<unsigned char>(random() % 255 + 1);
    }
  }
  // The view borrows the pixels, so it must not be used after the image is gone.
  LayerImage View() {
    LayerImage view{};
    view.pixels = reinterpret_cast<Pixel8*>(bytes.data());
    view.rowBytes = rowBytes;
    view.width = width;
    view.height = height;
    return view;
  }
  // Steps rows by rowBytes and columns by four bytes, without a range check. In an image 5 wide
  // with 8 bytes of padding, pixel (2, 1) starts at 28 + 8 = 36.
  unsigned char* PixelAt(int32_t x, int32_t y) {
    return bytes.data() + y * rowBytes + 4 * x;
  }
  int32_t width;
  int32_t height;
  int32_t rowBytes;
  std::vector<unsigned char> bytes;
};

TEST_F(ServicesTest, FillSetsEveryByteOfEveryPixelToZero) {
  PaddedImage image(5, 3, 8, 1);
  std::vector<unsigned char> expected = image.bytes;
  for (int32_t y = 0; y < 3; ++y) {
    // Clears only the 20 pixel bytes of each 28-byte row. The other 8 stay random in the expected
    // bytes, so a fill that spills into the padding fails the comparison.
    std::memset(expected.data() + y * image.rowBytes, 0, 4 * 5);
  }
  LayerImage view = image.View();
  // A null colour means zero in all four channels, and a null area means the whole image.
  EXPECT_EQ(utilities_.fillImage(effect_, nullptr, nullptr, &view), kHostOk);
  EXPECT_EQ(image.bytes, expected);
}

TEST_F(ServicesTest, FillWithColourAndAreaFillsOnlyTheArea) {
  // Four different bytes, and four equal ones (filled another way).
  for (const Pixel8 color : {Pixel8{10, 20, 30, 40}, Pixel8{9, 9, 9, 9}}) {
    PaddedImage image(6, 5, 4, 2);
    // Top 1, left 2, bottom 4, right 5, with bottom and right exclusive: rows 1 to 3 and columns 2
    // to 4, nine pixels, matching the loops below.
    const Rect16 area = {1, 2, 4, 5};
    std::vector<unsigned char> expected = image.bytes;
    for (int32_t y = 1; y < 4; ++y) {
      for (int32_t x = 2; x < 5; ++x) {
        std::memcpy(expected.data() + y * image.rowBytes + 4 * x, &color, 4);
      }
    }
    LayerImage view = image.View();
    EXPECT_EQ(utilities_.fillImage(effect_, &color, &area, &view), kHostOk);
    EXPECT_EQ(image.bytes, expected) << int(color.red);
  }
}

TEST_F(ServicesTest, FillRefusesWhatItCannotDoAndTouchesNothing) {
  struct Case {
    const char* what;
    uint32_t effectOffset;
    int32_t rowBytes;  // 0: the image's own
    Rect16 area;       // all zero: none
    const char* report;
  };
  // The image is 4 x 2, so its rows need 16 bytes: the narrow case claims 15, one too few. The
  // outside area ends at bottom 3 and right 5, past both edges.
  const Case cases[] = {
      {"unknown effect", 1000, 0, {}, "unknown effect"},
      {"narrow rows", 0, 4 * 4 - 1, {}, "row bytes"},
      {"area outside", 0, 0, {0, 0, 3, 5}, "outside"},
  };
  for (const Case& c : cases) {
    PaddedImage image(4, 2, 0, 3);
    const std::vector<unsigned char> before = image.bytes;
    LayerImage view = image.View();
    if (c.rowBytes != 0) {
      view.rowBytes = c.rowBytes;
    }
    // An area left as {} has a bottom of zero, which stands for no area and is passed as null.
    const bool hasArea = c.area.bottom != 0;
    EXPECT_EQ(utilities_.fillImage(effect_ + c.effectOffset, nullptr,
                                   hasArea ? &c.area : nullptr, &view),
              devhost::kServiceError)
        << c.what;
    EXPECT_EQ(image.bytes, before) << c.what;
    EXPECT_THAT(devhost::TakeMisuseReports(), ElementsAre(HasSubstr(c.report)))
        << c.what;
  }
}

TEST_F(ServicesTest, FillAndCopyFailWithTheChosenCode) {
  PaddedImage source(3, 3, 0, 4);
  PaddedImage destination(3, 3, 0, 5);
  const std::vector<unsigned char> before = destination.bytes;
  LayerImage from = source.View();
  LayerImage to = destination.View();
  const Rect16 rect = {0, 0, 3, 3};
  devhost::FailFillImage(5);
  devhost::FailCopyImage(-6);
  EXPECT_EQ(utilities_.fillImage(effect_, nullptr, nullptr, &to), 5);
  EXPECT_EQ(utilities_.copyImage(effect_, &from, &to, &rect, &rect), -6);
  EXPECT_EQ(destination.bytes, before);
  // The same calls with the same arguments succeed after the reset, so the failures above came
  // from the chosen codes and not from the images or rectangles.
  devhost::ResetFaults();
  EXPECT_EQ(utilities_.fillImage(effect_, nullptr, nullptr, &to), kHostOk);
  EXPECT_EQ(utilities_.copyImage(effect_, &from, &to, &rect, &rect), kHostOk);
}

struct CopyCase {
  const char* what;
  Rect16 source;
  Rect16 destination;
  HostError result;
  const char* report;  // "" when none
};

// GoogleTest finds this by argument lookup and uses it to print the parameter, so it has to stay
// in the namespace of CopyCase.
void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.what; }

class CopyImageTest : public ServicesTest,
                      public ::testing::WithParamInterface<CopyCase> {};

// Source 6 x 5, destination 7 x 6, both with padded rows.
TEST_P(CopyImageTest, CopiesInsideBothImagesOrRefuses) {
  const CopyCase& c = GetParam();
  PaddedImage source(6, 5, 8, 6);
  PaddedImage destination(7, 6, 4, 7);
  std::vector<unsigned char> expected = destination.bytes;
  // The expected bytes start as the untouched destination and change only for a copy that should
  // succeed, so a refused copy must write nothing. For an empty or inverted rectangle the loops do
  // not run: from left 9 to right 6 there is no x, and success without a change is expected.
  if (c.result == kHostOk) {
    for (int32_t y = c.source.top; y < c.source.bottom; ++y) {
      for (int32_t x = c.source.left; x < c.source.right; ++x) {
        // Moves the pixel by the distance between the two top-left corners. In the "inner" case,
        // source pixel (1, 1) goes to x = 1 - 1 + 3 = 3 and y = 1 - 1 + 2 = 2.
        const int32_t toX = x - c.source.left + c.destination.left;
        const int32_t toY = y - c.source.top + c.destination.top;
        std::memcpy(expected.data() + toY * destination.rowBytes + 4 * toX,
                    source.PixelAt(x, y), 4);
      }
    }
  }
  LayerImage from = source.View();
  LayerImage to = destination.View();
  EXPECT_EQ(
      utilities_.copyImage(effect_, &from, &to, &c.source, &c.destination),
      c.result);
  EXPECT_EQ(destination.bytes, expected);
  const std::vector<std::string> reports = devhost::TakeMisuseReports();
  // The empty text needs its own branch: HasSubstr with it would match whatever was reported, and
  // ElementsAre would insist on one report.
  if (*c.report == '\0') {
    EXPECT_THAT(reports, IsEmpty());
  } else {
    EXPECT_THAT(reports, ElementsAre(HasSubstr(c.report)));
  }
}

// Rect16 is top, left, bottom, right.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, CopyImageTest,
    ::testing::Values(
        CopyCase{"inner", {1, 1, 4, 3}, {2, 3, 5, 5}, kHostOk, ""},
        CopyCase{"whole source to the far corner",
                 {0, 0, 5, 6},
                 {1, 1, 6, 7},
                 kHostOk,
                 ""},
        CopyCase{"one pixel", {4, 5, 5, 6}, {0, 0, 1, 1}, kHostOk, ""},
        CopyCase{"sizes differ",
                 {0, 0, 2, 2},
                 {0, 0, 2, 3},
                 devhost::kServiceError,
                 "differ in size"},
        CopyCase{"heights differ",
                 {0, 0, 3, 2},
                 {0, 0, 2, 2},
                 devhost::kServiceError,
                 "differ in size"},
        CopyCase{"source past its bottom edge",
                 {3, 0, 6, 1},
                 {0, 0, 3, 1},
                 devhost::kServiceError,
                 "source"},
        CopyCase{"destination past its bottom edge",
                 {0, 0, 2, 1},
                 {5, 0, 7, 1},
                 devhost::kServiceError,
                 "destination"},
        CopyCase{"at both bottom edges exactly",
                 {3, 0, 5, 1},
                 {4, 6, 6, 7},
                 kHostOk,
                 ""},
        CopyCase{"source past its right edge",
                 {0, 4, 2, 7},
                 {0, 0, 2, 3},
                 devhost::kServiceError,
                 "source"},
        CopyCase{"destination past its right edge",
                 {0, 0, 1, 2},
                 {0, 6, 1, 8},
                 devhost::kServiceError,
                 "destination"},
        CopyCase{"destination above its top",
                 {0, 0, 1, 1},
                 {-1, 0, 0, 1},
                 devhost::kServiceError,
                 "destination"},
        CopyCase{"source before its left edge",
                 {0, -1, 1, 1},
                 {0, 0, 1, 2},
                 devhost::kServiceError,
                 "source"},
        CopyCase{"empty", {0, 2, 3, 2}, {0, 0, 3, 0}, kHostOk, ""},
        CopyCase{"inverted, as a layer wholly outside leaves it",
                 {0, 9, 5, 6},
                 {1, 8, 6, 5},
                 kHostOk,
                 ""},
        CopyCase{"empty source, other destination",
                 {2, 2, 2, 2},
                 {0, 0, 5, 5},
                 kHostOk,
                 ""}),
    [](const ::testing::TestParamInfo<CopyCase>& param) {
      // GoogleTest does not accept spaces or commas in test names, so the index is used instead of
      // the description. PrintTo supplies the readable text.
      return "case" + std::to_string(param.index);
    });

TEST_F(ServicesTest, CopyMisuseIsReported) {
  PaddedImage image(2, 2, 0, 8);
  LayerImage view = image.View();
  const Rect16 rect = {0, 0, 1, 1};
  EXPECT_EQ(utilities_.copyImage(effect_, &view, &view, nullptr, &rect),
            devhost::kServiceError);
  EXPECT_EQ(utilities_.copyImage(effect_, nullptr, &view, &rect, &rect),
            devhost::kServiceError);
  EXPECT_EQ(utilities_.copyImage(effect_ + 1000, &view, &view, &rect, &rect),
            devhost::kServiceError);
  EXPECT_THAT(
      devhost::TakeMisuseReports(),
      ElementsAre(HasSubstr("rectangle is missing"),
                  HasSubstr("source: no image"), HasSubstr("unknown effect")));
}

// --- Format and copy string
// ---------------------------------------------------

TEST_F(ServicesTest, FormatReplacesEachLdWithTheNext32BitNumber) {
  struct Case {
    const char* format;
    int32_t first;
    int32_t second;
    const char* expected;
  };
  // Only %ld takes a number and %% becomes a single percent sign, so "%ld%%%ld" with 3 and 4 gives
  // "3%4". Other sequences, and a lone percent at the end, stay as text and use up no number.
  const Case cases[] = {
      {"Pixvale Bevel And Emboss, v%ld.%ld", 1, 2,
       "Pixvale Bevel And Emboss, v1.2"},
      {"%ld and %ld", -5, 7, "-5 and 7"},
      {"%ld", INT32_MIN, 0, "-2147483648"},
      {"%ld", INT32_MAX, 0, "2147483647"},
      {"100%% sure, %ld%%%ld", 3, 4, "100% sure, 3%4"},
      {"%d %s %l %", 1, 2, "%d %s %l %"},
      {"no numbers", 9, 9, "no numbers"},
      {"", 1, 2, ""},
  };
  for (const Case& c : cases) {
    char message[kReplyMessageBytes];
    std::memset(message, 'Z', sizeof(message));
    // Both numbers are passed whatever the format asks for, and those left over are ignored. They
    // are 32 bits wide, which the C library's own %ld would misread where long has 64 bits.
    utilities_.format(message, c.format, c.first, c.second);
    EXPECT_STREQ(message, c.expected) << c.format;
  }
}

TEST_F(ServicesTest, FormatAndCopyStringStopAt255Characters) {
  struct Case {
    size_t sourceLength;
    bool cut;
  };
  for (const Case& c : {Case{255, false}, Case{256, true}, Case{300, true}}) {
    const std::string source(c.sourceLength, 'a');
    const std::string kept(std::min<size_t>(c.sourceLength, 255), 'a');
    for (bool viaFormat : {true, false}) {
      // Larger than the 256 bytes that text and NUL may take, so a service that writes too far
      // lands inside the array, where the loop below finds it.
      char buffer[400];
      std::memset(buffer, 'Z', sizeof(buffer));
      if (viaFormat) {
        // The source holds only the letter a and no percent sign, so it can serve as a format and
        // must come out unchanged up to the limit.
        utilities_.format(buffer, source.c_str());
      } else {
        utilities_.copyString(buffer, source.c_str());
      }
      EXPECT_EQ(std::string(buffer), kept) << c.sourceLength;
      // Starts just after the NUL, which sits at index kept.size(). For 255 characters or more
      // that is index 255, so bytes 256 to 399 must still hold the filler.
      for (size_t i = kept.size() + 1; i < sizeof(buffer); ++i) {
        ASSERT_EQ(buffer[i], 'Z') << "written past the NUL at " << i;
      }
      const std::vector<std::string> reports = devhost::TakeMisuseReports();
      if (c.cut) {
        EXPECT_THAT(reports, ElementsAre(HasSubstr("cut to 255")));
      } else {
        EXPECT_THAT(reports, IsEmpty());
      }
    }
  }
}

TEST_F(ServicesTest, FormatCountsTheNumbersTowardTheLimit) {
  // The format itself is only 253 characters long, but its result would be 250 + 6 = 256. The
  // limit applies to the result, so the last digit, 6, is dropped.
  const std::string format = std::string(250, 'a') + "%ld";
  char message[kReplyMessageBytes];
  utilities_.format(message, format.c_str(), int32_t{123456});
  EXPECT_EQ(std::string(message), std::string(250, 'a') + "12345");
  EXPECT_THAT(devhost::TakeMisuseReports(), ElementsAre(HasSubstr("cut")));
}

TEST_F(ServicesTest, TextServicesReportMissingBuffers) {
  char message[kReplyMessageBytes] = "old";
  utilities_.format(nullptr, "x");
  utilities_.format(message, nullptr);
  // With nothing to write, the destination is still emptied, so a plug-in does not show the
  // previous message as if it were the new one.
  EXPECT_STREQ(message, "");
  // Puts the old text back; otherwise the next check would pass on the empty string that format
  // left behind.
  std::strcpy(message, "old");
  utilities_.copyString(message, nullptr);
  EXPECT_STREQ(message, "");
  utilities_.copyString(nullptr, "x");
  EXPECT_THAT(devhost::TakeMisuseReports(),
              ElementsAre(HasSubstr("no destination"), HasSubstr("no format"),
                          HasSubstr("no source"), HasSubstr("no destination")));
}

}  // namespace
