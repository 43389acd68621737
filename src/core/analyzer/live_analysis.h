#pragma once
// The analysis as the window runs it: the same rows, sizes and shares as
// AnalyzeFolder, but each row's size is reported as soon as it is known, and a
// stopped analysis keeps the sizes it finished.

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer_rows.h"
#include "core/analyzer/folder_size.h"
#include "platform/volumes.h"

namespace tidyrex::analyzer {

// Called on the analysing thread, in this order: listed once (rows without sizes),
// then for each row rowStarted and, unless stopped meanwhile, rowSized.
class LiveAnalysisSink {
public:
    virtual ~LiveAnalysisSink() = default;
    virtual void listed(const std::vector<AnalyzerRow>& rows) { (void)rows; }
    virtual void rowStarted(std::size_t index) { (void)index; }
    virtual void rowSized(std::size_t index, std::int64_t bytes) {
        (void)index;
        (void)bytes;
    }
};

// Rows as AnalyzeFolder lists them. Completed: sizes and shares as AnalyzeFolder
// gives them (all empty when the total is 0). Stopped: stopped is set, the rows
// sized before the stop keep their size, no row has a share. Never throws.
FolderAnalysis AnalyzeFolderLive(std::string_view folder, const platform::Volumes& volumes,
                                 const AnalyzerOptions& options = {}, std::stop_token stop = {},
                                 LiveAnalysisSink* sink = nullptr);

}  // namespace tidyrex::analyzer
