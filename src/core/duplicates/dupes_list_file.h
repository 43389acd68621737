#pragma once
// Saved result lists (.dupes): a header line with the search mode and the eight
// criteria ("-1" on, "0" off), then one line per file with fifteen quoted fields:
// path, size, creation year, month, day, hour, minute, second, the same six of the
// modification time, and the CRC-32 of the content ("0" when unreadable or empty).
// Lines end with CR LF; paths are kept byte for byte.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/duplicates/dup_results.h"
#include "core/duplicates/search_settings.h"
#include "core/duplicates/tdfl.h"
#include "platform/file_content.h"
#include "platform/locale.h"

namespace tidyrex::duplicates {

struct DupesSaveOutcome {
    bool ok = false;
    std::string error;
    // Paths that no line can hold (line breaks, NUL, a quote-comma-quote): not written, so
    // the list saved is partial; every other line is read back the way it was written.
    std::vector<std::string> skipped;
};

// The file rows of a result list, in list order.
std::vector<TDFL> FileRecords(const DupResults& results);

// Writes the list (atomically). Each file's checksum is read from its present content.
DupesSaveOutcome SaveDupesList(const std::filesystem::path& file, SearchMode mode, const DetectCriteria& criteria,
                               const std::vector<TDFL>& records, platform::ContentReader& reader);

struct DupesLoadOutcome {
    bool ok = false;
    std::optional<SearchMode> mode;          // the header's mode when it names one of the three
    std::optional<DetectCriteria> criteria;  // set once the header was read
    std::vector<TDFL> records;               // empty unless ok
    std::size_t errorLine = 0;               // 1-based
    std::string error;                       // "line N: ..." when !ok
    std::vector<std::string> merged;         // rows dropped: another row names the same file
};

// Reads a list. The first malformed line (a relative path, a NUL in a path among them)
// stops the load with an error naming it; the header's mode and criteria are still
// returned. An empty file is an empty list; a folder or another special file is an
// error. A leading UTF-8 BOM and fields past the last one are ignored. Rows that reach one file by several paths are merged
// into the first (see MergeSameFiles).
DupesLoadOutcome LoadDupesList(const std::filesystem::path& file);
// The same without looking at the disk (no merging).
DupesLoadOutcome ParseDupesList(std::string_view bytes);

// Drops every record whose path reaches (by lstat: same device and inode) the file of
// an earlier record, so one file is never listed as its own duplicate; returns the
// paths dropped. Records of missing files are kept.
std::vector<std::string> MergeSameFiles(std::vector<TDFL>& records);

// The proposed file name for a list saved at t: "mmddyyyy-hhnnss.dupes".
std::string ProposedListName(const platform::LocalDateTime& t);

}  // namespace tidyrex::duplicates
