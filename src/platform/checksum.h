#pragma once
// CRC-32 as IEEE 802.3 and gzip define it (reflected polynomial 0xEDB88320, initial
// value and result complemented). Crc32 is the fastest the system offers; the
// portable one is the table-driven reference every build has.

#include <cstddef>
#include <cstdint>

namespace tidyrex::platform {

// Continues a CRC over more bytes; start with crc = 0. Crc32(0, "123456789", 9) == 0xCBF43926.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);
std::uint32_t Crc32Portable(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace tidyrex::platform
