// The quick-scan base (qsm.ini): its quoted records, and the work lists a quick scan
// builds from them with a typical set of rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/quick_base.h"
#include "core/cleanup/rules.h"
#include "core/settings/data_folder.h"
#include "core/text/csv_line.h"
#include "fuzz_check.h"

namespace {

using namespace tidyrex;

const cleanup::ScanRules& Rules() {
    static const cleanup::ScanRules rules([] {
        cleanup::RuleSnapshot s;
        s.masks = {{"*.tmp", "Temporary file"}, {"~*.*", "Backup copy"}, {"*/cache/*.bin", "Cache"}};
        s.tempFolders = {{"*/cache", TempFolderMethod::CleanUp}, {"*/tmp", TempFolderMethod::Delete}};
        s.customFolders = {{"/tmp/", "*.log", "Old logs", 7}};
        s.allCustomFolders = s.customFolders;
        s.allCustomFolders.push_back({"/var/", "*", "Anything", 0});
        s.fileExclusions = {"*.iso", "/home/*/keep/*"};
        s.folderExclusions = {"*/.git/*", "[!a-z]*"};
        return s;
    }());
    return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = LinesOfFile(bytes);

    for (const auto& line : lines) {
        auto fields = SplitQuotedCsv(line);
        if (!fields) continue;
        // A record written from these fields reads back as them, unless a field holds a
        // quote (the format has no escape for one).
        bool quote = false;
        for (const auto& f : *fields) quote |= f.find('"') != std::string::npos;
        if (!quote) FUZZ_CHECK(SplitQuotedCsv(JoinQuotedCsv(*fields)) == *fields);
    }

    const std::vector<std::string> targets{"/", "/tmp"};
    cleanup::QuickWorkLists w = cleanup::BuildQuickWorkLists(lines, targets, Rules());
    FUZZ_CHECK(w.units() == w.maskFolders.size() + w.tempFolders.size() + w.customFolders.size());
    for (const auto& [method, path] : w.tempFolders) FUZZ_CHECK(method == 0 || method == 1);
    FUZZ_CHECK(w.units() <= 3 * lines.size());
    return 0;
}
