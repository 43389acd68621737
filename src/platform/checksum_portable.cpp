// Table-driven CRC-32 (slicing by eight): the reference, and the implementation on
// systems without a faster one.

#include <array>

#include "platform/checksum.h"

namespace tidyrex::platform {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// t[0] advances the CRC by one byte. t[s][i] advances t[s-1][i] by one more byte, so it is byte i
// followed by s zero bytes. Eight lookups can therefore fold a whole 8-byte block at once.
constexpr Tables makeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = makeTables();

}  // namespace

std::uint32_t Crc32Portable(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Complementing on entry and exit makes crc = 0 the starting value. It also lets calls chain,
    // because a previous result's final complement is undone here.
    std::uint32_t c = ~crc;
    while (size >= 8) {
        // Only the first four bytes, read little-endian, meet the 32-bit running CRC. Byte 0 is
        // furthest from the block's end and so uses table 7, while byte 7 uses table 0.
        std::uint32_t lo = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                std::uint32_t(p[3]) << 24);
        std::uint32_t hi = std::uint32_t(p[4]) | std::uint32_t(p[5]) << 8 | std::uint32_t(p[6]) << 16 |
                           std::uint32_t(p[7]) << 24;
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size--) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace tidyrex::platform
