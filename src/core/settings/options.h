#pragma once
// The Options catalogue: every shared setting with its kind and its default, in one
// place. Readers get the catalogue default when a value is missing, so no caller
// repeats a default. Values are read when needed, not cached.

#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace tidyrex {

enum class OptionKind { Bool, Integer, String, Date };

// One row of the catalogue (for listing and for `settings set`).
struct OptionInfo {
    std::string_view name;
    OptionKind kind;
    std::string_view defaultText;  // the default as shown to a user; "" where none
    bool hasDefault = true;        // false: a missing value means something of its own
    std::string_view note = {};    // how a missing value is read, where that needs saying
    bool inProductKey = false;     // stored in the product key itself, not in Options
    // The values an integer setting may be given (its meaning has no other numbers).
    std::int32_t minValue = INT32_MIN;
    std::int32_t maxValue = INT32_MAX;
};

// The whole catalogue of the Options key plus the product key's ExeName, in table order.
const std::vector<OptionInfo>& OptionCatalogue();
// The catalogue row of a name (matched without regard to case), or nullptr.
const OptionInfo* FindOption(std::string_view name);

// True when text is a valid value of the kind: true/false/1/0 (any case) for flags,
// a signed 32-bit number for integers, a finite number of days for dates, anything
// for strings.
bool OptionTextValid(OptionKind kind, std::string_view text);
// OptionTextValid of the setting's kind, and for integers inside its range.
bool OptionValueValid(const OptionInfo& info, std::string_view text);

// Scheduling priority of long work, from the `Priority` setting.
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
// 1..7 map in order; any other number gives Normal.
ThreadPriority PriorityFromSetting(std::int32_t value);

// Removal method chosen by the four exclusive flags.
enum class RemovalKind { Recycle, Permanently, RemoveToFolder, SecureRemove };
// "delete", "trash", "folder", "secure": the method as journaled and on the command line.
std::string_view RemovalMethodName(RemovalKind method);

// Typed accessors of the Options key. Each opens the key, reads, and closes it.
// Writers accept catalogue names only, each with its catalogue kind, so a value is
// never stored with two kinds.
class Options {
public:
    // dataFolder is the per-user data folder (for the default log path).
    Options(platform::Registry& registry, std::filesystem::path dataFolder);

    // Generic access by catalogue name, as text ("true"/"false" for flags, a number
    // for integers and dates). Missing values give nullopt.
    std::optional<std::string> rawText(std::string_view name) const;
    // Writes the value with the catalogue's kind; false for an unknown name or bad text.
    bool setFromText(std::string_view name, std::string_view text);
    // True when the value is stored.
    bool exists(std::string_view name) const;
    bool remove(std::string_view name);
    // The default of a catalogue value as text (the real path for LogFileName);
    // nullopt where a missing value has no default.
    std::optional<std::string> defaultText(std::string_view name) const;

    // Edited in the Options dialog.
    std::optional<std::string> Language() const;  // no default: the language layer falls back
    bool ShowSplash() const;
    bool AutoCheckFF() const;
    bool Sound() const;
    bool CheckForUpdates() const;
    bool UpdateUninstall() const;
    std::optional<bool> UpdateRecycleBin() const;  // missing = not asked yet
    bool ShowHF() const;
    bool ShowROF() const;
    bool ShowZL() const;
    bool ShowLNK() const;  // false for the scan while missing
    bool ShowLNKForDialog() const;  // the Options dialog shows true while missing
    bool Ignore_CDROM_Ref() const;
    bool Ignore_Removable_Ref() const;
    bool Ignore_Remote_Ref() const;
    bool Ignore_RAM_Ref() const;
    std::int32_t Priority() const;
    bool Recycle() const;
    bool Permanently() const;
    bool RemoveToFolder() const;
    bool SecureRemove() const;
    // The removal method: Recycle while Permanently is missing, else the first true
    // of Permanently, Recycle, RemoveToFolder, SecureRemove; nullopt when none is.
    std::optional<RemovalKind> CurrentRemovalKind() const;
    std::string RemoveFolder() const;
    bool LogToFile() const;
    std::optional<bool> LogToFileStored() const;  // the scan's log rules tell missing apart
    std::filesystem::path DefaultLogFileName() const;  // "sweeprx.log" in the data folder
    std::optional<std::string> LogFileName() const;
    std::int32_t LogMode() const;
    bool LogOverwrites() const;  // every LogMode but 1 overwrites
    bool LogLimit_on() const;
    bool LogLimit_onForScan() const;  // false while LogToFile is missing too
    std::int32_t LogLimitSize() const;

    // Written by the main window and its pages.
    std::optional<double> Config_Version() const;
    std::int32_t Height() const;
    std::int32_t Width() const;
    std::int32_t State() const;
    std::int32_t MenuWidth() const;
    std::optional<std::string> CheckedDrives() const;
    bool Default_Scan() const;
    bool MaskScan() const;
    std::optional<bool> CheckTemp() const;  // the start page and the scan read a missing value differently
    bool CheckTempForStartPage() const;    // true while missing
    bool CheckTempForScan() const;         // the scan skips the mode while missing
    bool FindEmpty() const;
    bool CheckCustom() const;
    std::int32_t DriveColumn() const;
    std::int32_t TypeColumn() const;
    std::int32_t TotalSizeColumn() const;
    std::int32_t FreeSpaceColumn() const;
    std::optional<std::int32_t> DriveList() const;  // missing: the page's designed height
    std::int32_t Simple_FileColumn() const;
    std::int32_t Simple_DescriptionColumn() const;
    std::int32_t Simple_SizeColumn() const;
    bool UserSettingsMode() const;
    bool FileGroupsMode() const;
    bool MP3FilesMode() const;

    // The product key's value: the full path of the program file.
    std::optional<std::string> ExeName() const;

    // Typed writers used across the program (each writes one value with its kind).
    bool setBool(std::string_view name, bool value);
    bool setInteger(std::string_view name, std::int32_t value);
    bool setString(std::string_view name, std::string_view value);
    bool setDate(std::string_view name, double value);

private:
    bool flag(std::string_view name) const;          // stored value or catalogue default
    std::int32_t number(std::string_view name) const;  // stored value or catalogue default
    bool write(std::string_view name, OptionKind kind, const platform::RegValue& value);

    std::optional<bool> readBool(std::string_view name) const;
    std::optional<std::int32_t> readInteger(std::string_view name) const;
    std::optional<std::string> readString(std::string_view name) const;
    std::optional<double> readDate(std::string_view name) const;

    platform::Registry& registry_;
    std::filesystem::path dataFolder_;
};

}  // namespace tidyrex
