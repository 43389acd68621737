/*
 * Locates the per-user data folder and its config folder, reads line list files, and keeps the
 * config folder filled from the program's own config folder. ReadLineFile tells an absent file
 * apart from one that exists but cannot be read. DataFolderCheck copies when a folder is missing
 * or the Config_Version stamp differs from the build date; RestoreDefaultFiles always copies. Both
 * go through copyAndStamp, which collects errors without stopping and stamps the version
 * afterwards. AppendListLines adds lines by rewriting the whole file.
 */
#include "core/settings/data_folder.h"

#include <system_error>

#include "core/text/encoding.h"
#include "platform/file_io.h"

namespace tidyrex {

namespace fs = std::filesystem;

fs::path DataFolderOf(const platform::Environment& env) { return env.dataHome() / std::string(kDataFolderName); }

fs::path ConfigFolderOf(const fs::path& dataFolder) { return dataFolder / std::string(kConfigFolderName); }

fs::path ProgramConfigFolderOf(const platform::Environment& env) {
    return env.programFolder() / std::string(kProgramConfigFolderName);
}

LineFile ReadLineFile(const fs::path& path) {
    LineFile file;
    auto unreadable = [&](std::string why) {
        file.state = LineFile::State::Unreadable;
        file.error = path.string() + ": " + std::move(why);
        return file;
    };
    std::error_code ec;
    fs::file_status link = fs::symlink_status(path, ec);
    // The type is checked before ec because a missing path may also set ec. Absent means the
    // default-constructed LineFile, not an error.
    if (link.type() == fs::file_type::not_found) return file;
    if (ec) return unreadable("cannot be reached (" + ec.message() + ")");
    fs::file_status target = fs::status(path, ec);
    // A dangling link is reported as unreadable rather than treated like an absent file.
    if (target.type() == fs::file_type::not_found && fs::is_symlink(link))
        return unreadable("is a symbolic link to a missing file");
    if (ec) return unreadable("cannot be reached (" + ec.message() + ")");
    // A folder or a pipe in the file's place: never read as an empty list, never waited on.
    if (!fs::is_regular_file(target)) return unreadable("is not a regular file");
    auto bytes = platform::ReadFileBytes(path);
    if (!bytes) return unreadable("exists but cannot be read");
    file.state = LineFile::State::Read;
    // Any byte-order mark is removed before the bytes are split into lines.
    file.lines = LinesOfFile(*bytes);
    return file;
}

std::vector<std::string> LinesOfFile(std::string_view bytes) { return SplitLines(WithoutBom(bytes)); }

namespace {

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Creates the data folder and its two sub-folders; failures show up in the copy.
void createFolders(const fs::path& dataFolder) {
    std::error_code ec;
    // Each error is ignored; copyDefaults finds a missing config folder and reports it.
    fs::create_directories(dataFolder, ec);
    fs::create_directory(dataFolder / std::string(kDisabledStartupFolderName), ec);
    fs::create_directory(ConfigFolderOf(dataFolder), ec);
}

void copyDefaults(const fs::path& dataFolder, const fs::path& programConfig, DataFolderResult& result) {
    result.copied = true;
    auto failed = [&](std::string message) {
        result.copyFailed = true;
        result.errors.push_back(std::move(message));
    };
    // Records the failure and stops, while copied stays true.
    if (!isFolder(programConfig)) return failed(programConfig.string() + ": no such folder");
    fs::path target = ConfigFolderOf(dataFolder);
    if (!isFolder(target)) return failed(target.string() + ": cannot be created");

    std::error_code ec;
    fs::recursive_directory_iterator it(programConfig, ec), end;
    if (ec) return failed(programConfig.string() + ": " + ec.message());
    // The non-throwing increment is used; an iteration error ends the copy, and files already
    // copied stay in place.
    for (; it != end; it.increment(ec)) {
        if (ec) return failed(programConfig.string() + ": " + ec.message());
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        // The source layout is mirrored, so programConfig/a/b.txt goes to the config folder's
        // a/b.txt.
        fs::path relative = it->path().lexically_relative(programConfig);
        fs::path to = target / relative;
        if (relative.has_parent_path()) fs::create_directories(to.parent_path(), fileEc);
        auto bytes = platform::ReadFileBytes(it->path());
        if (!bytes) {
            failed(it->path().string() + ": cannot be read");
            continue;
        }
        std::string error;
        // Each file is written atomically. A failure is recorded and the loop moves on to the next
        // file.
        if (!platform::WriteFileAtomic(to, *bytes, &error)) {
            failed(error);
            continue;
        }
        ++result.filesCopied;
    }
}

DataFolderResult copyAndStamp(const fs::path& dataFolder, const fs::path& programConfig, Options& options,
                              double buildDate) {
    DataFolderResult result;
    copyDefaults(dataFolder, programConfig, result);
    // Stamped even after a failure, so a broken copy is not retried at every start.
    if (!options.setDate("Config_Version", buildDate)) result.errors.push_back("Config_Version cannot be written");
    return result;
}

}  // namespace

DataFolderResult DataFolderCheck(const fs::path& dataFolder, const fs::path& programConfig, Options& options,
                                 double buildDate) {
    // All three folders must exist to skip creating them.
    bool complete = isFolder(dataFolder) && isFolder(ConfigFolderOf(dataFolder)) &&
                    isFolder(dataFolder / std::string(kDisabledStartupFolderName));
    if (complete) {
        std::optional<double> stamp = options.Config_Version();
        // An exact match with the build date means nothing needs doing, and the result is empty.
        if (stamp && *stamp == buildDate) return {};
    } else {
        // Incomplete folders are always filled with a copy, whatever the stamp says.
        createFolders(dataFolder);
    }
    return copyAndStamp(dataFolder, programConfig, options, buildDate);
}

DataFolderResult RestoreDefaultFiles(const fs::path& dataFolder, const fs::path& programConfig, Options& options,
                                     double buildDate) {
    // Unlike DataFolderCheck, this always copies, overwriting the user's files with the program's
    // own.
    createFolders(dataFolder);
    return copyAndStamp(dataFolder, programConfig, options, buildDate);
}

bool AppendListLines(const std::filesystem::path& file, const std::vector<std::string>& lines, std::string* error) {
    std::string bytes;
    std::error_code ec;
    // An error from exists is treated like an absent file, which is then created with only the new
    // lines.
    if (std::filesystem::exists(file, ec)) {
        auto old = platform::ReadFileBytes(file);
        if (!old) {
            if (error) *error = "cannot read " + file.string();
            return false;
        }
        bytes = std::move(*old);
        // Adds a line break after a last line that lacks one, so the first new line does not join
        // it.
        if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    }
    for (const auto& line : lines) bytes += line + "\r\n";
    // The old content plus the new lines replace the file atomically.
    return platform::WriteFileAtomic(file, bytes, error);
}

}  // namespace tidyrex
