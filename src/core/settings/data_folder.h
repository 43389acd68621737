#pragma once
// The per-user data folder and the copy of the program's default list files into
// it. The program folder's "config" is only read; the data folder's "Config" holds
// the lists the program reads and writes.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/options.h"
#include "platform/environment.h"

namespace tidyrex {

// One of the program's own line files (a list file, userpath.ini, qsm.ini, hidden.ini)
// as read. Missing is only a path where nothing is: a dangling symbolic link, a folder
// or a file that cannot be opened is Unreadable, so that it is never taken for an
// empty list and never saved over.
struct LineFile {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    std::vector<std::string> lines;  // Read: the lines as bytes (CR LF or LF ends one), no byte-order mark
    std::string error;               // Unreadable: the path and why

    bool unreadable() const { return state == State::Unreadable; }
};
LineFile ReadLineFile(const std::filesystem::path& path);
// The lines of such a file's bytes, as ReadLineFile gives them.
std::vector<std::string> LinesOfFile(std::string_view bytes);

// Appends the lines (CR LF) to a list file, creating it when missing; the file is
// replaced atomically. False with a reason when it cannot be read or written.
bool AppendListLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                     std::string* error = nullptr);

// The build date of this program (9 April 2009 as days since 30 December 1899): the
// stamp of the default list files last copied, kept in Config_Version.
inline constexpr double kBuildDate = 39912.0;

inline constexpr std::string_view kDataFolderName = "Pelmora Tidyrex";
inline constexpr std::string_view kConfigFolderName = "Config";
inline constexpr std::string_view kDisabledStartupFolderName = "Disabled_Startup";
inline constexpr std::string_view kProgramConfigFolderName = "config";
// Shown (not translated) when the default files could not all be copied.
inline constexpr std::string_view kCopyCancelledMessage = "File copy process cancelled";

// "<data home>/Pelmora Tidyrex".
std::filesystem::path DataFolderOf(const platform::Environment& env);
// "<data folder>/Config": the list files.
std::filesystem::path ConfigFolderOf(const std::filesystem::path& dataFolder);
// "<program folder>/config": the shipped default files.
std::filesystem::path ProgramConfigFolderOf(const platform::Environment& env);

struct DataFolderResult {
    bool copied = false;       // the default files were copied (or an attempt was made)
    bool copyFailed = false;   // some file was not copied: show kCopyCancelledMessage
    std::size_t filesCopied = 0;
    std::vector<std::string> errors;  // one line per file or folder that failed
};

// Start-up check: creates the data folder with "Config" and "Disabled_Startup" when
// missing and then copies the default files; with all three present, copies only
// when Config_Version is missing or differs from buildDate. After a copy (even a
// failed one) Config_Version is set to buildDate. Files of the same name are
// replaced one by one, each atomically; every other file is left alone.
DataFolderResult DataFolderCheck(const std::filesystem::path& dataFolder, const std::filesystem::path& programConfig,
                                 Options& options, double buildDate = kBuildDate);

// The Default button: creates missing folders and copies the default files in any
// case, then sets Config_Version to buildDate.
DataFolderResult RestoreDefaultFiles(const std::filesystem::path& dataFolder,
                                     const std::filesystem::path& programConfig, Options& options,
                                     double buildDate = kBuildDate);

}  // namespace tidyrex
