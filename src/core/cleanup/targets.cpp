/*
 * Builds the list of scan targets: the mounted fixed, removable and remote volumes, then the
 * user's own folders read from a line file in the data folder. FillTargetList rebuilds the rows
 * and keeps check marks by position. ApplyCheckedDrives and SaveCheckedDrives move those marks to
 * and from the "CheckedDrives" option as ";"-terminated captions. AddUserFolder and
 * RemoveUserFolder change the folder rows and rewrite the file at once, and folders added in this
 * run survive a refill even when writing failed. Every caption ends with "/", and captions compare
 * exactly.
 */
#include "core/cleanup/targets.h"

#include <system_error>

#include "core/settings/data_folder.h"
#include "core/text/csv_line.h"
#include "core/text/encoding.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace tidyrex::cleanup {

namespace fs = std::filesystem;

TextRef TargetTypeText(TargetKind kind) {
    switch (kind) {
        case TargetKind::Fixed: return {"Main", "Fixed", "Hard Drive"};
        case TargetKind::Removable: return {"Main", "Removable", "Removable Drive"};
        case TargetKind::Remote: return {"Main", "Remote", "Remote Drive"};
        case TargetKind::UserFolder: return {"Main", "UserPath", "Folder"};
    }
    // Reached only for a value outside the enum's four kinds.
    return {"Main", "UserPath", "Folder"};
}

namespace {

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

bool isFolder(const std::string& caption) {
    auto st = platform::StatTarget(caption);
    return st && st->kind == platform::EntryKind::Folder;
}

}  // namespace

bool CanStartScan(bool anyTargetChecked, bool standardScan, bool anyModeChosen, bool baseFileExists,
                  std::size_t baseRecords) {
    if (!anyTargetChecked) return false;
    // A standard scan needs a chosen mode; a quick scan needs an existing base file with at least
    // one record, so a base file with 0 records gives false.
    return standardScan ? anyModeChosen : baseFileExists && baseRecords > 0;
}

TargetList::TargetList(const platform::Volumes& volumes, fs::path dataFolder, fs::path homeFolder)
    : volumes_(volumes), dataFolder_(std::move(dataFolder)), homeFolder_(std::move(homeFolder)) {}

void TargetList::FillTargetList() {
    // Marks are kept by position, at most 100 of them: when a volume appears or vanishes, the
    // marks after it land on other rows.
    std::vector<bool> marks;
    for (std::size_t i = 0; i < rows_.size() && i < 100; ++i) marks.push_back(rows_[i].checked);
    rows_.clear();
    for (const auto& v : volumes_.list()) {
        TargetRow row;
        row.caption = withSlash(v.root.string());
        row.system = v.system;
        switch (v.kind) {
            case platform::VolumeKind::Fixed: row.kind = TargetKind::Fixed; break;
            case platform::VolumeKind::Removable: row.kind = TargetKind::Removable; break;
            case platform::VolumeKind::Remote: row.kind = TargetKind::Remote; break;
            // This continue skips the volume in the outer loop, not just the switch.
            default: continue;  // optical, RAM and unknown volumes are not cleaned
        }
        row.showSizes = row.kind != TargetKind::Removable;
        row.totalBytes = v.totalBytes;
        row.freeBytes = v.freeBytes;
        rows_.push_back(std::move(row));
    }
    problems_.clear();
    std::vector<std::string> folders;
    LineFile file = ReadLineFile(userPathFile());
    // Set even when reading fails, so AddUserFolder does not refill again.
    filled_ = true;
    // Remembered so that writeUserPaths refuses to overwrite a file whose folders were never
    // loaded.
    userPathsUnreadable_ = file.unreadable();
    if (userPathsUnreadable_) problems_.push_back(file.error);
    for (auto& line : file.lines) {
        if (line.empty()) continue;
        // A path is its bytes; a line in the old code page may name a UTF-8 folder.
        if (!isFolder(line) && !IsValidUtf8(line) && isFolder(DecodeAnsiLine(line))) line = DecodeAnsiLine(line);
        // Captions end with "/": a hand-written "/srv/data" is the folder "/srv/data/" once.
        folders.push_back(withSlash(std::move(line)));
    }
    // Appended after the file's lines so a folder whose write failed still shows until the program
    // ends.
    for (const auto& f : addedThisRun_) folders.push_back(f);
    for (const auto& f : folders) {
        bool listed = false;
        // A folder whose caption equals a volume row's (for example "/") or an earlier folder
        // row's is left out, so each caption has one row.
        for (const auto& r : rows_) listed |= r.caption == f;
        if (listed || !isFolder(f)) continue;  // missing folders drop out at the next write
        rows_.push_back({f, TargetKind::UserFolder, false, 0, 0, false, false});
    }
    for (std::size_t i = 0; i < marks.size() && i < rows_.size(); ++i) rows_[i].checked = marks[i];
}

