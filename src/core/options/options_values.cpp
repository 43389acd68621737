/*
 * Converts between the stored Options settings and the flat OptionsValues record the dialog edits.
 * ReadOptionsValues fills the record from the store, DefaultOptionsValues builds the record for
 * "Set as Default", and WriteOptionsValues writes it back one setting at a time. ParseLogLimit
 * turns the limit field's text into a number, and the write step uses it with a fallback.
 * PriorityHint formats the slider's hint.
 */
#include "core/options/options_values.h"

#include <charconv>

namespace tidyrex::options {

OptionsValues ReadOptionsValues(const Options& o, const std::filesystem::path& defaultLogFile) {
    OptionsValues v;
    v.ShowHF = o.ShowHF();
    v.ShowROF = o.ShowROF();
    v.ShowZL = o.ShowZL();
    v.ShowLNK = o.ShowLNKForDialog();
    v.AutoCheckFF = o.AutoCheckFF();
    v.ShowSplash = o.ShowSplash();
    v.Sound = o.Sound();
    v.CheckForUpdates = o.CheckForUpdates();
    v.UpdateUninstall = o.UpdateUninstall();
    // The stored value is optional here; a missing one shows as unchecked.
    v.UpdateRecycleBin = o.UpdateRecycleBin().value_or(false);
    std::int32_t p = o.Priority();
    // A stored 0 or 9, for example, shows as 4, the middle of 1..7.
    v.Priority = (p >= kMinPriority && p <= kMaxPriority) ? p : 4;
    v.removal = o.CurrentRemovalKind().value_or(RemovalKind::Recycle);
    v.RemoveFolder = o.RemoveFolder();
    v.LogToFile = o.LogToFile();
    // Any stored log file name is ignored; the field always starts at the default path passed in.
    v.LogFileName = defaultLogFile.string();
    // Only a LogMode of exactly 1 means append; 0, 2 or any other value shows Overwrite.
    v.logAppend = o.LogMode() == 1;
    v.LogLimit_on = o.LogLimit_on();
    v.LogLimitSize = std::to_string(o.LogLimitSize());
    v.Ignore_CDROM_Ref = o.Ignore_CDROM_Ref();
    v.Ignore_Removable_Ref = o.Ignore_Removable_Ref();
    v.Ignore_Remote_Ref = o.Ignore_Remote_Ref();
    v.Ignore_RAM_Ref = o.Ignore_RAM_Ref();
    return v;
}

// Starts from a default-constructed record, so the member initializers supply every default.
// Unlike ReadOptionsValues, it sets Language to kDefaultLanguage instead of leaving it empty.
OptionsValues DefaultOptionsValues(const OptionsValues& current, const std::filesystem::path& defaultLogFile) {
    OptionsValues v;
    v.Sound = current.Sound;
    v.CheckForUpdates = current.CheckForUpdates;
    v.UpdateUninstall = current.UpdateUninstall;
    v.UpdateRecycleBin = current.UpdateRecycleBin;
    v.LogFileName = defaultLogFile.string();
    v.Language = std::string(kDefaultLanguage);
    return v;
}

std::optional<std::int32_t> ParseLogLimit(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // A single leading '+' is skipped here because from_chars does not accept it. A lone "+" is
    // refused, and "+-5" parses as -5 and is then refused.
    std::size_t start = text.front() == '+' ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), n);
    // The whole trimmed text must be consumed, so "12kb" is refused. A value too large for int32
    // sets ec, so "2147483648" is refused.
    if (ec != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
}

// Not transactional: settings before the refused one stay written, and the ones after it are not
// attempted.
std::optional<std::string> WriteOptionsValues(Options& o, const OptionsValues& v) {
    struct Flag {
        const char* name;
        bool value;
    };
    // Writes a batch of booleans in list order and returns the name of the first one the store
    // refuses.
    auto flags = [&](std::initializer_list<Flag> list) -> std::optional<std::string> {
        for (const Flag& f : list)
            if (!o.setBool(f.name, f.value)) return std::string(f.name);
        return std::nullopt;
    };
    if (!o.setString("Language", v.Language)) return "Language";
    if (auto failed = flags({{"Ignore_CDROM_Ref", v.Ignore_CDROM_Ref},
                             {"Ignore_Removable_Ref", v.Ignore_Removable_Ref},
                             {"Ignore_Remote_Ref", v.Ignore_Remote_Ref},
                             {"Ignore_RAM_Ref", v.Ignore_RAM_Ref},
                             {"AutoCheckFF", v.AutoCheckFF},
                             {"ShowHF", v.ShowHF},
                             {"ShowROF", v.ShowROF},
                             {"ShowZL", v.ShowZL},
                             {"ShowLNK", v.ShowLNK},
                             {"ShowSplash", v.ShowSplash},
                             {"LogToFile", v.LogToFile}}))
        return failed;
    if (!o.setString("LogFileName", v.LogFileName)) return "LogFileName";
    if (!o.setBool("LogLimit_on", v.LogLimit_on)) return "LogLimit_on";
    // Text that does not parse is written as 512 instead of failing the write.
    if (!o.setInteger("LogLimitSize", ParseLogLimit(v.LogLimitSize).value_or(512))) return "LogLimitSize";
    // The removal kind is stored as four booleans, and exactly one of them is true.
    if (auto failed = flags({{"Recycle", v.removal == RemovalKind::Recycle},
                             {"Permanently", v.removal == RemovalKind::Permanently},
                             {"RemoveToFolder", v.removal == RemovalKind::RemoveToFolder},
                             {"SecureRemove", v.removal == RemovalKind::SecureRemove},
                             {"UpdateUninstall", v.UpdateUninstall},
                             {"UpdateRecycleBin", v.UpdateRecycleBin}}))
        return failed;
    if (!o.setString("RemoveFolder", v.RemoveFolder)) return "RemoveFolder";
    if (auto failed = flags({{"Sound", v.Sound}, {"CheckForUpdates", v.CheckForUpdates}})) return failed;
    if (!o.setInteger("Priority", v.Priority)) return "Priority";
    // Append is written as 1 and Overwrite as 2, which matches the read, where anything other than
    // 1 shows Overwrite.
    if (!o.setInteger("LogMode", v.logAppend ? 1 : 2)) return "LogMode";
    return std::nullopt;
}

// For example, ("Priority", 1) gives "Priority: 1 (Min)", and ("Priority", 4) gives "Priority: 4".
std::string PriorityHint(std::string_view caption, std::int32_t position) {
    std::string hint(caption);
    hint += ": ";
    hint += std::to_string(position);
    if (position == kMinPriority) hint += " (Min)";
    if (position == kMaxPriority) hint += " (Max)";
    return hint;
}

}  // namespace tidyrex::options
