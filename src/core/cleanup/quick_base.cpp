#include "core/cleanup/quick_base.h"

#include <chrono>
#include <system_error>

#include "core/settings/data_folder.h"
#include "core/text/csv_line.h"
#include "core/text/encoding.h"
#include "core/text/format.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace tidyrex::cleanup {

namespace fs = std::filesystem;

QuickBase::QuickBase(fs::path dataFolder) : dataFolder_(std::move(dataFolder)) {}

void QuickBase::setLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    folded_.clear();
    for (const auto& l : lines_) folded_.insert(FoldCase(l));
}

void QuickBase::RecordRemovedItem(std::string_view name, std::string_view folder, std::string_view description,
                                  std::string_view emptyFolderDescription) {
    if (description == emptyFolderDescription) return;
    const bool isFolder = !name.empty() && name.back() == '/';
    std::string line = JoinQuotedCsv({isFolder ? "0" : "-1", std::string(name), std::string(folder),
                                      std::string(description)});
    if (folded_.insert(FoldCase(line)).second) lines_.push_back(std::move(line));
}

bool QuickBase::SaveBase(std::string* error) {
    notSaved_.clear();
    if (!loaded_) {
        // Records learnt before the base was ever loaded go after the file's own.
        std::vector<std::string> learnt = std::move(lines_);
        LineFile stored = ReadLineFile(file());
        if (stored.unreadable()) readError_ = stored.error;
        while (!stored.lines.empty() && stored.lines.back().empty()) stored.lines.pop_back();
        setLines(std::move(stored.lines));
        loaded_ = !stored.unreadable();
        for (auto& line : learnt)
            if (folded_.insert(FoldCase(line)).second) lines_.push_back(std::move(line));
    }
    if (!readError_.empty()) {
        if (error) *error = readError_ + "; not saved, so that its records are not lost";
        return false;
    }
    std::vector<std::string> lines;
    for (const auto& line : lines_) {
        if (HasLineBreak(line)) notSaved_.push_back(EscapeLineBreaks(line));
        else lines.push_back(line);
    }
    std::error_code ec;
    fs::create_directories(dataFolder_, ec);
    return platform::WriteFileAtomic(file(), JoinLinesCrLf(lines), error);
}

BaseInfo QuickBase::ShowBaseInfo() {
    BaseInfo info;
    LineFile stored = ReadLineFile(file());
    readError_ = stored.error;
    loaded_ = !stored.unreadable();
    if (stored.state != LineFile::State::Read) return info;
    // The file's own size and times, through a link if it is one.
    auto st = platform::StatTarget(file());
    if (!st || st->kind != platform::EntryKind::File || st->size == 0) return info;
    std::vector<std::string> lines = std::move(stored.lines);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    setLines(std::move(lines));
    info.present = true;
    info.records = lines_.size();
    info.bytes = st->size;
    std::int64_t ns = st->modifiedNs ? st->modifiedNs : st->createdNs;
    info.lastUpdate = ToLocal(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns))));
    return info;
}

bool QuickBase::ClearBase() {
    std::error_code ec;
    fs::remove(file(), ec);
    setLines({});
    loaded_ = !ec;
    if (!ec) readError_.clear();
    return !ec;
}

namespace {

bool underAnyTarget(const std::vector<Pattern>& targets, std::string_view folder) {
    for (const auto& t : targets)
        if (t.matches(folder)) return true;
    return false;
}

// A folder path ending with "/" as (its parent with "/", its bare name).
std::pair<std::string_view, std::string_view> splitFolder(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    std::size_t slash = folder.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), folder};
    return {folder.substr(0, slash + 1), folder.substr(slash + 1)};
}

bool isFolder(const std::string& path) {
    auto st = platform::StatEntry(path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path);
    return st && st->kind == platform::EntryKind::Folder;
}

}  // namespace

QuickWorkLists BuildQuickWorkLists(const std::vector<std::string>& baseLines,
                                   const std::vector<std::string>& checkedTargets, const ScanRules& rules) {
    QuickWorkLists w;
    std::vector<Pattern> targets;
    for (auto t : checkedTargets) {
        if (t.empty() || t.back() != '/') t += '/';
        targets.emplace_back(LiteralPattern(t) + "*");
    }
    std::unordered_set<std::string> maskSeen, tempSeen;
    for (const auto& line : baseLines) {
        auto fields = SplitQuotedCsv(line);
        if (!fields || fields->size() < 4) continue;
        const std::string& flag = (*fields)[0];
        const std::string& name = (*fields)[1];
        const std::string& folder = (*fields)[2];
        if (!underAnyTarget(targets, folder)) continue;
        const std::string full = folder + name;

        // 1. Folders to search by masks: files that a plain name mask matched.
        if (flag == "-1" && rules.NameMatchesAnyMask(name) &&
            !(rules.FileExclusionMatches(name) && rules.FileExclusionMatches(full)) &&
            maskSeen.insert(FoldCase(folder)).second)
            w.maskFolders.push_back(folder);

        // 2. Temporary folders: the holding folder cleaned up, or the item removed whole.
        // Tested in the forms of the standard scan, so that a learnt place is a temporary
        // folder exactly when a standard scan would take it for one (a pattern wrapped in
        // "*" would take "src/cachet/" for "*/cache").
        if (!rules.MatchesFolderExclusionPlain(folder) && !rules.MatchesFolderExclusionPlain(full)) {
            auto [parent, folderName] = splitFolder(folder);
            auto method = rules.TempFolderMethod(parent, folderName);
            if (method == TempFolderMethod::CleanUp) {
                if (tempSeen.insert("1" + FoldCase(folder)).second) w.tempFolders.emplace_back(1, folder);
            } else {
                std::string_view bare = name;
                if (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
                // Only where a standard scan would take the folder whole: a learnt file
                // record never turns a folder made later at its place into junk.
                auto byName = rules.TempFolderMethod(folder, bare);
                if (byName == TempFolderMethod::Delete && tempSeen.insert("0" + FoldCase(full)).second)
                    w.tempFolders.emplace_back(0, full);
            }
        }

        // 3. Custom folders: the first entry, active or not, whose mask and folder fit.
        const CustomFolderRule* rule = nullptr;
        for (const auto& c : rules.allCustom()) {
            if (Pattern(c.mask).matches(name) && Pattern(c.folder + "*").matches(folder)) {
                rule = &c;
                break;
            }
        }
        if (rule && !(rules.FileExclusionMatches(name) && rules.FileExclusionMatches(full)))
            w.customFolders.push_back({folder, rule->description, rule->mask, rule->days});
    }
    // 4. Places that no longer exist are left out of this scan (not out of the base).
    std::erase_if(w.maskFolders, [](const std::string& f) { return !isFolder(f); });
    std::erase_if(w.tempFolders, [](const auto& p) { return !isFolder(p.second); });
    std::erase_if(w.customFolders, [](const auto& c) { return !isFolder(c.folder); });
    return w;
}

}  // namespace tidyrex::cleanup
