// Saved duplicate lists (.dupes): the reader, and the result list built from what it
// read with the selection, regrouping and exclusion rules run over it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/duplicates/dup_results.h"
#include "core/duplicates/dupes_list_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidyrex::duplicates;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DupesLoadOutcome loaded = ParseDupesList(bytes);
    if (!loaded.ok) {
        FUZZ_CHECK(loaded.records.empty());
        FUZZ_CHECK(loaded.errorLine > 0 && !loaded.error.empty());
        return 0;
    }
    for (const auto& r : loaded.records) {
        FUZZ_CHECK(!r.FullName.empty() && r.FullName.front() == '/');
        FUZZ_CHECK(r.FullName.find('\0') == std::string::npos);
    }
    if (loaded.records.size() > 2000) return 0;  // grouping is quadratic; nothing new past this

    // No disk: a file "exists" by a stable rule of its path, and goes missing later.
    auto exists = [](const std::string& p) { return std::hash<std::string>{}(p) % 4 != 0; };
    auto gone = [](const std::string& p) { return std::hash<std::string>{}(p) % 3 != 0; };
    const DetectCriteria criteria = loaded.criteria.value_or(DetectCriteria{});
    DupResults results;
    results.Build(loaded.records, loaded.mode.value_or(SearchMode::FileGroups), criteria, nullptr, exists);
    std::size_t files = results.fileRowCount();
    FUZZ_CHECK(files <= loaded.records.size());
    results.AutoSelect();
    (void)results.Buttons();
    results.Invert();
    if (!results.rows().empty()) {
        (void)results.groupSpan(results.rows().size() - 1);
        (void)results.TakeFileExclusions(results.rows().size() / 2, gone);
    }
    (void)results.MarkMissing(gone);
    results.Regroup(gone);
    FUZZ_CHECK(results.fileRowCount() <= files);
    if (!results.rows().empty()) results.RemoveFromList(0, gone);
    return 0;
}
