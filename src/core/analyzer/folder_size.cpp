#include "core/analyzer/folder_size.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <utility>

#include "core/analyzer/path_text.h"
#include "core/analyzer/row_sort.h"

namespace tidyrex::analyzer {

namespace {

bool volumeReady(const platform::Volumes& volumes, std::string_view folder) {
    try {
        auto v = volumes.volumeOf(PathOf(folder));
        // A folder on no listed volume is read as it is: nothing says it is not ready.
        return !v || v->ready;
    } catch (...) {
        return false;
    }
}


// The visible files directly in folder, a hard-linked file once.
std::uint64_t directFiles(std::string_view folder, std::stop_token stop, platform::ListStatus* status) {
    std::uint64_t sum = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;
    try {
        auto st = platform::ListFolder(PathOf(folder), [&](const platform::DirEntry& e) {
            if (e.isFolder || e.hidden) return !stop.stop_requested();
            if (e.links > 1 && !linked.insert({e.device, e.inode}).second) return true;
            sum += e.size;
            return !stop.stop_requested();
        });
        if (status) *status = st;
    } catch (...) {
        if (status) *status = platform::ListStatus::Failed;
    }
    return sum;
}

}  // namespace

std::int64_t FolderTotalSize(std::string_view folder, std::stop_token stop, const AnalyzerOptions& options) {
    std::optional<std::uint64_t> device;
    if (options.oneFileSystem) {
        device = platform::DeviceOf(PathOf(folder));
        if (!device) return 0;
    }
    return ClampBytes(WalkRowSizes(folder, device, options, std::move(stop)).bytes);
}

std::int64_t DirectFilesSize(std::string_view folder, std::stop_token stop) {
    return ClampBytes(directFiles(folder, std::move(stop), nullptr));
}

std::int64_t ClampBytes(std::uint64_t bytes) {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(bytes, max));
}

platform::SizeWalkResult WalkRowSizes(std::string_view folder, std::optional<std::uint64_t> device,
                                   const AnalyzerOptions& options, std::stop_token stop) {
    platform::SizeWalkOptions walk;
    walk.device = device;
    walk.hardLinksOnce = true;
    walk.threads = options.threads;
    try {
        return platform::SumFolderSizes(PathOf(folder), walk, std::move(stop));
    } catch (...) {
        return {};  // out of memory or threads: the folder counts 0
    }
}

std::vector<platform::SizeWalkResult> WalkRowsSizes(std::string_view folder, const std::vector<std::string>& names,
                                                   std::optional<std::uint64_t> device, const AnalyzerOptions& options,
                                                   std::stop_token stop,
                                                   const std::function<void(std::size_t)>& started) {
    platform::SizeWalkOptions walk;
    walk.device = device;
    walk.hardLinksOnce = true;
    walk.threads = options.threads;
    std::vector<std::filesystem::path> paths;
    paths.reserve(names.size());
    const std::string base(folder);
    for (const auto& name : names) paths.push_back(PathOf(base + name + kSeparator));
    try {
        return platform::SumFolderSizesEach(paths, walk, std::move(stop), started);
    } catch (...) {
        return std::vector<platform::SizeWalkResult>(names.size());  // out of memory or threads: they count 0
    }
}

FolderAnalysis ListAnalyzerRows(std::string_view folderText, const platform::Volumes& volumes, RowListing& listing,
                                bool showHidden) {
    FolderAnalysis a;
    a.folder = WithSeparator(std::string(folderText));
    if (!volumeReady(volumes, a.folder)) {
        a.ready = false;
        return a;
    }

    // One listing gives the folder rows, the bytes of the files and the hidden entries.
    std::vector<std::string> folders;
    listing = RowListing{};
    bool anyHidden = false;
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;
    try {
        a.status = platform::ListFolder(PathOf(a.folder), [&](const platform::DirEntry& e) {
            const bool totalled = e.hidden && !showHidden;
            if (e.isFolder) {
                if (totalled) listing.hiddenFolders.push_back(e.name);
                else folders.push_back(e.name);
            } else if (e.links <= 1 || linked.insert({e.device, e.inode}).second) {
                (totalled ? listing.hiddenFilesBytes : listing.filesBytes) += e.size;
            }
            anyHidden = anyHidden || totalled;
            return true;
        });
    } catch (...) {
        a.status = platform::ListStatus::Failed;
        folders.clear();
        listing = RowListing{};
        anyHidden = false;
    }
    // The system's listing order is arbitrary on Linux; name order keeps the rows and
    // the order of equal sizes the same from one run to the next.
    std::sort(folders.begin(), folders.end(), [](const std::string& x, const std::string& y) {
        int c = CompareNames(x, y);
        return c != 0 ? c < 0 : x < y;
    });
    for (auto& name : folders) a.rows.push_back(AnalyzerRow{std::move(name), false, std::nullopt, std::nullopt});
    if (listing.filesBytes > 0) a.rows.push_back(AnalyzerRow{std::string(kFilesRow), true, std::nullopt, std::nullopt});
    if (anyHidden) a.rows.push_back(AnalyzerRow{std::string(kHiddenRow), true, std::nullopt, std::nullopt, true});
    return a;
}

