// The registration property list as devhost reads it before it loads a
// library: lists built here byte by byte, well formed and broken.
#include "devhost/core/registration_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using devhost::CheckEffectRegistration;
using devhost::ParseRegistrationProperties;
using devhost::RegistrationProperty;

// Low byte first: U16(0x0102) gives 02 01.
Bytes U16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }

// Low byte first as well: U32(0xA1B2C3D4) gives D4 C3 B2 A1.
Bytes U32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
          uint8_t(value >> 24)};
}

// A four-character code as the list stores it: characters reversed.
Bytes Stored(const char* code) {
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_EQ(std::strlen(code), 4u) << code;
  return {uint8_t(code[3]), uint8_t(code[2]), uint8_t(code[1]),
          uint8_t(code[0])};
}

// Exactly `size` bytes: zeros fill what the text leaves, and a NUL is there only if `size` exceeds
// the text's length. Text("main", 8) ends in four zeros, Text("PlugIn", 7) in a single one, and
// Text("mainmain", 8) in none, which the unterminated case below relies on.
Bytes Text(const char* text, size_t size) {
  Bytes data(text, text + std::strlen(text));
  data.resize(size, 0);
  return data;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// One property as a test writes it down. `data` is unpadded, as its length in the list counts it;
// `id` comes last so that a case which does not care about it can leave it out and get 0.
struct Property {
  const char* vendor;
  const char* key;
  Bytes data;
  uint32_t id = 0;
};

// One property: codes, id, the length of the data, the data, and zeros up
// to a multiple of 4.
Bytes Stored(const Property& property) {
  Bytes data = property.data;
  // Rounds up to a multiple of 4: 2 bytes become 4, 8 stay 8, and no data stays empty. The length
  // written below is taken from property.data, not from this padded copy, so the padding stays
  // uncounted.
  data.resize((data.size() + 3) / 4 * 4, 0);
  return Cat({Stored(property.vendor), Stored(property.key), U32(property.id),
              U32(uint32_t(property.data.size())), data});
}

// The list header takes 2 + 4 + 4 = 10 bytes, the count in its last four; the properties follow
// back to back. The count always matches what is written here, so lists with a wrong one are built
// with Header() instead.
Bytes List(const std::vector<Property>& properties, uint16_t version = 1) {
  Bytes all = Cat({U16(version), U32(0), U32(uint32_t(properties.size()))});
  for (const Property& property : properties) {
    all = Cat({all, Stored(property)});
  }
  return all;
}

// The host's properties of an effect, with the entry point's name given.
std::vector<Property> EffectProperties(Bytes entry = Text("main", 8)) {
  // The order matters: the cases below replace or remove the kind as index 0 and the entry as
  // index 2.
  return {
      {"5ZQW", "kind", Stored("eFKT")},
      {"5ZQW", "name", Cat({{3}, Text("Fx", 2), {0}})},
      {"5ZQW", "wx86", entry},
      {"5ZQW", "eINF", U16(0)},
      {"5ZQW", "cdFL", U32(0)},
  };
}

// Passes the vector's pointer and size on, so the tests can hand over whole lists.
bool Parse(const Bytes& bytes, std::vector<RegistrationProperty>* properties,
           std::string* why) {
  return ParseRegistrationProperties(bytes.data(), bytes.size(), properties,
                                     why);
}

TEST(RegistrationProperties, ParsesEachPropertyWithItsCodesInReadingOrder) {
  // eINF's two bytes of data are followed by two bytes of padding that its
  // length does not count; the property after it must start past them.
  const std::vector<Property> written = {
      {"5ZQW", "kind", Stored("eFKT")},
      {"5ZQW", "eINF", U16(0x0102)},
      {"abcd", "wx86", Text("main", 8), 7},
      {"5ZQW", "name", Cat({{5}, Text("Bevel", 5), Text("", 2)})},
      {"5ZQW", "none", {}},
      {"5ZQW", "cdFL", U32(0xA1B2C3D4)},
  };
  const Bytes bytes = List(written);
  std::vector<RegistrationProperty> read;
  std::string why;
  ASSERT_TRUE(Parse(bytes, &read, &why)) << why;
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].key);
    EXPECT_EQ(read[i].vendor, written[i].vendor);
    EXPECT_EQ(read[i].key, written[i].key);
    EXPECT_EQ(read[i].id, written[i].id);
    // The data comes back at its counted length: eINF's as 2 bytes, without the padding, and that
    // of "none" as empty.
    EXPECT_EQ(read[i].data, written[i].data);
  }
  EXPECT_EQ(devhost::FourCharCodeOf(read[0].data), "eFKT");
  EXPECT_EQ(devhost::FourCharCodeOf(read[1].data), "");  // not 4 bytes
}

