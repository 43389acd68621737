#pragma once
// The new-entry dialog without its drawing: the chosen place, the name and command
// fields, the mark that the user typed a name, what Browse fills in, when OK may be
// pressed, and the write itself.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/startup/operations.h"
#include "core/startup/startup_screen.h"

namespace tidyrex::startup {

class NewEntryForm {
public:
    // On show: the given place, the initial name, an empty command, no typed mark.
    // quotePaths: commands are read as typed in a shell (launchers), so a chosen file
    // whose path would be split or read specially is put in quotes.
    void Reset(std::string initialName, std::size_t place, bool quotePaths);
    void SetPlace(std::size_t place) { place_ = place; }
    // The user changed the name field: the typed mark is set.
    void NameEdited(std::string text);
    void SetPath(std::string text) { path_ = std::move(text); }
    // Browse chose a file: its command into the path field and, unless the user typed a
    // name, its file name (with extension) into the name field.
    void Browsed(const std::filesystem::path& file);
    // OK: both fields hold text.
    bool OkEnabled() const { return !name_.empty() && !path_.empty(); }

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    std::size_t place() const { return place_; }
    bool typed() const { return typed_; }

private:
    std::string name_, path_;
    std::size_t place_ = 0;
    bool typed_ = false;
    bool quotePaths_ = false;
};

// The command that starts this file as one argument: the path as it stands, or in single
// quotes when a blank, a quote or a backslash would otherwise change it.
std::string CommandForFile(std::string_view path);

// The first place the dialog offers (where nothing else is checked), or kPlaceCount.
std::size_t FirstOfferedPlace(const std::array<EntryPlace, kPlaceCount>& places);

// The row the list shows for an entry created at the place under name (to select it).
StartupEntry NewEntryRow(const StartupConfig& config, const EntryPlace& place, std::string_view name);

// The system launcher a new entry of that name at the place would hide from this user
// (a user launcher of the same file name takes its place), or nullopt.
std::optional<std::filesystem::path> SystemLauncherHiddenBy(const StartupConfig& config, const EntryPlace& place,
                                                            std::string_view name);

// Writes the new entry at the place: a registry value, or a launcher file named after
// name in the place's folder. NotApplicable for a place not offered.
OpResult CreateEntry(const StartupConfig& config, const EntryPlace& place, std::string_view name,
                     std::string_view command);

}  // namespace tidyrex::startup
