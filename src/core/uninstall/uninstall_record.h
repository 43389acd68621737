#pragma once
// One installed program as the uninstall manager lists it, and the sources the
// inventory is read from.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::uninstall {

// Looks up a text of the language file: section, key, English default.
using TextLookup = std::function<std::string(std::string_view, std::string_view, std::string_view)>;

struct TMyUninstallList {
    std::string KeyName;
    std::string DisplayName;
    std::string Publisher;
    std::string DisplayVersion;
    std::string UninstallString;  // the removal command as the user reads it
    bool IsUpdate = false;
    bool IsHidden = false;
    bool Checked = false;
    // How the removal is started: an argument vector (never through a shell), else
    // the command line as a whole when the system's starter reads one; both empty:
    // the entry cannot be started.
    std::vector<std::string> UninstallArgv;
    bool RunAsCommandLine = false;
    // The entry's registration can be dropped by RemoveUninstallKey (registry entries only).
    bool KeyRemovable = false;
};

// One entry as its source gives it, before the inventory's rules apply.
struct SourceEntry {
    std::string KeyName;
    std::string DisplayName;
    std::optional<std::string> Publisher;   // missing: the "Unknown" text
    std::string DisplayVersion;
    std::string UninstallString;
    std::vector<std::string> UninstallArgv;
    bool RunAsCommandLine = false;
    bool IsUpdate = false;
    bool KeyRemovable = false;
};

// Where installed programs are registered.
class SoftwareSource {
public:
    virtual ~SoftwareSource() = default;
    // Every registered entry, in the source's enumeration order.
    virtual std::vector<SourceEntry> Entries() const = 0;
    // Drops the registration of an entry whose uninstaller cannot be started; false
    // when the source cannot (package databases are never edited).
    virtual bool RemoveUninstallKey(const std::string& keyName) { (void)keyName; return false; }
};

}  // namespace tidyrex::uninstall
