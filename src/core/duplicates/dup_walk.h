#pragma once
// The duplicate search's first stage: the walk of the chosen folders into a table of
// the files that match the mask and are not excluded, in depth-first order, each file
// by its device and inode; then each file reached by several paths taken once.

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/duplicates/dup_search.h"

namespace tidyrex::duplicates {

// One scanned file. Folder paths and names are kept once in the file table; the texts
// of TDFL are made only for the files that are reported.
struct Scanned {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970 UTC
    std::int64_t created = 0;
    std::uint64_t device = 0, inode = 0;
    std::uint64_t nameOffset = 0;  // in FileTable::names
    std::uint32_t folder = 0;      // in FileTable::folders
    std::uint32_t nameLength : 31 = 0;
    std::uint32_t linked : 1 = 0;  // it had more than one hard link when it was looked at
};

struct FileTable {
    std::vector<Scanned> files;        // in scan order
    std::vector<std::string> folders;  // each with its separator
    std::string names;
    // Some file may have been met by two paths without being linked: one mounted on its
    // own, or one below a searched folder whose identity is not known.
    bool anyFileTwice = false;

    std::string_view name(std::uint32_t i) const { return {names.data() + files[i].nameOffset, files[i].nameLength}; }
    std::string path(std::uint32_t i) const {
        std::string p = folders[files[i].folder];
        p.append(name(i));
        return p;
    }
};

// Walks req.folders on req.readThreads threads. Roots that are not searched and folders
// that cannot be read are appended to problems; the progress hears the counts.
FileTable WalkFolders(const DupSearchRequest& req, DupProgress* progress, std::stop_token stop,
                      std::vector<DupProblem>& problems);

// A file reached by several paths is taken once: the path met first stays.
void DropSecondPaths(FileTable& table);

}  // namespace tidyrex::duplicates
