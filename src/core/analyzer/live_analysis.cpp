/*
 * Lists a folder's rows, then sizes them one by one in row order, reporting each step to the sink,
 * and finally totals them and gives each row its share. The hidden row sums the hidden files'
 * bytes with a walk of every hidden folder, the files row takes the listed files' bytes, and each
 * folder row is its own walk, bound to the folder's device when oneFileSystem is set. A stop ends
 * the loop, leaves later rows unsized and skips the total and shares.
 */
#include "core/analyzer/live_analysis.h"

#include <cstdint>
#include <limits>

#include "core/analyzer/path_text.h"
#include "platform/dir_walk.h"

namespace tidyrex::analyzer {

FolderAnalysis AnalyzeFolderLive(std::string_view folderText, const platform::Volumes& volumes,
                                 const AnalyzerOptions& options, std::stop_token stop, LiveAnalysisSink* sink) {
    RowListing listing;
    FolderAnalysis a = ListAnalyzerRows(folderText, volumes, listing, options.showHidden);
    if (!a.ready) return a;
    if (sink) sink->listed(a.rows);
    if (a.rows.empty()) return a;

    std::optional<std::uint64_t> device;
    if (options.oneFileSystem) device = platform::DeviceOf(PathOf(a.folder));

    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        if (sink) sink->rowStarted(i);
        // rowStarted comes before the stop check, so the last started row may never get rowSized.
        if (stop.stop_requested()) break;
        AnalyzerRow& row = a.rows[i];
        std::int64_t bytes = 0;
        if (row.isHidden) {
            std::uint64_t sum = listing.hiddenFilesBytes;
            bool cut = false;
            for (const auto& name : listing.hiddenFolders) {
                platform::SizeWalkResult walked = WalkRowSizes(a.folder + name + kSeparator, device, options, stop);
                if (walked.stopped || stop.stop_requested()) {
                    cut = true;
                    break;
                }
                a.unreadableFolders += walked.unreadable;
                a.otherVolumeFolders += walked.otherDevice;
                // Saturates at UINT64_MAX instead of wrapping when the hidden folders add up past
                // it.
                sum = walked.bytes > UINT64_MAX - sum ? UINT64_MAX : sum + walked.bytes;
            }
            // A stop inside any hidden folder's walk drops the whole hidden row, even the folders
            // already summed.
            if (cut) break;
            bytes = ClampBytes(sum);
        } else if (row.isFiles) {
            bytes = ClampBytes(listing.filesBytes);
        } else {
            platform::SizeWalkResult walked = WalkRowSizes(a.folder + row.name + kSeparator, device, options, stop);
            // A walk cut short by Stop has no size to show.
            if (walked.stopped || stop.stop_requested()) break;
            a.unreadableFolders += walked.unreadable;
            a.otherVolumeFolders += walked.otherDevice;
            bytes = ClampBytes(walked.bytes);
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
        // Saturating sum: rows whose sizes together pass the int64 maximum give that maximum as
        // the total.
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