FolderAnalysis AnalyzeFolder(std::string_view folderText, const platform::Volumes& volumes,
                             const AnalyzerOptions& options, std::stop_token stop, AnalyzeProgress* progress) {
    RowListing listing;
    FolderAnalysis a = ListAnalyzerRows(folderText, volumes, listing, options.showHidden);
    if (a.rows.empty()) return a;

    if (progress) progress->started(a.rows.size());
    std::optional<std::uint64_t> device;
    if (options.oneFileSystem) device = platform::DeviceOf(PathOf(a.folder));

    // The folder rows are measured in one walk, so both cores stay busy from the first
    // row to the last.
    std::vector<std::string> names;
    std::vector<std::size_t> rowOf;
    std::size_t hiddenRow = a.rows.size();
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].isHidden) hiddenRow = i;
        if (a.rows[i].isFiles) continue;
        names.push_back(a.rows[i].name);
        rowOf.push_back(i);
    }
    // The hidden folders are walked with the others; their bytes go to "[HIDDEN]".
    const std::size_t visibleFolders = names.size();
    for (const auto& name : listing.hiddenFolders) {
        names.push_back(name);
        rowOf.push_back(hiddenRow);
    }
    std::function<void(std::size_t)> started;
    // "[HIDDEN]" is reported in row order below, after the walk of its folders.
    if (progress)
        started = [&](std::size_t k) {
            if (k < visibleFolders) progress->rowStarted(rowOf[k]);
        };
    std::vector<platform::SizeWalkResult> walked = WalkRowsSizes(a.folder, names, device, options, stop, started);
    std::vector<TMyStruct_Analyzer> records;
    records.reserve(a.rows.size());
    for (std::size_t i = 0, k = 0; i < a.rows.size(); ++i) {
        const AnalyzerRow& row = a.rows[i];
        if (row.isHidden) {
            if (stop.stop_requested()) break;
            if (progress) progress->rowStarted(i);
            std::uint64_t bytes = listing.hiddenFilesBytes;
            for (std::size_t h = visibleFolders; h < walked.size(); ++h) {
                a.unreadableFolders += walked[h].unreadable;
                a.otherVolumeFolders += walked[h].otherDevice;
                bytes = walked[h].bytes > UINT64_MAX - bytes ? UINT64_MAX : bytes + walked[h].bytes;
            }
            records.push_back({row.name, ClampBytes(bytes)});
            continue;
        }
        if (row.isFiles) {
            if (stop.stop_requested()) break;
            if (progress) progress->rowStarted(i);
            // Taken from the listing above rather than by listing the folder again.
            if (listing.filesBytes > 0) records.push_back({row.name, ClampBytes(listing.filesBytes)});
            continue;
        }
        const platform::SizeWalkResult& w = walked[k++];
        a.unreadableFolders += w.unreadable;
        a.otherVolumeFolders += w.otherDevice;
        records.push_back({row.name, ClampBytes(w.bytes)});
    }
    if (stop.stop_requested()) {
        a.stopped = true;
        return a;
    }

    std::int64_t total = 0;
    for (const auto& r : records) {
        if (r.Size > std::numeric_limits<std::int64_t>::max() - total) total = std::numeric_limits<std::int64_t>::max();
        else total += r.Size;
    }
    a.total = total;
    if (total > 0) {
        // One record per row, in row order ("[FILES]" exists only with bytes), so a
        // sub-folder that happens to be named "[FILES]" cannot take the pseudo-row's size.
        for (std::size_t i = 0; i < a.rows.size() && i < records.size(); ++i) {
            a.rows[i].size = records[i].Size;
            a.rows[i].share = SharePercent(records[i].Size, total);
        }
    }
    return a;
}

}  // namespace tidyrex::analyzer