TEST(RegistrationProperties, AnEmptyListParses) {
  // Starts with a leftover property, so that the check below shows the parser clears its output
  // even when the list holds nothing.
  std::vector<RegistrationProperty> read{{"x", "y", 1, {}}};
  std::string why;
  EXPECT_TRUE(Parse(List({}), &read, &why)) << why;
  EXPECT_TRUE(read.empty());
}

TEST(RegistrationProperties, FindsOnlyTheHostsVendor) {
  // A foreign "kind" comes first and a second one of the host's comes last, so neither matching
  // the key alone nor taking the last match would pass.
  const Bytes bytes = List({
      {"ABCD", "kind", Stored("xxxx")},
      {"5ZQW", "kind", Stored("eFKT")},
      {"5ZQW", "kind", Stored("yyyy")},
  });
  std::vector<RegistrationProperty> read;
  std::string why;
  ASSERT_TRUE(Parse(bytes, &read, &why)) << why;
  const RegistrationProperty* kind = devhost::FindHostProperty(read, "kind");
  ASSERT_NE(kind, nullptr);
  // The result points into `read` itself, so it is valid only as long as that vector is not
  // changed.
  EXPECT_EQ(kind, &read[1]);
  EXPECT_EQ(devhost::FindHostProperty(read, "wx86"), nullptr);
}

// Every proper prefix of a well-formed list is refused, whichever field it
// cuts through, and so is the list with anything after its last property.
TEST(RegistrationProperties, RefusesEveryTruncationAndTrailingBytes) {
  // 114 bytes: the header's 10, then 16 for each of the five property headers and 4, 4, 8, 4 and 4
  // of padded data. The loop thus cuts inside the list header, the property headers, the data and
  // the padding.
  const Bytes whole = List(EffectProperties());
  std::vector<RegistrationProperty> read;
  std::string why;
  ASSERT_TRUE(Parse(whole, &read, &why)) << why;
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes prefix(whole.begin(), whole.begin() + ptrdiff_t(size));
    // Cleared each time, or a reason left from the previous size could satisfy the search below.
    why.clear();
    EXPECT_FALSE(Parse(prefix, &read, &why));
    // Properties read before the cut must not be left behind: a refused list gives none at all.
    EXPECT_TRUE(read.empty());
    EXPECT_NE(why.find("truncated"), std::string::npos) << why;
  }
  // One byte, four zero bytes, and a complete property of 16 bytes that the count does not
  // include. Even the last is refused, because the count decides where the list ends.
  for (const Bytes& extra :
       {Bytes{0}, Bytes(4, 0), Stored(Property{"5ZQW", "more", {}})}) {
    why.clear();
    EXPECT_FALSE(Parse(Cat({whole, extra}), &read, &why));
    EXPECT_NE(why.find(std::to_string(extra.size()) + " byte"),
              std::string::npos)
        << why;
  }
}

// A list the parser must refuse. `name` also becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct BrokenList {
  const char* name;
  Bytes bytes;
  const char* reason;  // a part of the reason given
};

// Failures name the case, not its bytes.
void PrintTo(const BrokenList& c, std::ostream* out) { *out << c.name; }

