#include "core/analyzer/live_analysis.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "core/analyzer/path_text.h"
#include "core/analyzer/row_sort.h"
#include "platform/dir_walk.h"

namespace tidyrex::analyzer {

namespace {

constexpr auto kMaxBytes = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::int64_t clampBytes(std::uint64_t bytes) { return static_cast<std::int64_t>(std::min(bytes, kMaxBytes)); }

bool volumeReady(const platform::Volumes& volumes, const std::string& folder) {
    try {
        auto v = volumes.volumeOf(PathOf(folder));
        return !v || v->ready;
    } catch (...) {
        return false;
    }
}

}  // namespace

FolderAnalysis AnalyzeFolderLive(std::string_view folderText, const platform::Volumes& volumes,
                                 const AnalyzerOptions& options, std::stop_token stop, LiveAnalysisSink* sink) {
    FolderAnalysis a;
    a.folder = WithSeparator(std::string(folderText));
    if (!volumeReady(volumes, a.folder)) {
        a.ready = false;
        return a;
    }

    std::vector<std::string> folders;
    std::uint64_t filesBytes = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;
    try {
        a.status = platform::ListFolder(PathOf(a.folder), [&](const platform::DirEntry& e) {
            if (e.hidden) return true;
            if (e.isFolder) folders.push_back(e.name);
            else if (e.links <= 1 || linked.insert({e.device, e.inode}).second) filesBytes += e.size;
            return true;
        });
    } catch (...) {
        a.status = platform::ListStatus::Failed;
        folders.clear();
        filesBytes = 0;
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& x, const std::string& y) {
        int c = CompareNames(x, y);
        return c != 0 ? c < 0 : x < y;
    });
    for (auto& name : folders) a.rows.push_back(AnalyzerRow{std::move(name), false, std::nullopt, std::nullopt});
    if (filesBytes > 0) a.rows.push_back(AnalyzerRow{std::string(kFilesRow), true, std::nullopt, std::nullopt});
    if (sink) sink->listed(a.rows);
    if (a.rows.empty()) return a;

    std::optional<std::uint64_t> device;
    if (options.oneFileSystem) device = platform::DeviceOf(PathOf(a.folder));

    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        if (sink) sink->rowStarted(i);
        if (stop.stop_requested()) break;
        AnalyzerRow& row = a.rows[i];
        std::int64_t bytes = 0;
        if (row.isFiles) {
            bytes = clampBytes(filesBytes);
        } else {
            platform::SizeWalkOptions walk;
            walk.device = device;
            walk.hardLinksOnce = true;
            walk.threads = options.threads;
            platform::SizeWalkResult walked;
            try {
                walked = platform::SumFolderSizes(PathOf(a.folder + row.name + kSeparator), walk, stop);
            } catch (...) {
                walked = {};  // out of memory or threads: the folder counts 0
            }
            // A walk cut short by Stop has no size to show.
            if (walked.stopped || stop.stop_requested()) break;
            a.unreadableFolders += walked.unreadable;
            a.otherVolumeFolders += walked.otherDevice;
            bytes = clampBytes(walked.bytes);
        }
        row.size = bytes;
        if (sink) sink->rowSized(i, bytes);
    }
    if (stop.stop_requested()) {
        a.stopped = true;
        return a;
    }

    std::int64_t total = 0;
    for (const auto& r : a.rows) {
        std::int64_t s = r.size.value_or(0);
        total = s > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                      : total + s;
    }
    a.total = total;
    for (auto& r : a.rows) {
        if (total > 0) r.share = SharePercent(r.size.value_or(0), total);
        else r.size.reset();  // nothing to share out: the cells stay empty
    }
    return a;
}

}  // namespace tidyrex::analyzer
