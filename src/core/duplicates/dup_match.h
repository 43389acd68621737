#pragma once
// Wildcards of the duplicate finder: the same language as the cleanup rules
// (core/text/match_pattern.h), but folding A-Z only, the rule of the name comparison,
// so that a mask never takes a name the comparison would tell apart. Masks are
// prepared once per search.

#include <string>
#include <string_view>
#include <vector>

#include "core/text/match_pattern.h"

namespace tidyrex::duplicates {

// The shared pattern under the name the search uses.
class DupMask {
public:
    explicit DupMask(std::string_view pattern) : pattern_(pattern, CaseFold::AsciiOnly) {}
    bool matches(std::string_view text) const { return pattern_.matches(text); }
    const std::string& pattern() const { return pattern_.text(); }

private:
    Pattern pattern_;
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
    std::vector<Pattern> masks_;
};

// Name and tag comparison: A-Z to a-z, nothing else changes.
bool EqualNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace tidyrex::duplicates