class RegistrationPropertiesBroken
    : public ::testing::TestWithParam<BrokenList> {};

TEST_P(RegistrationPropertiesBroken, IsRefusedWithItsReason) {
  std::vector<RegistrationProperty> read;
  std::string why;
  EXPECT_FALSE(Parse(GetParam().bytes, &read, &why));
  EXPECT_TRUE(read.empty());
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
}

// A list header claiming `count` properties, followed by `rest`.
Bytes Header(uint32_t count, const Bytes& rest = {}) {
  // The count is not checked against `rest`, which lets a case claim more or fewer properties than
  // follow.
  return Cat({U16(1), U32(0), U32(count), rest});
}

// A property header with the given length, followed by `rest`.
Bytes PropertyHeader(uint32_t length, const Bytes& rest = {}) {
  // Neither padded nor checked: `rest` may be shorter than `length` says, which is what the length
  // cases need.
  return Cat({Stored("5ZQW"), Stored("name"), U32(0), U32(length), rest});
}

// Offsets count from the list's start: the first property is at byte 10, and after one with 4
// bytes of data the second is at 10 + 16 + 4 = 30. For LengthNearTwoToThe32, rounding 0xFFFFFFFD
// up to a multiple of 4 in 32 bits would wrap to 0 and seem to fit, so the length must be compared
// without that wrap. In PaddingPastTheEnd the 2 bytes of data fit in the 3 left, but their padded
// 4 do not.
INSTANTIATE_TEST_SUITE_P(
    Lists, RegistrationPropertiesBroken,
    ::testing::Values(
        BrokenList{"Empty", {}, "header alone takes 10"},
        BrokenList{"VersionZero", List({}, 0), "version 0, 1 expected"},
        BrokenList{"VersionTwo", List(EffectProperties(), 2),
                   "version 2, 1 expected"},
        // The count is taken at its word: no property is invented or
        // skipped.
        BrokenList{"CountBeyondTheProperties", Header(0xFFFFFFFF),
                   "property 1 of 4294967295 (at byte 10) needs 16 bytes"},
        BrokenList{"SecondPropertyMissing",
                   Header(2, Stored(Property{"5ZQW", "cdFL", U32(0)})),
                   "property 2 of 2 (at byte 30)"},
        BrokenList{"LengthPastTheEnd", Header(1, PropertyHeader(5, Bytes(4))),
                   "length of 5 but 4 bytes are left"},
        BrokenList{"LengthNearTwoToThe32",
                   Header(1, PropertyHeader(0xFFFFFFFD, Bytes(8))),
                   "length of 4294967293 but 8 bytes are left"},
        BrokenList{"PaddingPastTheEnd", Header(1, PropertyHeader(2, Bytes(3))),
                   "length of 2 (padded to 4) but 3 bytes are left"},
        BrokenList{"CountBelowTheProperties",
                   Header(1, Cat({Stored(Property{"5ZQW", "kind", U32(0)}),
                                  Stored(Property{"5ZQW", "cdFL", U32(0)})})),
                   "20 bytes after the last of its 1 property"}),
    [](const ::testing::TestParamInfo<BrokenList>& param) {
      return param.param.name;
    });

// `accepted` decides how `entryOrReason` is compared: an accepted list must give exactly that
// entry, a refused one a reason that contains it.
struct EffectCase {
  const char* name;
  std::vector<Property> properties;
  const char* entryOrReason;  // the entry's name, or a part of the reason
  bool accepted;
};

// Failures name the case, not its bytes.
void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.name; }

class EffectRegistration : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EffectRegistration, GivesTheEntryOrTheReason) {
  const Bytes bytes = List(GetParam().properties);
  // A marker value, to show that a refusal leaves the caller's entry as it was.
  std::string entry = "unchanged";
  std::string why;
  const bool accepted =
      CheckEffectRegistration(bytes.data(), bytes.size(), &entry, &why);
  // Stops here on a mismatch, since the branches below would compare against the wrong kind of
  // text.
  ASSERT_EQ(accepted, GetParam().accepted) << why;
  if (accepted) {
    EXPECT_EQ(entry, GetParam().entryOrReason);
  } else {
    EXPECT_EQ(entry, "unchanged");
    EXPECT_NE(why.find(GetParam().entryOrReason), std::string::npos) << why;
  }
}

