/*
 * Decodes a registration resource's bytes into a list of properties and decides from that list
 * whether a library may be loaded as an effect. CheckEffectRegistration runs the whole path: it
 * parses the bytes, looks up two host properties by key, and takes the entry point name from the
 * second. The first failing step ends the work with its reason in *why, and the outputs are
 * written only on success, apart from the clearing of the property list. Nothing here keeps state
 * between calls.
 */
#include "devhost/core/registration_properties.h"

#include <algorithm>
#include <cstdio>

namespace devhost {
namespace {

constexpr uint16_t kListVersion = 1;
// Version, the 32-bit word after it, the count.
constexpr size_t kListHeaderBytes = 2 + 4 + 4;
// Vendor, key, id, length.
constexpr size_t kPropertyHeaderBytes = 4 + 4 + 4 + 4;

// Building numbers from single bytes keeps the result the same on a machine of either byte order
// and allows reads at unaligned offsets. The caller must have checked that the bytes are there.
uint16_t ReadU16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

uint32_t ReadU32(const uint8_t* at) {
  // Each byte is widened before its shift: a plain at[3] would be promoted to a signed int, and a
  // value of 0x80 or more would shift into the sign bit.
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
         uint32_t(at[3]) << 24;
}

// A code stored with its characters in reverse order, in reading order.
std::string Unreversed(const uint8_t* at) {
  return {char(at[3]), char(at[2]), char(at[1]), char(at[0])};
}

// A code as a message shows it: quoted, other than printable ASCII escaped.
std::string Quoted(const std::string& code) {
  std::string text = "\"";
  for (const char c : code) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as more than two hex
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", unsigned(byte));
      text += escaped;
    }
  }
  return text + "\"";
}

std::string Counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool ParseRegistrationProperties(const uint8_t* bytes, size_t size,
                                 std::vector<RegistrationProperty>* properties,
                                 std::string* why) {
  properties->clear();
  if (size < kListHeaderBytes) {
    *why = "property list truncated: " + Counted(size, "byte", "bytes") +
           ", its header alone takes " + std::to_string(kListHeaderBytes);
    return false;
  }
  const uint16_t version = ReadU16(bytes);
  if (version != kListVersion) {
    *why = "property list version " + std::to_string(version) + ", " +
           std::to_string(kListVersion) + " expected";
    return false;
  }
  // Offset 6 steps over the version (2 bytes) and the word after it (4 bytes), which is not
  // examined.
  const uint32_t count = ReadU32(bytes + 6);
  std::vector<RegistrationProperty> parsed;
  size_t at = kListHeaderBytes;
  // The count is not used to reserve memory. Each property takes at least 16 bytes, so a count too
  // large for the input ends at the first header that does not fit.
  for (uint32_t index = 1; index <= count; ++index) {
    const std::string place = "property " + std::to_string(index) + " of " +
                              std::to_string(count) + " (at byte " +
                              std::to_string(at) + ")";
    // Here at never exceeds size, because each step forward was first checked against the bytes
    // left, so the subtraction cannot wrap.
    if (size - at < kPropertyHeaderBytes) {
      *why = "property list truncated: " + place + " needs " +
             std::to_string(kPropertyHeaderBytes) + " bytes for its header, " +
             Counted(size - at, "is", "are") + " left";
      return false;
    }
    RegistrationProperty property;
    property.vendor = Unreversed(bytes + at);
    property.key = Unreversed(bytes + at + 4);
    property.id = ReadU32(bytes + at + 8);
    const uint32_t length = ReadU32(bytes + at + 12);
    at += kPropertyHeaderBytes;
    // 64 bits: a length near 2^32 plus its padding must not wrap.
    const uint64_t left = size - at;
    // Rounds up to a multiple of 4: length 5 gives 8 / 4 * 4 = 8, length 4 stays 4, and 0 stays 0.
    // The last property needs its padding too, so length 5 with 6 bytes left is refused.
    const uint64_t padded = (uint64_t{length} + 3) / 4 * 4;
    if (length > left || padded > left) {
      *why =
          "property list truncated: " + place + ", key " +
          Quoted(property.key) + ", has a length of " + std::to_string(length) +
          (length > left ? "" : " (padded to " + std::to_string(padded) + ")") +
          " but " + Counted(left, "byte is", "bytes are") + " left";
      return false;
    }
    property.data.assign(bytes + at, bytes + at + length);
    at += size_t(padded);
    parsed.push_back(std::move(property));
  }
  if (at != size) {
    *why = "property list malformed: " + Counted(size - at, "byte", "bytes") +
           " after the last of its " + Counted(count, "property", "properties");
    return false;
  }
  *properties = std::move(parsed);
  return true;
}

const RegistrationProperty* FindHostProperty(
    const std::vector<RegistrationProperty>& properties, const char* key) {
  // The returned pointer refers into the caller's vector and holds only while that vector is alive
  // and unchanged.
  for (const RegistrationProperty& property : properties) {
    if (property.vendor == kHostVendorCode && property.key == key) {
      return &property;
    }
  }
  return nullptr;
}

std::string FourCharCodeOf(const std::vector<uint8_t>& data) {
  return data.size() == 4 ? Unreversed(data.data()) : std::string();
}

bool CheckEffectRegistration(const uint8_t* bytes, size_t size,
                             std::string* entryName, std::string* why) {
  std::vector<RegistrationProperty> properties;
  if (!ParseRegistrationProperties(bytes, size, &properties, why)) {
    return false;
  }
  const RegistrationProperty* kind = FindHostProperty(properties, "kind");
  if (kind == nullptr) {
    *why = "no \"kind\" property: not known to be an effect";
    return false;
  }
  // Checked before decoding, since FourCharCodeOf turns any other size into an empty string and
  // the message would lose the real length.
  if (kind->data.size() != 4) {
    *why = "the \"kind\" property holds " +
           Counted(kind->data.size(), "byte", "bytes") + ", 4 expected";
    return false;
  }
  const std::string code = FourCharCodeOf(kind->data);
  if (code != kEffectKindCode) {
    *why = "kind " + Quoted(code) + " is not an effect (" +
           Quoted(kEffectKindCode) + ")";
    return false;
  }
  const RegistrationProperty* entry = FindHostProperty(properties, "wx86");
  if (entry == nullptr) {
    *why = "no \"wx86\" property: no 32-bit Windows entry point is named";
    return false;
  }
  const std::vector<uint8_t>& data = entry->data;
  // The name stops at the first NUL and later bytes are ignored. Data of length 0 has no NUL, so
  // it is reported as unterminated, while a leading NUL is reported as an empty name.
  const auto end = std::find(data.begin(), data.end(), uint8_t{0});
  if (end == data.end()) {
    *why = "the \"wx86\" entry point name is not NUL-terminated";
    return false;
  }
  if (end == data.begin()) {
    *why = "the \"wx86\" entry point name is empty";
    return false;
  }
  *entryName = std::string(data.begin(), end);
  return true;
}

}  // namespace devhost
