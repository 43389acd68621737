/*
 * Decides whether a session would ever start a launcher by running checks in a fixed order: the
 * main group, a non-blank Exec, OnlyShowIn and NotShowIn against the running desktop's names, and
 * last whether the TryExec program is an executable file, either at its own path or in a
 * searchPath folder. The first failing check is the only reason reported, so a launcher that has
 * no Exec and is also kept off by OnlyShowIn reports NoExec.
 */
#include "core/startup/launcher_check.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace tidyrex::startup {

namespace fs = std::filesystem;

namespace {

// Empty pieces are dropped, so "a;;b;" gives {"a", "b"} and an empty text gives nothing. The views
// point into text, so text must outlive the result.
std::vector<std::string_view> splitOn(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto at = text.find(sep);
        std::string_view part = text.substr(0, at);
        if (!part.empty()) out.push_back(part);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return out;
}

// Whether one of the running desktop's names is in a ";"-separated list of names.
bool listsDesktop(std::string_view list, std::string_view currentDesktop) {
    // The list is split once and each desktop name is compared exactly, case included, so "GNOME"
    // does not match "gnome".
    auto names = splitOn(list, ';');
    for (std::string_view d : splitOn(currentDesktop, ':'))
        for (std::string_view n : names)
            if (n == d) return true;
    return false;
}

bool executableFile(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    // A failed status, such as a missing file, counts as not executable. fs::status follows
    // symlinks, so a link to an executable regular file counts.
    if (ec || !fs::is_regular_file(st)) return false;
    constexpr fs::perms anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // Any one of the three execute bits is enough.
    return (st.permissions() & anyExec) != fs::perms::none;
}

}  // namespace

bool ProgramInstalled(std::string_view program, std::string_view searchPath) {
    if (program.empty()) return false;
    // A name with a slash anywhere is used as a path and not searched. A relative path is resolved
    // against the working directory.
    if (program.find('/') != std::string_view::npos) return executableFile(fs::path(std::string(program)));
    // Empty PATH entries are skipped by splitOn, so "::/bin" searches only /bin.
    for (std::string_view dir : splitOn(searchPath, ':'))
        if (executableFile(fs::path(std::string(dir)) / std::string(program))) return true;
    return false;
}

std::optional<NeverStarts> WhyNeverStarts(const DesktopEntry& entry, std::string_view currentDesktop,
                                          std::string_view searchPath) {
    if (!entry.hasMainGroup) return NeverStarts{NeverStartsWhy::NoMainGroup, {}};
    auto exec = entry.get("Exec");
    // An Exec made only of spaces and tabs counts as missing.
    if (!exec || exec->find_first_not_of(" \t") == std::string::npos) return NeverStarts{NeverStartsWhy::NoExec, {}};
    // With no current desktop, OnlyShowIn and NotShowIn are not looked at.
    if (!currentDesktop.empty()) {
        if (auto only = entry.get("OnlyShowIn"); only && !listsDesktop(*only, currentDesktop))
            return NeverStarts{NeverStartsWhy::OnlyShowIn, *only};
        if (auto notIn = entry.get("NotShowIn"); notIn && listsDesktop(*notIn, currentDesktop))
            return NeverStarts{NeverStartsWhy::NotShowIn, *notIn};
    }
    // An empty TryExec is ignored rather than reported as missing.
    if (auto tryExec = entry.get("TryExec"); tryExec && !tryExec->empty() && !ProgramInstalled(*tryExec, searchPath))
        return NeverStarts{NeverStartsWhy::TryExecMissing, *tryExec};
    return std::nullopt;
}

}  // namespace tidyrex::startup
