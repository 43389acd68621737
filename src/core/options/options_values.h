#pragma once
// The values the Options dialog shows and edits: how they are read from the Options
// key (with the dialog's own defaults), what "Set as Default" puts back, and how OK
// writes them. No widgets here; the dialog copies these to and from its controls.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/options.h"

namespace tidyrex::options {

struct OptionsValues {
    // Settings page
    bool ShowHF = true;
    bool ShowROF = true;
    bool ShowZL = false;
    bool ShowLNK = true;
    bool AutoCheckFF = true;
    bool ShowSplash = true;
    bool Sound = true;
    bool CheckForUpdates = false;
    bool UpdateUninstall = false;
    bool UpdateRecycleBin = false;
    std::int32_t Priority = 4;
    // Removal method page
    RemovalKind removal = RemovalKind::Recycle;
    std::string RemoveFolder;
    // Log file page
    bool LogToFile = true;
    std::string LogFileName;
    bool logAppend = true;
    bool LogLimit_on = true;
    std::string LogLimitSize = "512";  // the text of the limit field
    // References tab
    bool Ignore_CDROM_Ref = true;
    bool Ignore_Removable_Ref = true;
    bool Ignore_Remote_Ref = true;
    bool Ignore_RAM_Ref = true;
    // Language page: the chosen file name; "" while none is chosen
    std::string Language;

    bool operator==(const OptionsValues&) const = default;
};

inline constexpr std::int32_t kMinPriority = 1;
inline constexpr std::int32_t kMaxPriority = 7;
inline constexpr std::string_view kDefaultLanguage = "english.lng";

// The stored values, each missing one replaced by the dialog's default. The log file
// is always defaultLogFile; a stored LogMode other than 1 shows Overwrite; a priority
// outside 1..7 shows 4; the language is left empty (the language list decides it).
OptionsValues ReadOptionsValues(const Options& options, const std::filesystem::path& defaultLogFile);

// "Set as Default": every value back to its default, except Sound, CheckForUpdates,
// UpdateUninstall and UpdateRecycleBin, which keep their current state.
OptionsValues DefaultOptionsValues(const OptionsValues& current, const std::filesystem::path& defaultLogFile);

// The limit field as a number of kilobytes: a whole number from 0 to 2147483647,
// blanks around it allowed; nullopt otherwise.
std::optional<std::int32_t> ParseLogLimit(std::string_view text);

// Writes the values in the order of the dialog's OK. Stops at the first value the
// store refuses and returns its name (nullopt when everything was written). The
// limit field must have been checked with ParseLogLimit first.
std::optional<std::string> WriteOptionsValues(Options& options, const OptionsValues& values);

// The hint of the priority slider: caption, ": ", the position, and " (Min)" at 1 or
// " (Max)" at 7.
std::string PriorityHint(std::string_view caption, std::int32_t position);

}  // namespace tidyrex::options
