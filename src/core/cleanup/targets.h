#pragma once
// The scan targets: the mounted volumes that can be cleaned (fixed, removable and
// remote), then the folders the user added (kept in "userpath.ini" in the data folder),
// each with a check mark remembered in the Options value `CheckedDrives`.
// Captions are full paths ending with "/" ("/", "/media/stick/", "/home/me/Work/").

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/scan.h"
#include "core/settings/options.h"
#include "platform/volumes.h"

namespace tidyrex::cleanup {

inline constexpr std::string_view kUserPathFile = "userpath.ini";

enum class TargetKind { Fixed, Removable, Remote, UserFolder };
// Section `Main`: `Fixed` "Hard Drive", `Removable` "Removable Drive", `Remote` "Remote Drive", `UserPath` "Folder".
TextRef TargetTypeText(TargetKind kind);

struct TargetRow {
    std::string caption;
    TargetKind kind = TargetKind::UserFolder;
    bool showSizes = false;       // fixed and remote volumes
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
    bool system = false;          // the volume holding "/"
    bool checked = false;
};

// The Scan button rule: at least one target checked, and with a standard scan at least
// one mode chosen, with a quick scan a base file holding at least one record.
bool CanStartScan(bool anyTargetChecked, bool standardScan, bool anyModeChosen, bool baseFileExists,
                  std::size_t baseRecords);

class TargetList {
public:
    // homeFolder: its volume is checked by default with the system volume (empty: none).
    TargetList(const platform::Volumes& volumes, std::filesystem::path dataFolder,
               std::filesystem::path homeFolder = {});

    // Rebuilds the rows: volumes in the seam's stable order, then the existing folders of
    // userpath.ini, then folders added during the run; the marks of the first 100 rows
    // are carried over by position. A line of userpath.ini is a path as bytes; when those
    // name no folder and are not UTF-8, their Windows-1252 reading is tried. A userpath.ini
    // that is there but cannot be read lists nothing, is reported in problems() and is
    // never written over.
    void FillTargetList();
    // Checks the rows named in `CheckedDrives` (pieces ending with ";", compared exactly).
    // With the value missing (the first start), adds the home folder as a folder row (unless
    // a row of that caption is listed) and checks only it; without an existing home folder,
    // checks the volume holding "/" and the fixed volume holding the home folder.
    void ApplyCheckedDrives(const Options& options);
    // Writes `CheckedDrives` from the marks.
    bool SaveCheckedDrives(Options& options) const;
    // Appends an unchecked folder row unless the same caption is listed, then rewrites
    // userpath.ini (the list is filled first if it never was, so the file's folders stay).
    // Returns true when a row was added. A folder whose path holds a line break is listed
    // but left out of the file; see problems().
    bool AddUserFolder(std::string path);
    // Removes the row when it is a user folder and rewrites userpath.ini.
    bool RemoveUserFolder(std::size_t row);
    // The captions of the checked rows, in list order.
    std::vector<std::string> CheckedTargets() const;
    // What went wrong with userpath.ini at the last fill, addition or removal: the file
    // could not be read or written, or a folder was left out of it. Empty when all went well.
    const std::vector<std::string>& problems() const { return problems_; }

    const std::vector<TargetRow>& rows() const { return rows_; }
    void SetChecked(std::size_t row, bool value) { rows_[row].checked = value; }
    bool IsUserFolder(std::size_t row) const { return rows_[row].kind == TargetKind::UserFolder; }
    std::filesystem::path userPathFile() const { return dataFolder_ / kUserPathFile; }

private:
    bool writeUserPaths();

    const platform::Volumes& volumes_;
    std::filesystem::path dataFolder_;
    std::filesystem::path homeFolder_;
    std::vector<TargetRow> rows_;
    std::vector<std::string> addedThisRun_;
    std::vector<std::string> problems_;
    bool filled_ = false;               // userpath.ini was read into the rows
    bool userPathsUnreadable_ = false;  // never save over a file that could not be read
};

}  // namespace tidyrex::cleanup
