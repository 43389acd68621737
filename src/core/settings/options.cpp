/*
 * Holds the table of every shared setting and gives typed access to them through the platform
 * registry. Each accessor looks the name up in the catalogue without regard to case. It then opens
 * the setting's key through a fresh Settings object and reads the value under the catalogue's
 * spelling. Reads never create the key, and flag and number fall back to the catalogue's default
 * text when nothing is stored. Writers check the catalogue kind first and create the key only when
 * writing. No value is cached, so each call sees the stored state.
 */
#include "core/settings/options.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/settings/settings.h"

namespace tidyrex {

namespace {

using K = OptionKind;

// The one place where the shared settings, their kinds and their defaults are written down.
const std::vector<OptionInfo> kCatalogue = {
    // Edited in the Options dialog.
    {"Language", K::String, "", false, "the language files fall back to english.lng"},
    {"ShowSplash", K::Bool, "true"},
    {"AutoCheckFF", K::Bool, "true", true, "the results page writes true when missing"},
    {"Sound", K::Bool, "true"},
    {"CheckForUpdates", K::Bool, "false"},
    {"UpdateUninstall", K::Bool, "false"},
    {"UpdateRecycleBin", K::Bool, "", false, "missing: asked once at start-up; the Options dialog shows false"},
    {"RootNoticeShown", K::Bool, "", false, "missing: a start as root tells once that it acts on root's home"},
    {"ShowHF", K::Bool, "true"},
    {"ShowROF", K::Bool, "true"},
    {"ShowZL", K::Bool, "false"},
    {"ShowLNK", K::Bool, "false", true, "the Options dialog shows true until it is confirmed"},
    {"Ignore_CDROM_Ref", K::Bool, "true"},
    {"Ignore_Removable_Ref", K::Bool, "true"},
    {"Ignore_Remote_Ref", K::Bool, "true"},
    {"Ignore_RAM_Ref", K::Bool, "true"},
    {"Priority", K::Integer, "4", true, "1 (idle) to 7 (time-critical); other numbers give normal priority", false, 1, 7},
    {"Recycle", K::Bool, "true"},
    {"Permanently", K::Bool, "false", true, "while missing, removal goes to the trash"},
    {"RemoveToFolder", K::Bool, "false"},
    {"SecureRemove", K::Bool, "false"},
    {"RemoveFolder", K::String, ""},
    {"LogToFile", K::Bool, "true"},
    {"LogFileName", K::String, "sweeprx.log", true, "the file sweeprx.log in the data folder"},
    {"LogMode", K::Integer, "1", true, "1 appends to the log; any other number overwrites it", false, 1, 2},
    {"LogLimit_on", K::Bool, "true", true, "the scan assumes false while LogToFile is missing too"},
    {"LogLimitSize", K::Integer, "512", true, "kilobytes of 1000 bytes", false, 0},
    // Written by the main window and its pages.
    {"Config_Version", K::Date, "", false, "missing: the default list files are copied at start-up"},
    {"Height", K::Integer, "0", true, "raised to the window's minimum", false, 0},
    {"Width", K::Integer, "0", true, "raised to the window's minimum", false, 0},
    {"State", K::Integer, "2", true, "1 maximised, 2 normal", false, 1, 2},
    {"MenuWidth", K::Integer, "241", true, {}, false, 0},
    {"DriveColumn", K::Integer, "123", true, {}, false, 0},
    {"TypeColumn", K::Integer, "123", true, {}, false, 0},
    {"TotalSizeColumn", K::Integer, "98", true, {}, false, 0},
    {"FreeSpaceColumn", K::Integer, "98", true, {}, false, 0},
    {"DriveList", K::Integer, "", false, "missing: the designed height of the drive list", false, 0},
    {"CheckedDrives", K::String, "", false, "missing: the home folder is added as a row and checked"},
    {"Default_Scan", K::Bool, "true", true, "true: standard scan, false: quick scan"},
    {"MaskScan", K::Bool, "true"},
    {"CheckTemp", K::Bool, "true", true, "the scan skips this mode while the value is missing"},
    {"FindEmpty", K::Bool, "false"},
    {"CheckCustom", K::Bool, "true"},
    {"Simple_FileColumn", K::Integer, "150", true, {}, false, 0},
    {"Simple_DescriptionColumn", K::Integer, "150", true, {}, false, 0},
    {"Simple_SizeColumn", K::Integer, "75", true, {}, false, 0},
    {"UserSettingsMode", K::Bool, "false"},
    {"FileGroupsMode", K::Bool, "true"},
    {"MP3FilesMode", K::Bool, "false"},
    // The product key itself.
    {"ExeName", K::String, "", false, "written at every start", true},
};

// Folds only ASCII A to Z, so "SHOWSPLASH" matches "ShowSplash", while bytes above 127 must match
// exactly; texts of different lengths never match.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Picks the key a row lives in: rows with inProductKey set (ExeName in the table) go to the
// product key, and every other row goes to the Options key.
std::string_view KeyOf(const OptionInfo& info) { return info.inProductKey ? kProductKey : kOptionsKey; }

// Accepts true or false in any case and the digits 1 and 0. Anything else, such as "yes", " true"
// or "", gives nullopt, so a caller can tell a bad value from a false one.
std::optional<bool> ParseBool(std::string_view text) {
    if (EqualNoCase(text, "true") || text == "1") return true;
    if (EqualNoCase(text, "false") || text == "0") return false;
    return std::nullopt;
}

// The whole text must be one decimal 32-bit number. from_chars takes no leading '+' or spaces,
// "12x" fails the end check, and "3000000000" fails with an out-of-range error.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Parses a date as a plain number of days. from_chars also accepts "inf" and "nan", and the
// isfinite test turns both away, so neither passes as a date.
std::optional<double> ParseDate(std::string_view text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Writes the shortest text that reads back as the same double, so 39912.0 becomes "39912" and
// 39912.5 stays "39912.5". Should to_chars fail, the text is empty.
std::string DateText(double v) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string();
}

}  // namespace

// Returns the table itself, which has static storage, so pointers handed out by FindOption stay
// valid for the program's life.
const std::vector<OptionInfo>& OptionCatalogue() { return kCatalogue; }

// Scans the table in order and returns the first row whose name matches without regard to case, so
// "showsplash" finds the ShowSplash row.
const OptionInfo* FindOption(std::string_view name) {
    for (const auto& info : kCatalogue)
        if (EqualNoCase(info.name, name)) return &info;
    return nullptr;
}

// Checks only the form of the text, never a setting's range.
bool OptionTextValid(OptionKind kind, std::string_view text) {
    switch (kind) {
    case OptionKind::Bool: return ParseBool(text).has_value();
    case OptionKind::Integer: return ParseInteger(text).has_value();
    case OptionKind::String: return true;
    case OptionKind::Date: return ParseDate(text).has_value();
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

// Integers must also lie in the row's range. For Priority (1 to 7), "4" passes and "8" fails,
// while rows without a range take any 32-bit number.
bool OptionValueValid(const OptionInfo& info, std::string_view text) {
    if (info.kind != OptionKind::Integer) return OptionTextValid(info.kind, text);
    auto v = ParseInteger(text);
    return v && *v >= info.minValue && *v <= info.maxValue;
}

// 4 falls to the default together with every unlisted number, so 0, 4, 8 and -1 all give Normal.
ThreadPriority PriorityFromSetting(std::int32_t value) {
    switch (value) {
    case 1: return ThreadPriority::Idle;
    case 2: return ThreadPriority::Lowest;
    case 3: return ThreadPriority::BelowNormal;
    case 5: return ThreadPriority::AboveNormal;
    case 6: return ThreadPriority::Highest;
    case 7: return ThreadPriority::TimeCritical;
    default: return ThreadPriority::Normal;
    }
}

// Keeps a reference to the registry, so the registry must outlive this object; the data folder is
// used only to build the default log path.
Options::Options(platform::Registry& registry, std::filesystem::path dataFolder)
    : registry_(registry), dataFolder_(std::move(dataFolder)) {}

// Reads open the key without creating it: a missing key gives every default.

std::optional<bool> Options::readBool(std::string_view name) const {
    // An unknown name and a missing key both give nullopt, the same as a missing value.
    const OptionInfo* info = FindOption(name);
    if (!info) return std::nullopt;
    Settings s(registry_);
    if (!s.OpenKey(KeyOf(*info), false)) return std::nullopt;
    // Reads under the catalogue's spelling, not the caller's, so any case of a name reaches the
    // same stored value.
    return s.ReadBool(info->name);
}

std::optional<std::int32_t> Options::readInteger(std::string_view name) const {
    const OptionInfo* info = FindOption(name);
    if (!info) return std::nullopt;
    Settings s(registry_);
    if (!s.OpenKey(KeyOf(*info), false)) return std::nullopt;
    return s.ReadInteger(info->name);
}

std::optional<std::string> Options::readString(std::string_view name) const {
    const OptionInfo* info = FindOption(name);
    if (!info) return std::nullopt;
    Settings s(registry_);
    if (!s.OpenKey(KeyOf(*info), false)) return std::nullopt;
    return s.ReadString(info->name);
}

std::optional<double> Options::readDate(std::string_view name) const {
    const OptionInfo* info = FindOption(name);
    if (!info) return std::nullopt;
    Settings s(registry_);
    if (!s.OpenKey(KeyOf(*info), false)) return std::nullopt;
    return s.ReadDateTime(info->name);
}

// A stored value wins. Otherwise only a default text of exactly "true" gives true, so rows without
// a default (UpdateRecycleBin) and unknown names give false.
bool Options::flag(std::string_view name) const {
    if (auto v = readBool(name)) return *v;
    const OptionInfo* info = FindOption(name);
    return info && info->defaultText == "true";
}

// Falls back to the default text. Rows whose default is "" (DriveList) and unknown names give 0,
// since ParseInteger rejects empty text.
std::int32_t Options::number(std::string_view name) const {
    if (auto v = readInteger(name)) return *v;
    const OptionInfo* info = FindOption(name);
    return info ? ParseInteger(info->defaultText).value_or(0) : 0;
}

// Shared by setBool, setInteger and setString. An unknown name, or a kind other than the
// catalogue's, is refused before the key is opened, so Priority can never be stored as a string.
bool Options::write(std::string_view name, OptionKind kind, const platform::RegValue& value) {
    const OptionInfo* info = FindOption(name);
    if (!info || info->kind != kind) return false;
    Settings s(registry_);
    // Writes open the key with creation allowed, unlike reads.
    if (!s.OpenKey(KeyOf(*info), true)) return false;
    bool ok = false;
    switch (value.type) {
    case platform::RegType::Dword:
        // The cast keeps the bits, so setInteger(-1) travels as 0xFFFFFFFF and WriteInteger
        // receives -1 again.
        ok = s.WriteInteger(info->name, static_cast<std::int32_t>(value.dword));
        break;
    case platform::RegType::String: ok = s.WriteString(info->name, value.text); break;
    // No writer builds a binary value, so this case writes nothing and returns false.
    case platform::RegType::Binary: break;
    }
    return ok;
}

bool Options::setBool(std::string_view name, bool value) {
    // Flags are stored as the 32-bit numbers 1 and 0.
    return write(name, OptionKind::Bool, platform::RegValue::Dword(value ? 1 : 0));
}

bool Options::setInteger(std::string_view name, std::int32_t value) {
    return write(name, OptionKind::Integer, platform::RegValue::Dword(static_cast<std::uint32_t>(value)));
}

bool Options::setString(std::string_view name, std::string_view value) {
    return write(name, OptionKind::String, platform::RegValue::String(std::string(value)));
}

// Dates skip write because they go through WriteDateTime. NaN and infinities are refused here,
// just as ParseDate refuses them on input.
bool Options::setDate(std::string_view name, double value) {
    const OptionInfo* info = FindOption(name);
    if (!info || info->kind != OptionKind::Date || !std::isfinite(value)) return false;
    Settings s(registry_);
    return s.OpenKey(KeyOf(*info), true) && s.WriteDateTime(info->name, value);
}

// Renders the stored value by catalogue kind: a flag as "true" or "false", an integer in decimal,
// a date through DateText. Defaults are never filled in here.
std::optional<std::string> Options::rawText(std::string_view name) const {
    const OptionInfo* info = FindOption(name);
    if (!info) return std::nullopt;
    switch (info->kind) {
    case OptionKind::Bool:
        if (auto v = readBool(name)) return std::string(*v ? "true" : "false");
        break;
    case OptionKind::Integer:
        if (auto v = readInteger(name)) return std::to_string(*v);
        break;
    case OptionKind::String: return readString(name);
    case OptionKind::Date:
        if (auto v = readDate(name)) return DateText(*v);
        break;
    }
    return std::nullopt;
}

// Parses the text by the catalogue kind and hands it to the typed writer; bad text returns false
// without writing. Integer ranges are not checked here; OptionValueValid does that.
bool Options::setFromText(std::string_view name, std::string_view text) {
    const OptionInfo* info = FindOption(name);
    if (!info) return false;
    switch (info->kind) {
    case OptionKind::Bool:
        if (auto v = ParseBool(text)) return setBool(name, *v);
        return false;
    case OptionKind::Integer:
        if (auto v = ParseInteger(text)) return setInteger(name, *v);
        return false;
    // Strings are taken as given, the empty string included.
    case OptionKind::String: return setString(name, text);
    case OptionKind::Date:
        if (auto v = ParseDate(text)) return setDate(name, *v);
        return false;
    }
    return false;
}

// Opens the key without creating it, so asking about a value never creates the key.
bool Options::exists(std::string_view name) const {
    const OptionInfo* info = FindOption(name);
    if (!info) return false;
    Settings s(registry_);
    return s.OpenKey(KeyOf(*info), false) && s.ValueExists(info->name);
}

// False when the name is unknown, the key is missing or DeleteValue fails.
bool Options::remove(std::string_view name) {
    const OptionInfo* info = FindOption(name);
    if (!info) return false;
    Settings s(registry_);
    return s.OpenKey(KeyOf(*info), false) && s.DeleteValue(info->name);
}

// Rows with hasDefault false give nullopt rather than their empty default text.
std::optional<std::string> Options::defaultText(std::string_view name) const {
    const OptionInfo* info = FindOption(name);
    if (!info || !info->hasDefault) return std::nullopt;
    // LogFileName's table text is only a file name, so the caller gets the full path in the data
    // folder instead.
    if (info->name == "LogFileName") return DefaultLogFileName().string();
    return std::string(info->defaultText);
}

// Settings whose missing value means something of its own return optional; the rest fall back to
// the catalogue through flag or number.
std::optional<std::string> Options::Language() const { return readString("Language"); }
bool Options::ShowSplash() const { return flag("ShowSplash"); }
bool Options::AutoCheckFF() const { return flag("AutoCheckFF"); }
bool Options::Sound() const { return flag("Sound"); }
bool Options::CheckForUpdates() const { return flag("CheckForUpdates"); }
bool Options::UpdateUninstall() const { return flag("UpdateUninstall"); }
std::optional<bool> Options::UpdateRecycleBin() const { return readBool("UpdateRecycleBin"); }
bool Options::ShowHF() const { return flag("ShowHF"); }
bool Options::ShowROF() const { return flag("ShowROF"); }
bool Options::ShowZL() const { return flag("ShowZL"); }
bool Options::ShowLNK() const { return flag("ShowLNK"); }
// A missing value reads as true here, while flag("ShowLNK") gives the catalogue's false, so the
// dialog and the scan see a missing value differently.
bool Options::ShowLNKForDialog() const { return readBool("ShowLNK").value_or(true); }
bool Options::Ignore_CDROM_Ref() const { return flag("Ignore_CDROM_Ref"); }
bool Options::Ignore_Removable_Ref() const { return flag("Ignore_Removable_Ref"); }
bool Options::Ignore_Remote_Ref() const { return flag("Ignore_Remote_Ref"); }
bool Options::Ignore_RAM_Ref() const { return flag("Ignore_RAM_Ref"); }
std::int32_t Options::Priority() const { return number("Priority"); }
bool Options::Recycle() const { return flag("Recycle"); }
bool Options::Permanently() const { return flag("Permanently"); }
bool Options::RemoveToFolder() const { return flag("RemoveToFolder"); }
bool Options::SecureRemove() const { return flag("SecureRemove"); }

std::string_view RemovalMethodName(RemovalKind k) {
    switch (k) {
        case RemovalKind::Permanently: return "delete";
        case RemovalKind::Recycle: return "trash";
        case RemovalKind::RemoveToFolder: return "folder";
        case RemovalKind::SecureRemove: return "secure";
    }
    // A value outside the four enumerators falls back to "trash".
    return "trash";
}

// While Permanently is not stored, the result is Recycle whatever the other three hold. Otherwise
// the first true flag in this order wins, each read with its catalogue default. For example, with
// Permanently stored false and Recycle missing, Recycle's default true gives Recycle. All four
// false gives nullopt.
std::optional<RemovalKind> Options::CurrentRemovalKind() const {
    // readBool's optional is empty only when no value is stored; a stored false still has a value
    // and goes on to the next check.
    if (!readBool("Permanently")) return RemovalKind::Recycle;
    if (Permanently()) return RemovalKind::Permanently;
    if (Recycle()) return RemovalKind::Recycle;
    if (RemoveToFolder()) return RemovalKind::RemoveToFolder;
    if (SecureRemove()) return RemovalKind::SecureRemove;
    return std::nullopt;
}

// A missing folder reads as empty text.
std::string Options::RemoveFolder() const { return readString("RemoveFolder").value_or(std::string()); }
bool Options::LogToFile() const { return flag("LogToFile"); }
std::optional<bool> Options::LogToFileStored() const { return readBool("LogToFile"); }
// Built from the data folder on each call, not read from the registry.
std::filesystem::path Options::DefaultLogFileName() const { return dataFolder_ / "sweeprx.log"; }
std::optional<std::string> Options::LogFileName() const { return readString("LogFileName"); }
std::int32_t Options::LogMode() const { return number("LogMode"); }
// A missing LogMode reads as the default 1, so appending is the default; 0, 2 or any other number
// overwrites.
bool Options::LogOverwrites() const { return LogMode() != 1; }
bool Options::LogLimit_on() const { return flag("LogLimit_on"); }

// A stored LogLimit_on is used as it is. While it is missing, the result is true only when
// LogToFile is stored (true or false) and the catalogue default is true. With both missing, the
// scan gets false.
bool Options::LogLimit_onForScan() const {
    if (auto v = readBool("LogLimit_on")) return *v;
    return LogToFileStored().has_value() && flag("LogLimit_on");
}

std::int32_t Options::LogLimitSize() const { return number("LogLimitSize"); }

std::optional<double> Options::Config_Version() const { return readDate("Config_Version"); }
std::int32_t Options::Height() const { return number("Height"); }
std::int32_t Options::Width() const { return number("Width"); }
std::int32_t Options::State() const { return number("State"); }
std::int32_t Options::MenuWidth() const { return number("MenuWidth"); }
std::optional<std::string> Options::CheckedDrives() const { return readString("CheckedDrives"); }
bool Options::Default_Scan() const { return flag("Default_Scan"); }
bool Options::MaskScan() const { return flag("MaskScan"); }
// The three CheckTemp readers differ only when nothing is stored: CheckTemp gives nullopt, the
// start page gets the catalogue's true, and the scan gets false.
std::optional<bool> Options::CheckTemp() const { return readBool("CheckTemp"); }
bool Options::CheckTempForStartPage() const { return flag("CheckTemp"); }
bool Options::CheckTempForScan() const { return readBool("CheckTemp").value_or(false); }
bool Options::FindEmpty() const { return flag("FindEmpty"); }
bool Options::CheckCustom() const { return flag("CheckCustom"); }
std::int32_t Options::DriveColumn() const { return number("DriveColumn"); }
std::int32_t Options::TypeColumn() const { return number("TypeColumn"); }
std::int32_t Options::TotalSizeColumn() const { return number("TotalSizeColumn"); }
std::int32_t Options::FreeSpaceColumn() const { return number("FreeSpaceColumn"); }
// Returns nullopt while missing, where the number fallback would give 0.
std::optional<std::int32_t> Options::DriveList() const { return readInteger("DriveList"); }
std::int32_t Options::Simple_FileColumn() const { return number("Simple_FileColumn"); }
std::int32_t Options::Simple_DescriptionColumn() const { return number("Simple_DescriptionColumn"); }
std::int32_t Options::Simple_SizeColumn() const { return number("Simple_SizeColumn"); }
bool Options::UserSettingsMode() const { return flag("UserSettingsMode"); }
bool Options::FileGroupsMode() const { return flag("FileGroupsMode"); }
bool Options::MP3FilesMode() const { return flag("MP3FilesMode"); }
// Read from the product key, since its row has inProductKey set.
std::optional<std::string> Options::ExeName() const { return readString("ExeName"); }

}  // namespace tidyrex
