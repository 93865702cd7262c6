// Little- and big-endian fields of the file formats, read and appended.
#pragma once
#include <cstdint>
#include <vector>

namespace twl::kit {

// The bytes 34h 12h give 0x1234.
inline uint32_t le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift; as a promoted int, a high byte moved up by 24
// would reach the sign bit.
inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint32_t be32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }
inline void put_le16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); }
inline void put_le32(std::vector<uint8_t>& v, uint32_t x) { put_le16(v, x & 0xFFFF), put_le16(v, x >> 16); }
// Shifting down from 24 puts the top byte first.
inline void put_be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

}  // namespace twl::kit
