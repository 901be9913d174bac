// The registration resource's property list, read as the host reads it
// before it ever calls into a library: what the library is and the name of
// its entry point.
//
// Layout, all numbers little-endian: a 16-bit version 1, a 32-bit word, a
// 32-bit count, then the properties one after another. Each property: a
// four-character vendor code and a four-character key, each stored with its
// characters in reverse order; a 32-bit id; a 32-bit length; that many bytes
// of data; zero bytes up to a multiple of 4 that the length does not count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devhost {

// The vendor code of the host's own properties ("kind", "wx86", ...).
inline constexpr char kHostVendorCode[] = "5ZQW";
// The kind code of an effect.
inline constexpr char kEffectKindCode[] = "eFKT";

struct RegistrationProperty {
  std::string vendor;         // four characters, in reading order
  std::string key;            // four characters, in reading order
  uint32_t id = 0;            // 0 for every property the host defines
  std::vector<uint8_t> data;  // the counted bytes, without the padding
};

// Parses the whole list. On failure returns false, leaves *properties
// empty and puts the reason in *why: too short for its header, a version
// other than 1, a property that does not fit in the bytes left (its header,
// its data or its padding), or bytes left over after the last property.
bool ParseRegistrationProperties(const uint8_t* bytes, size_t size,
                                 std::vector<RegistrationProperty>* properties,
                                 std::string* why);

// The first property with the host's vendor code and this key, or null.
// Properties of other vendors are theirs, and the host passes over them.
const RegistrationProperty* FindHostProperty(
    const std::vector<RegistrationProperty>& properties, const char* key);

// Four bytes of data that hold a four-character code stored reversed, in
// reading order ("TKFe" gives "eFKT").
std::string FourCharCodeOf(const std::vector<uint8_t>& data);

// What the host checks before it loads a library as an effect: the list
// parses, its "kind" is an effect, and its "wx86" names the 32-bit Windows
// entry point (a NUL-terminated name, zero-filled). On success puts that
// name in *entryName; on failure returns false with the reason in *why.
bool CheckEffectRegistration(const uint8_t* bytes, size_t size,
                             std::string* entryName, std::string* why);

}  // namespace devhost
