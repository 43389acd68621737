#pragma once
// Shared pieces of the duplicate finder tests: file trees with set times, and a pair
// of different files with equal size and equal CRC-32.

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "platform/checksum.h"
#include "support/test_support.h"

namespace tidyrex::test {

inline void SetModified(const std::filesystem::path& p, std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    auto sys = system_clock::time_point(seconds(secondsSinceEpoch));
    std::filesystem::last_write_time(p, file_clock::from_sys(sys));
}

inline std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

inline std::uint32_t CrcOf(const std::string& s) { return platform::Crc32Portable(0, s.data(), s.size()); }

// A copy of `a` changed at one byte, with four bytes at `patchAt` chosen (CRC-32 is
// affine in the message bits) so that its CRC-32 equals that of `a`.
inline std::string CrcTwin(const std::string& a, std::size_t changeAt, std::size_t patchAt) {
    std::string b = a;
    b[changeAt] = static_cast<char>(b[changeAt] ^ 0x5A);
    const std::uint32_t zero = CrcOf(std::string(a.size(), '\0'));
    std::uint32_t basisV[32] = {}, basisM[32] = {};
    bool used[32] = {};
    for (int i = 0; i < 32; ++i) {
        std::string e(a.size(), '\0');
        e[patchAt + i / 8] = static_cast<char>(1 << (i % 8));
        std::uint32_t v = CrcOf(e) ^ zero, m = 1u << i;
        for (int bit = 31; bit >= 0 && v; --bit) {
            if (!(v >> bit & 1)) continue;
            if (!used[bit]) {
                used[bit] = true;
                basisV[bit] = v;
                basisM[bit] = m;
                v = 0;
                break;
            }
            v ^= basisV[bit];
            m ^= basisM[bit];
        }
    }
    std::uint32_t t = CrcOf(b) ^ CrcOf(a), mask = 0;
    for (int bit = 31; bit >= 0; --bit) {
        if (!(t >> bit & 1)) continue;
        if (!used[bit]) return {};
        t ^= basisV[bit];
        mask ^= basisM[bit];
    }
    for (int i = 0; i < 32; ++i)
        if (mask >> i & 1) b[patchAt + i / 8] = static_cast<char>(b[patchAt + i / 8] ^ (1 << (i % 8)));
    return b;
}

}  // namespace tidyrex::test
