#pragma once
// Folder sizes and the analysis that fills the rows of one folder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer_rows.h"
#include "platform/dir_walk.h"
#include "platform/volumes.h"

namespace tidyrex::analyzer {

struct AnalyzerOptions {
    // Sizes do not cross into other volumes mounted below the analysed folder (such a
    // mount point counts 0 b), as users of disk analyzers expect.
    bool oneFileSystem = true;
    // Walk threads (0: the walk chooses).
    unsigned threads = 0;
    // Hidden folders listed one by one (and hidden files in "[FILES]"); off: they are
    // totalled in the one row "[HIDDEN]".
    bool showHidden = false;
};

// The busy panel's view of an analysis: the number of rows, then each row's index
// (from 0) as its size is taken, in row order. The rows are measured together:
// rowStarted may come from one of the walk's threads, one call at a time.
class AnalyzeProgress {
public:
    virtual ~AnalyzeProgress() = default;
    virtual void started(std::size_t rowCount) { (void)rowCount; }
    virtual void rowStarted(std::size_t index) { (void)index; }
};

struct FolderAnalysis {
    std::string folder;                 // the analysed folder, with a trailing separator
    bool ready = true;                  // false: its volume is not ready (no rows then)
    platform::ListStatus status = platform::ListStatus::Ok;  // of listing the folder itself
    std::vector<AnalyzerRow> rows;      // folders in name order, then "[FILES]"
    std::int64_t total = 0;             // sum of the rows' sizes: what the shares are of
    bool stopped = false;               // stopped before the end: sizes and shares stay empty
    std::uint64_t unreadableFolders = 0;  // folders below that could not be read (counted 0)
    std::uint64_t otherVolumeFolders = 0; // mount points below that were not entered
};

// Fills the rows of folder and their sizes and shares. Rows list the folder's visible
// sub-folders, "[FILES]" when its visible files directly in it hold any bytes, and
// "[HIDDEN]" when it holds hidden entries (with showHidden: every sub-folder, and every
// file in "[FILES]"). A folder row's size counts every file below it, hidden ones
// included; "[FILES]" counts the visible files directly in the folder; "[HIDDEN]" the
// hidden folders with all below them and the hidden files directly in the folder. So the
// rows add up to the folder's whole size, and shares (truncated) are of that sum. When
// that sum is 0, or the stop token fires, sizes and shares stay empty.
// Each file is read once, links are never followed, a hard-linked file counts once
// per row. Never throws.
FolderAnalysis AnalyzeFolder(std::string_view folder, const platform::Volumes& volumes,
                             const AnalyzerOptions& options = {}, std::stop_token stop = {},
                             AnalyzeProgress* progress = nullptr);

// What one listing gives besides the rows: the bytes "[FILES]" stands for, and the
// hidden entries "[HIDDEN]" stands for.
struct RowListing {
    std::uint64_t filesBytes = 0;
    std::uint64_t hiddenFilesBytes = 0;
    std::vector<std::string> hiddenFolders;
};

// The first step of both analyses: the folder's rows without sizes (sub-folders in name
// order, then "[FILES]" when the files directly in it hold bytes, then "[HIDDEN]" when
// hidden entries are totalled and there are any). Hard-linked files count once. ready
// is false (and nothing is listed) when the folder's volume is not ready. Never throws.
FolderAnalysis ListAnalyzerRows(std::string_view folder, const platform::Volumes& volumes, RowListing& listing,
                                bool showHidden = false);

// A byte count as the rows hold it: at most the largest 64-bit signed value.
std::int64_t ClampBytes(std::uint64_t bytes);

// The walk behind one folder row: every file below folder (hidden ones too), links not
// followed, a hard-linked file once, staying on device when given. Never throws: a walk
// that cannot run counts 0.
platform::SizeWalkResult WalkRowSizes(std::string_view folder, std::optional<std::uint64_t> device,
                                      const AnalyzerOptions& options, std::stop_token stop);

// The walks behind several folder rows (names of sub-folders of folder, which ends with
// its separator) in one walk on the shared threads; one result per name, in order.
// started receives the index in names of each one as it is taken up. Never throws.
std::vector<platform::SizeWalkResult> WalkRowsSizes(std::string_view folder, const std::vector<std::string>& names,
                                                   std::optional<std::uint64_t> device, const AnalyzerOptions& options,
                                                   std::stop_token stop,
                                                   const std::function<void(std::size_t)>& started = {});

// Bytes of every file below folder, hidden ones included; folders that cannot be read
// count 0; links are not followed; a hard-linked file counts once. With oneFileSystem
// the walk stays on the volume of folder. Partial when stopped. Never throws.
std::int64_t FolderTotalSize(std::string_view folder, std::stop_token stop = {},
                             const AnalyzerOptions& options = {});

// Bytes of the visible non-folder entries directly in folder (0 when it cannot be read).
std::int64_t DirectFilesSize(std::string_view folder, std::stop_token stop = {});

}  // namespace tidyrex::analyzer
