/*
 * Gives startup tests a configuration whose user, system and store folders all sit under one
 * temporary directory, with an in-memory registry. It also gives a check of written launchers
 * against desktop-file-validate. Tests write launcher files into those folders, then read them
 * back fresh through LoadStartupEntries via load() and row(). sessionStarts repeats a session's
 * lookup: the user folder is searched before the system folders, and the first file found decides.
 * withRunLocations must run before loading when a test needs the registry locations.
 */
#pragma once
// A startup configuration over real temporary folders and the in-memory registry.

#include <gtest/gtest.h>

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>

#include "core/startup/desktop_entry.h"
#include "core/startup/inventory.h"
#include "core/startup/operations.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex::startup {

// What desktop-file-validate says of a file: empty when it passes, its complaints when
// not; nullopt when the tool is not installed.
inline std::optional<std::string> DesktopFileProblems(const std::filesystem::path& file,
                                                      const std::filesystem::path& scratch) {
    // Worked out once per process: the tool counts as installed only when it is found in one of
    // these three folders, although posix_spawnp below searches PATH.
    static const bool installed = [] {
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
            if (std::filesystem::exists(std::filesystem::path(dir) / "desktop-file-validate")) return true;
        return false;
    }();
    if (!installed) return std::nullopt;
    std::filesystem::path out = scratch / "validate.out";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The tool's standard output goes to a file in the scratch folder. The file is truncated on
    // each run, so text from an earlier check never mixes into this result.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error goes to the same file, so complaints printed on either stream are read back
    // together.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string name = "desktop-file-validate", path = file.string();
    char* argv[] = {name.data(), path.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // A spawn failure is returned as a complaint rather than nullopt, so the test fails instead of
    // passing unchecked.
    if (rc != 0) return "cannot run desktop-file-validate";
    int status = 0;
    waitpid(pid, &status, 0);
    std::string said = test::ReadFile(out);
    // Passing needs a zero exit status and no "error" anywhere in the output; output with only
    // warnings still passes.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.find("error") == std::string::npos) return "";
    return said.empty() ? "desktop-file-validate failed" : said;
}

// Checks a written launcher with desktop-file-validate; says so once when the tool is missing.
#define EXPECT_VALID_DESKTOP_FILE(file, scratch)                                                  \
    do {                                                                                           \
        auto problems_ = DesktopFileProblems(file, scratch);                                      \
        if (!problems_) {                                                                          \
            static bool told_ = false;                                                             \
            if (!told_) std::cerr << "desktop-file-validate is not installed: files not validated\n"; \
            told_ = true;                                                                          \
        } else {                                                                                   \
            EXPECT_EQ(*problems_, "") << (file);                                                   \
        }                                                                                          \
    } while (false)

class StartupTest : public ::testing::Test {
protected:
    // Every folder is a path under the temporary directory, so tests never touch the session's
    // real folders. Nothing here creates these folders.
    StartupTest() {
        cfg.registry = &reg;
        cfg.userFolder = dir / "config/autostart";
        cfg.commonFolders = {dir / "xdg/autostart"};
        cfg.storeFolder = dir / "data/Pelmora Tidyrex/Disabled_Startup";
    }

    void withRunLocations() {
        cfg.runLocations = RunLocations();
        // RunServices keys are left missing, so any write to those two locations fails. The other
        // locations get empty keys.
        for (const auto& l : cfg.runLocations)
            if (l.keyPath.find("RunServices") == std::string::npos) reg.createKey(l.root, l.keyPath);
    }

    std::string launcher(const std::string& exec) { return "[Desktop Entry]\nType=Application\nExec=" + exec + "\n"; }

    std::vector<StartupEntry> load() { return LoadStartupEntries(cfg); }

    // The row with this name (and location, when given); fails the test when missing.
    StartupEntry row(const std::string& name, const std::string& location = {}) {
        // Each call loads all rows again, so the row found reflects every write made before it.
        for (const auto& r : load())
            if (r.Name == name && (location.empty() || r.Location == location)) return r;
        ADD_FAILURE() << "no row " << name << " " << location;
        return {};
    }

    // Whether a session starts the launcher of this file name: the user's file of that
    // name decides when there is one, else the system's.
    bool sessionStarts(const std::string& fileName) {
        std::vector<std::filesystem::path> folders{cfg.userFolder};
        folders.insert(folders.end(), cfg.commonFolders.begin(), cfg.commonFolders.end());
        for (const auto& folder : folders) {
            std::error_code ec;
            // A failing status check counts as absent and moves on to the next folder. A symlink
            // is judged by the link itself, not its target.
            if (!std::filesystem::exists(std::filesystem::symlink_status(folder / fileName, ec))) continue;
            // The first folder holding the name decides. If that launcher is switched off, later
            // folders are not consulted.
            return !IsSwitchedOff(ParseDesktopEntry(test::ReadFile(folder / fileName)));
        }
        // No folder holds the name, so nothing starts.
        return false;
    }

    std::string userLoc() const { return FolderDisplay(cfg.userFolder); }
    // Assumes commonFolders has at least one folder; front() on an empty list is undefined.
    std::filesystem::path commonFolder() const { return cfg.commonFolders.front(); }
    std::string commonLoc() const { return FolderDisplay(commonFolder()); }

    test::TempDir dir;
    platform::MemoryRegistry reg;
    StartupConfig cfg;
};

}  // namespace tidyrex::startup
