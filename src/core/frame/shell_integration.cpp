/*
 * Installs and removes the desktop ties through the registry abstraction and, where a launcher
 * path is set, a desktop entry file. The Ask methods run once each, guarded by an Options flag.
 * They store the user's answer whatever it is. ApplyShellOptions re-applies both choices after the
 * Options dialog. Every change is followed by a registry flush. The free RemoveRecycleBinVerb
 * serves the "/delete" start, which has no Options object.
 */
#include "core/frame/shell_integration.h"

#include <system_error>

#include "core/settings/data_folder.h"
#include "platform/file_io.h"

namespace tidyrex {
namespace {

using platform::RegRoot;
using platform::RegValue;

constexpr std::string_view kLineBreaks = "\r\n\r\n";

// Only the first "%s" is replaced, by two CRLF pairs; a text without "%s" is returned unchanged.
std::string FillBreaks(std::string text) {
    auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, kLineBreaks);
    return text;
}

// Quoting of an Exec argument by the desktop entry rules: reserved characters are
// escaped inside double quotes, and "%" is doubled as field codes require.
std::string QuoteExecArgument(const std::string& arg) {
    // Inside quotes the quote, backquote, dollar and backslash take a backslash; the value is a string
    // whose own escape doubles every backslash; '%' is doubled as field codes require.
    std::string out = "\"";
    // For "/x$y" the entry text reads "/x\\$y" in quotes: two backslashes, then "$". A backslash
    // becomes four backslashes, and "100%" becomes "100%%".
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$') {
            out += "\\\\";
            out += c;
        } else if (c == '\\') {
            out += "\\\\\\\\";
        } else if (c == '%') {
            out += "%%";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Desktop entry strings cannot hold line breaks.
std::string OneLine(std::string_view s) {
    std::string out;
    // Carriage returns, line feeds and tabs become spaces, so the character count is unchanged.
    for (char c : s) out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    return out;
}

}  // namespace

std::filesystem::path CleanupLauncherPath(const std::filesystem::path& dataHome) {
    return dataHome / "applications" / std::string(kCleanupLauncherName);
}

std::string CleanupLauncherText(std::string_view caption, const std::filesystem::path& program,
                                const std::filesystem::path& icon) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + OneLine(caption) + "\n";
    text += "Exec=" + QuoteExecArgument(program.string()) + "\n";
    // The Icon key is left out when no icon path is given.
    if (!icon.empty()) text += "Icon=" + OneLine(icon.string()) + "\n";
    text += "Terminal=false\nCategories=Utility;\n";
    return text;
}

ShellIntegration::ShellIntegration(platform::Registry& registry, Options& options, ShellPlaces places)
    : registry_(registry), options_(options), places_(std::move(places)) {}

bool ShellIntegration::AskRecycleBinVerb(const Localisation& language, const AskYesNo& ask) {
    // Any stored answer, yes or no, suppresses the question, so it is asked at most once per user.
    if (options_.UpdateRecycleBin().has_value()) return false;
    std::string title = language.Text("Main", "UpdateYourSystem", "Update");
    // Where the command goes as a launcher (Linux) the question names the launcher.
    std::string text =
        places_.launcherFile.empty()
            ? FillBreaks(language.Text("Main", "UpdateRecycleBin",
                                       "Do you want to add \u201CDisk cleanup\u201D option to %s Recycle Bin context menu?"))
            : language.Text("Main", "UpdateLauncher",
                            "Do you want to add a \u201CDisk cleanup\u201D launcher to your applications menu?");
    // Without an ask callback the answer counts as No; it is still stored, and the method still
    // reports that the question was asked.
    bool yes = ask && ask(title, text);
    if (yes) InstallRecycleBinVerb(language.Text("Main", "TX", "Disk cleanup"));
    options_.setBool("UpdateRecycleBin", yes);
    return true;
}

