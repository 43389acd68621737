#pragma once
// Paths as the analyzer keeps them: UTF-8 (raw bytes on Linux) strings ending in a
// separator, as the tree and the status line show them.

#include <filesystem>
#include <string>
#include <string_view>

namespace tidyrex::analyzer {

inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

inline bool IsSeparator(char c) { return c == '/' || c == kSeparator; }

inline std::filesystem::path PathOf(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

inline std::string TextOf(const std::filesystem::path& path) {
#ifdef _WIN32
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
#else
    return path.native();
#endif
}

inline std::string WithSeparator(std::string text) {
    if (text.empty() || !IsSeparator(text.back())) text.push_back(kSeparator);
    return text;
}

}  // namespace tidyrex::analyzer
