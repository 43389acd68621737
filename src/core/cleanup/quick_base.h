#pragma once
// The quick-scan base: the places where removals after a standard scan found junk,
// kept in "qsm.ini" in the data folder (one quoted record per line: "-1" for a file
// or "0" for a folder, name, folder, description), and the short work lists a quick
// scan builds from it.
//
// The names and folders of the records are paths, so a line is kept as its bytes: a
// line is never re-encoded, and one odd line changes no other.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/cleanup/rules.h"
#include "platform/locale.h"

namespace tidyrex::cleanup {

inline constexpr std::string_view kQuickBaseFile = "qsm.ini";

// What the start page shows about the base.
struct BaseInfo {
    bool present = false;            // the file exists and is not empty
    std::size_t records = 0;         // lines of the base
    std::uint64_t bytes = 0;         // size of the file
    platform::LocalDateTime lastUpdate;  // its last write, local time
};

class QuickBase {
public:
    explicit QuickBase(std::filesystem::path dataFolder);

    // Adds the record of a removed item (name ends with "/" for a folder) unless its
    // description is the empty-folder one or an equal line (any letter case) is there.
    void RecordRemovedItem(std::string_view name, std::string_view folder, std::string_view description,
                           std::string_view emptyFolderDescription);
    // Writes every line to qsm.ini (replacing it atomically); false with a reason on failure.
    // A base that was never loaded takes the file's lines first, so none is lost; a file
    // that could not be read is never written over. A record holding a line break is
    // left out and listed in notSaved().
    bool SaveBase(std::string* error = nullptr);
    // Loads the base from the file when it exists and is not empty, and describes it.
    // A file that is there but cannot be read shows as no base; readError() says why.
    BaseInfo ShowBaseInfo();
    // Deletes qsm.ini and empties the base; false when the file could not be deleted.
    bool ClearBase();

    const std::vector<std::string>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    const std::string& readError() const { return readError_; }
    // The records the last SaveBase left out (they hold a line break).
    const std::vector<std::string>& notSaved() const { return notSaved_; }
    std::filesystem::path file() const { return dataFolder_ / kQuickBaseFile; }

private:
    void setLines(std::vector<std::string> lines);

    std::filesystem::path dataFolder_;
    std::vector<std::string> lines_;
    std::unordered_set<std::string> folded_;
    bool loaded_ = false;       // lines_ reflect the file (loaded, cleared or found missing)
    std::string readError_;     // the file is there but could not be read
    std::vector<std::string> notSaved_;
};

// The three work lists of a quick scan.
struct QuickWorkLists {
    std::vector<std::string> maskFolders;                    // folder paths ending with "/"
    std::vector<std::pair<int, std::string>> tempFolders;    // 1 = clean up contents, 0 = the folder as a whole
    struct Custom {
        std::string folder;
        std::string description;
        std::string mask;
        std::int32_t days = 0;
    };
    std::vector<Custom> customFolders;

    std::size_t units() const { return maskFolders.size() + tempFolders.size() + customFolders.size(); }
};

// Turns the base lines into work lists for the checked targets. Records that cannot be
// read (fewer than four fields) are skipped; folders that no longer exist are dropped.
QuickWorkLists BuildQuickWorkLists(const std::vector<std::string>& baseLines,
                                   const std::vector<std::string>& checkedTargets, const ScanRules& rules);

}  // namespace tidyrex::cleanup
