/*
 * Implements the finder's ASCII-only case folding, splits wildcard lists at semicolons, and runs
 * exclusion tests that try each prepared mask against a file's name, full path and parent folder.
 */
#include "core/duplicates/dup_match.h"

namespace tidyrex::duplicates {

namespace {

// Only A-Z change; every other byte, including each byte of a multi-byte UTF-8 character, passes
// through unchanged.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::vector<std::string> ParseWildcardList(std::string_view list) {
    std::vector<std::string> out;
    std::string current;
    for (char c : list) {
        if (c == ';') {
            // Each ';' closes an entry, empty ones included: "a;;b" gives "a" and "", and the
            // trailing "b" is dropped.
            out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return out;
}

ExclusionSet::ExclusionSet(const std::vector<std::string>& masks) {
    masks_.reserve(masks.size());
    for (const auto& m : masks) masks_.emplace_back(m);
}

bool ExclusionSet::excluded(std::string_view path, std::string_view name, std::string_view folder) const {
    for (const auto& m : masks_)
        if (m.matches(name) || m.matches(path) || m.matches(folder)) return true;
    return false;
}

bool ExclusionSet::matchesAny(std::string_view text) const {
    for (const auto& m : masks_)
        if (m.matches(text)) return true;
    return false;
}

bool ExclusionSet::excludedPath(std::string_view path) const {
    if (masks_.empty()) return false;
    // Trailing slashes are removed but a lone "/" stays. For example, "/a/b/" gives name "b" and
    // folder "/a/", and a path without any slash has an empty folder.
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::size_t slash = trimmed.rfind('/');
    std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    std::string_view folder = slash == std::string_view::npos ? std::string_view{} : trimmed.substr(0, slash + 1);
    return excluded(trimmed, name, folder);
}

}  // namespace tidyrex::duplicates
