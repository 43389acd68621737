#pragma once
// The junk rules as one scan uses them: taken from the freshly loaded lists at the
// scan's start and prepared once, so that each test during the walk is a match of
// prepared patterns without allocation. Paths use "/" and a folder path ends with "/".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/match_pattern.h"
#include "core/settings/rule_lists.h"

namespace tidyrex::cleanup {

// The lists a scan needs, in list order (active entries only where a list has flags).
struct RuleSnapshot {
    std::vector<MaskRule> masks;
    std::vector<TempFolderRule> tempFolders;
    std::vector<CustomFolderRule> customFolders;
    std::vector<std::string> fileExclusions;
    std::vector<std::string> folderExclusions;
    std::vector<std::string> emptyExclusions;
    // Every custom-folder entry, active or not (the quick scan looks them all up).
    std::vector<CustomFolderRule> allCustomFolders;
};

// The snapshot of loaded lists (LoadLists and LoadListOfCustomFolders already run).
RuleSnapshot SnapshotOf(const RuleLists& lists);

class ScanRules {
public:
    explicit ScanRules(const RuleSnapshot& snapshot);

    // The description of the first mask that matches the file, or nullptr. A mask with
    // a folder part ("*/cache/*.bin") needs the folder path to match that part as a whole.
    const std::string* MaskDescription(std::string_view folder, std::string_view name) const;
    // The index of the first mask from `from` on that matches the file; maskCount() when none.
    std::size_t NextMatchingMask(std::string_view folder, std::string_view name, std::size_t from = 0) const;
    std::size_t maskCount() const { return masks_.size(); }
    const std::string& maskDescription(std::size_t k) const { return masks_[k].description; }
    // A core-dump mask ("core", "core.*") counts only for a file that is a core dump.
    bool maskWantsCoreDump(std::size_t k) const { return masks_[k].coreDumpOnly; }
    // The first temporary-folder entry matching the folder (folder path, folder name) in
    // the four forms folder+name+"/", folder+name, name, name+"/"; nullopt when none.
    std::optional<::tidyrex::TempFolderMethod> TempFolderMethod(std::string_view folder, std::string_view name) const;
    // A file exclusion matches the file's name or its full path.
    bool IsFileExcluded(std::string_view folder, std::string_view name) const;
    // A folder exclusion (pattern + "*") matches folder+name+"/" or, failing that, the name.
    bool IsFolderExcluded(std::string_view folder, std::string_view name) const;
    // The same for a folder given by its full path ending with "/".
    bool IsFolderPathExcluded(std::string_view path) const;
    bool IsEmptyFolderExcluded(std::string_view folder, std::string_view name) const;
    // Indexes of the custom rules (into customRules()) whose pattern + "*" matches the
    // folder path, in list order; written into out (cleared first).
    void CustomRulesFor(std::string_view folderPath, std::vector<std::size_t>& out) const;

    // Quick-scan form: a folder exclusion pattern as written (no "*" added).
    bool MatchesFolderExclusionPlain(std::string_view text) const;
    // A mask compared whole with a bare name (masks with a folder part never match).
    bool NameMatchesAnyMask(std::string_view name) const;
    bool FileExclusionMatches(std::string_view text) const;

    struct Custom {
        Pattern folderStar;  // folder pattern + "*"
        Pattern mask;
        std::string folder;
        std::string description;
        std::string maskText;
        std::int32_t days;
    };
    const std::vector<Custom>& customRules() const { return custom_; }
    // Every custom-folder entry, active or not, as listed.
    const std::vector<CustomFolderRule>& allCustom() const { return allCustom_; }

    bool hasMasks() const { return !masks_.empty(); }
    bool hasTempFolders() const { return !temp_.empty(); }
    bool hasCustomFolders() const { return !custom_.empty(); }
    // Patterns that could not be read (an unclosed "["), for the log.
    const std::vector<std::string>& invalidPatterns() const { return invalid_; }

private:
    struct Mask {
        Pattern folder;  // with the trailing "/"; unused when !hasFolder
        Pattern name;
        Pattern whole;
        bool hasFolder;
        bool coreDumpOnly;
        std::string description;
    };
    struct Temp {
        Pattern pattern;
        ::tidyrex::TempFolderMethod method;
    };
    Pattern prepare(std::string_view text);

    std::vector<Mask> masks_;
    std::vector<Temp> temp_;
    std::vector<Custom> custom_;
    std::vector<CustomFolderRule> allCustom_;
    std::vector<Pattern> fileExcl_;
    std::vector<Pattern> folderExclStar_;
    std::vector<Pattern> folderExclPlain_;
    std::vector<Pattern> emptyExclStar_;
    std::vector<std::string> invalid_;
};

// True for a mask whose name part names core dumps: "core" or "core." and more (any
// case). Such a name is also common for data files, so the mask needs IsElfCoreDump.
bool IsCoreDumpMask(std::string_view mask);
// True when the first bytes of a file are an ELF header of type ET_CORE (either byte order).
bool IsElfCoreDump(std::string_view head);
// The bytes IsElfCoreDump needs.
inline constexpr std::size_t kElfHeadSize = 18;

// The newest last-write time (ns since the epoch) a file may have to be days old at now:
// now minus days, saturated at the lowest value, so that no number of days wraps round
// to a limit in the future (which would make every file old enough).
std::int64_t AgeLimitNs(std::int64_t nowNs, std::int32_t days);

// The two fixed lists of folder names (lower-cased bare names, compared exactly).
bool OnMaskSkipList(std::string_view name);
bool OnTempSkipList(std::string_view name);

}  // namespace tidyrex::cleanup
