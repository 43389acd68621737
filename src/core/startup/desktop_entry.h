#pragma once
// Desktop Entry files (.desktop launchers): the keys of the [Desktop Entry] group,
// the string escapes and the quoting of the Exec key.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::startup {

struct DesktopEntry {
    bool hasMainGroup = false;  // a [Desktop Entry] group was found
    // Unlocalised keys of [Desktop Entry], values unescaped; the first of a repeated key wins.
    std::map<std::string, std::string> keys;

    std::optional<std::string> get(std::string_view key) const;
    // A boolean key: "true"/"1" and "false"/"0"; nullopt when missing or anything else.
    std::optional<bool> flag(std::string_view key) const;
};

// Parses a launcher's bytes. Text that is not UTF-8 is read as Windows-1252; lines
// that are neither comments, groups nor key=value are skipped; never fails.
DesktopEntry ParseDesktopEntry(std::string_view bytes);

// The string escapes \s \n \t \r \\; an unknown escape keeps its backslash.
std::string UnescapeDesktopString(std::string_view value);
std::string EscapeDesktopString(std::string_view value);

// The arguments of an (already unescaped) Exec value: blanks separate arguments,
// double quotes group them with \" \` \$ \\ inside, "%%" is a percent sign; other
// field codes are kept as written. nullopt for an unterminated quote.
std::optional<std::vector<std::string>> SplitExec(std::string_view exec);

// The arguments of a command typed as in a shell, without any expansion: blanks
// separate arguments, '...' is taken literally, "..." with \" \` \$ \\ inside, and a
// backslash outside quotes takes the next character as it is. ; $ | and the like are
// plain characters. nullopt for an unterminated quote.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view command);
// The Exec value (string escapes applied) that starts these arguments exactly:
// arguments with reserved characters in double quotes, "%" doubled.
std::string ExecFromArguments(const std::vector<std::string>& args);
// ExecFromArguments of the typed command; nullopt when it has an unterminated quote
// or no argument at all.
std::optional<std::string> ExecFromCommand(std::string_view command);

// The program a launcher starts: TryExec when given, else the first argument of Exec;
// empty when there is none.
std::string LauncherProgram(const DesktopEntry& entry);
// True when the launcher is switched off in place (Hidden=true, or GNOME's
// X-GNOME-Autostart-enabled=false).
bool IsSwitchedOff(const DesktopEntry& entry);

// The launcher's bytes with Hidden=true and X-GNOME-Autostart-enabled=false set in
// its [Desktop Entry] group (added when the group is missing); every other line kept.
std::string WithHiddenOverride(std::string_view bytes);

}  // namespace tidyrex::startup