void TargetList::ApplyCheckedDrives(const Options& options) {
    auto value = options.CheckedDrives();
    // No value means the option was never saved (first start).
    if (!value) {
        // First start: a desktop's junk is in the user's home folder, so that folder is
        // the target (as a folder row); the volumes stay listed, unchecked.
        if (!homeFolder_.empty() && isFolder(homeFolder_.string())) {
            const std::string home = withSlash(homeFolder_.string());
            // A home of "/" would only repeat the root volume row, so it falls through to the
            // volume choice.
            if (home != "/") {
                AddUserFolder(home);
                for (auto& r : rows_) r.checked = r.caption == home;
                return;
            }
        }
        // No home folder: the system volume, and the one holding the user's files when that is another.
        std::string home;
        if (!homeFolder_.empty())
            if (auto v = volumes_.volumeOf(homeFolder_)) home = withSlash(v->root.string());
        for (auto& r : rows_)
            r.checked = r.kind == TargetKind::Fixed && (r.system || r.caption == home);
        return;
    }
    std::string_view v = *value;
    // For "/;/home/me/;" the pieces are "/" and "/home/me/"; for "a;b" only "a". Rows not named
    // keep the mark they have.
    for (std::size_t pos = 0;;) {
        std::size_t semi = v.find(';', pos);
        if (semi == std::string_view::npos) break;  // text after the last ";" is no piece
        std::string_view piece = v.substr(pos, semi - pos);
        for (auto& r : rows_)
            if (r.caption == piece) r.checked = true;
        pos = semi + 1;
    }
}

bool TargetList::SaveCheckedDrives(Options& options) const {
    std::string value;
    for (const auto& r : rows_)
        if (r.checked) value += r.caption + ";";
    return options.setString("CheckedDrives", value);
}

bool TargetList::writeUserPaths() {
    problems_.clear();
    if (userPathsUnreadable_) {
        problems_.push_back(userPathFile().string() + ": not saved: it could not be read, so saving would lose its folders");
        return false;
    }
    std::vector<std::string> lines;
    for (const auto& r : rows_) {
        if (r.kind != TargetKind::UserFolder) continue;
        // Such a caption would come back as two lines when the file is read.
        if (HasLineBreak(r.caption)) {
            problems_.push_back(EscapeLineBreaks(r.caption) + ": not saved in " + std::string(kUserPathFile) + ": the path holds a line break");
            continue;
        }
        lines.push_back(r.caption);
    }
    std::error_code ec;
    // A failure here is not checked, because WriteFileAtomic then fails and reports its own error.
    fs::create_directories(dataFolder_, ec);
    std::string error;
    if (platform::WriteFileAtomic(userPathFile(), JoinLinesCrLf(lines), &error)) return true;
    problems_.push_back(error);
    return false;
}

bool TargetList::AddUserFolder(std::string path) {
    if (path.empty()) return false;
    // Filling first lets the duplicate check see the volume rows and the folders from the file.
    if (!filled_) FillTargetList();
    problems_.clear();
    path = withSlash(std::move(path));
    // Linux folders differ by letter case, so captions compare exactly.
    for (const auto& r : rows_)
        if (r.caption == path) return false;
    // The new row is unchecked. The result is true even when the write fails; the error is then in
    // problems_.
    rows_.push_back({path, TargetKind::UserFolder, false, 0, 0, false, false});
    addedThisRun_.push_back(path);
    writeUserPaths();
    return true;
}

bool TargetList::RemoveUserFolder(std::size_t row) {
    problems_.clear();
    // Volume rows cannot be removed.
    if (row >= rows_.size() || rows_[row].kind != TargetKind::UserFolder) return false;
    std::string caption = rows_[row].caption;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    // Also dropped from this run's additions, so a refill does not bring it back from there.
    std::erase(addedThisRun_, caption);
    writeUserPaths();
    return true;
}

std::vector<std::string> TargetList::CheckedTargets() const {
    std::vector<std::string> out;
    for (const auto& r : rows_)
        if (r.checked) out.push_back(r.caption);
    return out;
}

}  // namespace tidyrex::cleanup