// Takes the list by value, as the two helpers below do, so each case edits its own copy. The index
// must exist.
std::vector<Property> With(std::vector<Property> properties, size_t index,
                           Property replacement) {
  properties[index] = std::move(replacement);
  return properties;
}

std::vector<Property> Appended(std::vector<Property> properties,
                               Property extra) {
  properties.push_back(std::move(extra));
  return properties;
}

std::vector<Property> Without(std::vector<Property> properties, size_t index) {
  properties.erase(properties.begin() + ptrdiff_t(index));
  return properties;
}

// The entry's NUL must lie within the counted data. "PlugIn" in 7 bytes has it as the last one;
// "mainmain" in 8 has none, and no data has none either. Eight zeros are terminated but name
// nothing, hence a different reason. An unreversed "eFKT" reads back as "TKFe".
INSTANTIATE_TEST_SUITE_P(
    Lists, EffectRegistration,
    ::testing::Values(
        EffectCase{"Effect", EffectProperties(), "main", true},
        EffectCase{"EntryFillsItsData", EffectProperties(Text("PlugIn", 7)),
                   "PlugIn", true},
        EffectCase{"EntryWithoutPadding", EffectProperties(Text("go", 3)), "go",
                   true},
        // Only the first "kind" of the host's vendor counts.
        EffectCase{
            "FirstKindCounts",
            Appended(EffectProperties(), {"5ZQW", "kind", Stored("eFLT")}),
            "main", true},
        EffectCase{
            "NotAnEffect",
            With(EffectProperties(), 0, {"5ZQW", "kind", Stored("eFLT")}),
            "kind \"eFLT\" is not an effect (\"eFKT\")", false},
        // The code stored as it reads, not reversed, is another kind.
        EffectCase{
            "KindNotReversed",
            With(EffectProperties(), 0, {"5ZQW", "kind", Text("eFKT", 4)}),
            "kind \"TKFe\" is not an effect", false},
        EffectCase{
            "KindOfAnotherVendor",
            With(EffectProperties(), 0, {"ABCD", "kind", Stored("eFKT")}),
            "no \"kind\" property", false},
        EffectCase{"NoKind", Without(EffectProperties(), 0),
                   "no \"kind\" property", false},
        EffectCase{
            "KindTooShort",
            With(EffectProperties(), 0, {"5ZQW", "kind", Text("eFK", 3)}),
            "holds 3 bytes, 4 expected", false},
        EffectCase{"NoEntry", Without(EffectProperties(), 2),
                   "no \"wx86\" property", false},
        EffectCase{"EntryNotTerminated", EffectProperties(Text("mainmain", 8)),
                   "not NUL-terminated", false},
        EffectCase{"EntryNoData", EffectProperties(Bytes{}),
                   "not NUL-terminated", false},
        EffectCase{"EntryEmpty", EffectProperties(Bytes(8, 0)), "is empty",
                   false}),
    [](const ::testing::TestParamInfo<EffectCase>& param) {
      return param.param.name;
    });

// The list has two faults, version 3 and a missing last byte, and the version must be the one
// reported. A plain TEST can share the suite's name because the cases above are registered under
// "Lists/EffectRegistration".
TEST(EffectRegistration, PassesOnTheParsersReason) {
  const Bytes bytes = List(EffectProperties(), 3);
  std::string entry;
  std::string why;
  EXPECT_FALSE(
      CheckEffectRegistration(bytes.data(), bytes.size() - 1, &entry, &why));
  EXPECT_NE(why.find("version 3"), std::string::npos) << why;
}

}  // namespace
