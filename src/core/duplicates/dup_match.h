#pragma once
// Wildcards of the duplicate finder: "*" any run (separators included), "?" one
// character, "[a-z]" a set with ranges and a leading "!" for the complement; letters
// A to Z compared without case, every other character exactly. An unclosed "[" is an
// ordinary character. Masks are prepared once per search.

#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::duplicates {

class DupMask {
public:
    explicit DupMask(std::string_view pattern);
    bool matches(std::string_view text) const;
    const std::string& pattern() const { return pattern_; }

private:
    enum class Kind { Generic, Any, Suffix, Exact };
    std::string pattern_;  // lower-cased A to Z
    Kind kind_ = Kind::Generic;
    std::string literal_;  // Suffix: the text after "*"; Exact: the whole pattern
};

// Splits a File Groups wildcard list: ";" ends an entry (empty entries are kept),
// text after the last ";" is dropped.
std::vector<std::string> ParseWildcardList(std::string_view list);

// Exclusion masks: a path is excluded when a mask matches its last component, the
// whole path, or its parent folder with a trailing separator.
class ExclusionSet {
public:
    explicit ExclusionSet(const std::vector<std::string>& masks);
    bool empty() const { return masks_.empty(); }
    // folderWithSeparator: the parent folder of path ending with "/".
    bool excluded(std::string_view path, std::string_view name, std::string_view folderWithSeparator) const;
    bool matchesAny(std::string_view text) const;
    // The same for a full path alone (parent and name taken from it).
    bool excludedPath(std::string_view path) const;

private:
    std::vector<DupMask> masks_;
};

// A-Z to a-z; nothing else changes.
std::string LowerAscii(std::string_view text);
bool EqualNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace tidyrex::duplicates
