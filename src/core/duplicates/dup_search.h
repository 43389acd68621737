#pragma once
// The duplicate search: a scan of the chosen folders that records every matching,
// not excluded file once (by device and inode, however the folders overlap; the
// kernel's pseudo file systems such as proc and sysfs are never entered), then a
// detection that groups the files by the enabled criteria. Content is read only for
// files that can still have a match, once, with CRC-32 and a 128-bit hash in the same
// pass, so files of equal size and CRC-32 but different content never match.
//
// FoundDuplicates keeps the order of the pairwise algorithm it replaces: a class of
// equal files enters when its first scanned member is reached, its other members in
// descending scan order, then that first member.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/duplicates/search_settings.h"
#include "core/duplicates/tdfl.h"

namespace tidyrex::duplicates {

struct DupSearchRequest {
    std::vector<std::filesystem::path> folders;  // the checked rows, in list order
    SearchMode mode = SearchMode::UserSettings;
    std::string SearchMask;
    DetectCriteria criteria;
    std::vector<std::string> exclusions;  // the duplicate exclusion masks
    // The in-use test; files it reports are left out. Null: no file counts as in use.
    std::function<bool(const std::filesystem::path&)> isLocked;
    // The same test on many files at once (inUse[k] = 1 for paths[k] in use), where the
    // system can batch it; used instead of isLocked when set. Called from several threads.
    std::function<void(const std::vector<std::string>& paths, std::vector<unsigned char>& inUse)> areLocked;
    unsigned readThreads = 2;  // readers of the content pass
};

enum class DupPhase { Scanning, Detecting, Done };

// Live figures of a search; calls come from the searching thread (content reads may
// report from several threads, serialised by the engine).
class DupProgress {
public:
    virtual ~DupProgress() = default;
    virtual void phase(DupPhase) {}
    virtual void filesFound(std::uint64_t /*count*/) {}
    virtual void foldersVisited(std::uint64_t /*count*/) {}
    // Detection: done of total units (files to read, or records).
    virtual void detecting(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    virtual void duplicatesDetected(std::uint64_t /*count*/) {}
};

// Something the search left out, and why (the run goes on).
struct DupProblem {
    std::string path;
    std::string reason;
};

struct DupSearchResult {
    std::vector<TDFL> FoundDuplicates;
    std::uint64_t scanned = 0;      // files taken by the scan
    bool stopped = false;
    bool noMask = false;            // SearchMask was empty: nothing was searched
    std::vector<DupProblem> problems;
};

// Runs the search to its end or to a stop; what was found before a stop stays.
DupSearchResult RunDuplicateSearch(const DupSearchRequest& request, DupProgress* progress, std::stop_token stop);

}  // namespace tidyrex::duplicates
