#pragma once
// Fixed facts of the program shown by its windows.

#include <string_view>

namespace tidyrex {

inline constexpr std::string_view kApplicationTitle = "Pelmora Tidyrex 2009";
inline constexpr std::string_view kVersionText = "3.33";
inline constexpr int kVersionMajor = 3;
inline constexpr int kVersionMinor = 33;
inline constexpr std::string_view kVendorName = "Pelmora Software";

}  // namespace tidyrex
