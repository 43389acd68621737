/*
 * Tests the guard that stops a program running as administrator from working in folders owned by
 * another user, such as a home kept when running under sudo. Folder owners come from a map through
 * an OwnerLookup, so no real file system is read. ForeignPlaceForRoot returns the refused place
 * together with its owner, and ForeignHomeRefusal turns that into the text shown to the user.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/frame/home_guard.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using platform::FolderOwner;

TEST(HomeGuard, RootStopsOnlyAtAnotherUsersFolder) {
    const std::map<std::string, FolderOwner> owners = {
        {"/root", {0, "root"}},
        {"/root/.config", {0, "root"}},
        {"/home/alice", {1000, "alice"}},
        {"/home/alice/.config", {1000, "alice"}},
    };
    // A path missing from the map gives no owner, and the owner_unknown case shows that such a
    // path is not refused.
    OwnerLookup lookup = [&](const fs::path& p) -> std::optional<FolderOwner> {
        auto it = owners.find(p.string());
        if (it == owners.end()) return std::nullopt;
        return it->second;
    };
    struct Case {
        const char* name;
        bool administrator;
        std::vector<fs::path> roots;
        std::optional<std::string> foreign;  // the place refused
    } cases[] = {
        {"user_in_own_home", false, {"/home/alice", "/home/alice/.config"}, std::nullopt},
        {"user_never_refused", false, {"/root"}, std::nullopt},
        {"root_in_root_home", true, {"/root", "/root/.config"}, std::nullopt},
        {"root_with_user_home_kept_by_sudo", true, {"/home/alice", "/home/alice/.config"}, "/home/alice"},
        {"root_home_but_config_of_user", true, {"/root", "/home/alice/.config"}, "/home/alice/.config"},
        {"owner_unknown_is_not_refused", true, {"/nowhere"}, std::nullopt},
    };
    // In every case that refuses a place, the owner is the single non-root user in the map, so the
    // owner name is checked against that one entry.
    for (const auto& c : cases) {
        auto got = ForeignPlaceForRoot(c.administrator, c.roots, lookup);
        // A user who is not an administrator is never refused, even for the root folder, and an
        // administrator is refused as soon as any one root belongs to someone else.
        ASSERT_EQ(got.has_value(), c.foreign.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->path.string(), *c.foreign) << c.name;
            EXPECT_EQ(got->owner.name, "alice") << c.name;
        }
    }
}

TEST(HomeGuard, RefusalNamesThePlaceTheOwnerAndTheWayOut) {
    // Each fragment only has to appear somewhere in the text; the order and the rest of the
    // wording are free.
    std::string text = ForeignHomeRefusal({"/home/alice", {1000, "alice"}}, "tidyrex-cli");
    for (const char* part : {"/home/alice", "belongs to alice", "settings, lists, journal, Trash",
                             "\"tidyrex-cli\" without sudo", "\"sudo -H tidyrex-cli\""})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
}

}  // namespace
}  // namespace tidyrex
