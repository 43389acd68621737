#pragma once
// The two optional ties into the desktop: a "Disk cleanup" command that starts the
// program (the Recycle Bin verb; on Linux also a launcher in the user's
// applications menu) and the replacement of the system's uninstall tool (no
// counterpart on Linux: the logic stays, the option is not offered).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/localisation/localisation.h"
#include "core/settings/options.h"
#include "platform/registry.h"

namespace tidyrex {

inline constexpr std::string_view kRecycleBinVerbKey =
    "\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell\\Pelmora Tidyrex";
inline constexpr std::string_view kRecycleBinCommandKey =
    "\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\Shell\\Pelmora Tidyrex\\command";
inline constexpr std::string_view kDontLoadKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\don't load";
inline constexpr std::string_view kDontLoadValue = "appwiz.cpl";
inline constexpr std::string_view kUninstallAppletName = "uninstall.cpl";
// File name of the Linux launcher that stands in for the Recycle Bin verb.
inline constexpr std::string_view kCleanupLauncherName = "pelmora-tidyrex-cleanup.desktop";

struct ShellPlaces {
    std::filesystem::path programPath;    // the program file, written as the command
    std::filesystem::path launcherFile;   // the launcher to write; empty: none on this system
    std::filesystem::path launcherIcon;   // icon named by the launcher (may be empty)
    std::filesystem::path appletSource;   // uninstall.cpl in the program folder
    std::filesystem::path systemFolder;   // where the applet goes; empty: no such tool here
};

// "<data home>/applications/pelmora-tidyrex-cleanup.desktop".
std::filesystem::path CleanupLauncherPath(const std::filesystem::path& dataHome);

// The launcher file's text: an application entry named caption that runs program.
std::string CleanupLauncherText(std::string_view caption, const std::filesystem::path& program,
                                const std::filesystem::path& icon);

// Yes/No question with a question icon (title, text); true for Yes.
using AskYesNo = std::function<bool(const std::string& title, const std::string& text)>;
// A plain message box.
using ShowMessage = std::function<void(const std::string& text)>;

class ShellIntegration {
public:
    ShellIntegration(platform::Registry& registry, Options& options, ShellPlaces places);

    // Whether the uninstall-tool replacement exists on this system.
    bool ControlPanelToolAvailable() const { return !places_.systemFolder.empty(); }

    // Asked once per user, while UpdateRecycleBin is missing: Yes installs the verb
    // (caption Main/TX of the language) and stores true, No stores false. Returns
    // whether the question was asked.
    bool AskRecycleBinVerb(const Localisation& language, const AskYesNo& ask);
    // The same for UpdateUninstall and the uninstall-tool replacement. Never asked
    // where the tool has no counterpart.
    bool AskControlPanelTool(const Localisation& language, const AskYesNo& ask, const ShowMessage& message);

    // The Options dialog's OK, after it stored both flags.
    void ApplyShellOptions(bool recycleBinWanted, bool replacementWanted, const Localisation& language,
                           const ShowMessage& message);

    // Writes the verb and command keys (and the launcher where there is one).
    void InstallRecycleBinVerb(std::string_view caption);
    // Removes the verb key with everything below it (and the launcher); nothing else.
    void RemoveRecycleBinVerb();
    // Copies uninstall.cpl into the system folder ("File copy process cancelled" on
    // failure) and writes the "don't load" value, creating its key only when asked.
    void InstallUninstallApplet(bool createKey, const ShowMessage& message);

private:
    platform::Registry& registry_;
    Options& options_;
    ShellPlaces places_;
};

// The "/delete" start: removes the verb key and the launcher; touches nothing else.
void RemoveRecycleBinVerb(platform::Registry& registry, const std::filesystem::path& launcherFile);

}  // namespace tidyrex