bool ShellIntegration::AskControlPanelTool(const Localisation& language, const AskYesNo& ask,
                                           const ShowMessage& message) {
    if (!ControlPanelToolAvailable()) return false;
    // Only the presence of the flag counts here, not its value.
    if (options_.exists("UpdateUninstall")) return false;
    std::string title = language.Text("Main", "UpdateYourSystem", "Update");
    std::string text = FillBreaks(
        language.Text("Main", "UpdateUninstall", "Do you want to replace default uninstall tool %s in Control Panel?"));
    bool yes = ask && ask(title, text);
    if (yes) InstallUninstallApplet(true, message);
    options_.setBool("UpdateUninstall", yes);
    return true;
}

void ShellIntegration::ApplyShellOptions(bool recycleBinWanted, bool replacementWanted, const Localisation& language,
                                         const ShowMessage& message) {
    if (ControlPanelToolAvailable()) {
        if (replacementWanted) {
            InstallUninstallApplet(false, message);
        } else if (registry_.keyExists(RegRoot::LocalMachine, kDontLoadKey)) {
            registry_.deleteValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue);
            std::error_code ec;
            std::filesystem::remove(places_.systemFolder / std::string(kUninstallAppletName), ec);
        }
    }
    if (recycleBinWanted)
        InstallRecycleBinVerb(language.Text("Main", "TX", "Disk cleanup"));
    else
        RemoveRecycleBinVerb();
    // The flush covers the removal of the "don't load" value, which is not flushed on its own.
    registry_.flush();
}

void ShellIntegration::InstallRecycleBinVerb(std::string_view caption) {
    registry_.writeValue(RegRoot::ClassesRoot, kRecycleBinVerbKey, "", RegValue::String(std::string(caption)));
    registry_.writeValue(RegRoot::ClassesRoot, kRecycleBinCommandKey, "",
                         RegValue::String(places_.programPath.string()));
    registry_.flush();
    // The launcher's folder is created first, and an error doing so is ignored, because on a fresh
    // account the applications folder may be missing.
    if (!places_.launcherFile.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(places_.launcherFile.parent_path(), ec);
        platform::WriteFileAtomic(places_.launcherFile,
                                  CleanupLauncherText(caption, places_.programPath, places_.launcherIcon));
    }
}

void ShellIntegration::RemoveRecycleBinVerb() { tidyrex::RemoveRecycleBinVerb(registry_, places_.launcherFile); }

void ShellIntegration::InstallUninstallApplet(bool createKey, const ShowMessage& message) {
    std::error_code ec;
    // The copy counts as failed when there is no system folder, when copy_file returns false, or
    // when it reports an error; failure shows the message but the registry step still runs.
    bool copied = !places_.systemFolder.empty() &&
                  std::filesystem::copy_file(places_.appletSource, places_.systemFolder / std::string(kUninstallAppletName),
                                             std::filesystem::copy_options::overwrite_existing, ec) &&
                  !ec;
    if (!copied && message) message(std::string(kCopyCancelledMessage));
    // From ApplyShellOptions createKey is false, so the value is written only where the key
    // already exists; the first-run question creates the key.
    bool keyThere = registry_.keyExists(RegRoot::LocalMachine, kDontLoadKey) ||
                    (createKey && registry_.createKey(RegRoot::LocalMachine, kDontLoadKey));
    if (keyThere) registry_.writeValue(RegRoot::LocalMachine, kDontLoadKey, kDontLoadValue, RegValue::String(""));
    registry_.flush();
}

void RemoveRecycleBinVerb(platform::Registry& registry, const std::filesystem::path& launcherFile) {
    // Deleting the verb key also removes the command key below it; the launcher is removed even
    // when no key existed.
    if (registry.keyExists(RegRoot::ClassesRoot, kRecycleBinVerbKey)) {
        registry.deleteKey(RegRoot::ClassesRoot, kRecycleBinVerbKey);
        registry.flush();
    }
    if (!launcherFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(launcherFile, ec);
    }
}

}  // namespace tidyrex
