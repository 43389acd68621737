#pragma once
// The folders to search (dupes.ini in the configuration folder): one line per row,
// "path","-1" for a checked row and "path","0" for an unchecked one, CR LF.

#include <filesystem>
#include <string>
#include <vector>

namespace tidyrex::duplicates {

inline constexpr const char* kFolderListFile = "dupes.ini";

struct SearchFolder {
    std::string path;
    bool checked = true;
    bool operator==(const SearchFolder&) const = default;
};

// Reads the list. Rows whose path is not an existing folder are dropped; a line with
// one field gives an unchecked row. When the file does not exist: the documents
// folder, checked.
std::vector<SearchFolder> LoadFolderList(const std::filesystem::path& configFolder,
                                         const std::filesystem::path& documentsFolder);
// Writes the list (atomically); false with a message on failure.
bool SaveFolderList(const std::filesystem::path& configFolder, const std::vector<SearchFolder>& rows,
                    std::string* error = nullptr);

// A flag field of the program's list files: "-1", any non-zero number or "True".
bool FlagIsTrue(std::string_view text);

}  // namespace tidyrex::duplicates
