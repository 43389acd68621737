/*
 * Reads and writes the list of folders to search, and parses the flag fields of the program's list
 * files. LoadFolderList splits the file into quoted CSV rows of path and flag and keeps only rows
 * naming existing folders; SaveFolderList writes rows back in that form.
 */
#include "core/duplicates/folder_list.h"

#include <charconv>

#include "core/text/csv_line.h"
#include "core/text/encoding.h"
#include "platform/file_io.h"

namespace tidyrex::duplicates {

// Trims spaces only, then accepts "true" in any ASCII case or a whole-text non-zero integer: " -1
// " and "5" are true; "0", "", "yes" and "1.0" are false.
bool FlagIsTrue(std::string_view text) {
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.size() == 4) {
        std::string lower;
        for (char c : t) lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
        if (lower == "true") return true;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && value != 0;
}

std::vector<SearchFolder> LoadFolderList(const std::filesystem::path& configFolder,
                                         const std::filesystem::path& documentsFolder) {
    std::vector<SearchFolder> rows;
    std::error_code ec;
    const auto file = configFolder / kFolderListFile;
    // A file whose existence cannot be checked counts as missing; one that exists but cannot be
    // read gives no rows.
    if (!std::filesystem::exists(file, ec)) {
        rows.push_back({documentsFolder.string(), true});
        return rows;
    }
    auto bytes = platform::ReadFileBytes(file);
    if (!bytes) return rows;
    // Paths are kept byte for byte: on this system a path is bytes, not text.
    for (const auto& line : SplitLines(*bytes)) {
        if (line.empty()) continue;
        auto fields = SplitQuotedCsv(line);
        SearchFolder row;
        if (fields && !fields->empty()) {
            row.path = (*fields)[0];
            row.checked = fields->size() >= 2 && FlagIsTrue((*fields)[1]);
        } else {
            row.path = line;
            row.checked = false;
        }
        if (row.path.empty() || !std::filesystem::is_directory(row.path, ec)) continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool SaveFolderList(const std::filesystem::path& configFolder, const std::vector<SearchFolder>& rows,
                    std::string* error) {
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        // A line break in a path would split its line; such a folder cannot be kept here.
        if (row.path.find_first_of("\r\n") != std::string::npos) continue;
        lines.push_back(JoinQuotedCsv({row.path, row.checked ? "-1" : "0"}));
    }
    std::error_code ec;
    // A failure here is left for the write to report.
    std::filesystem::create_directories(configFolder, ec);
    return platform::WriteFileAtomic(configFolder / kFolderListFile, JoinLinesCrLf(lines), error);
}

}  // namespace tidyrex::duplicates
