#pragma once
// Installed programs registered under HKEY_LOCAL_MACHINE's Uninstall key.

#include "core/uninstall/uninstall_record.h"
#include "platform/registry.h"

#include <string>
#include <vector>

namespace tidyrex::uninstall {

inline constexpr std::string_view kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// One registry key whose sub-keys are installed programs.
struct UninstallPlace {
    platform::RegRoot root;
    std::string key;
};

// The places a 64-bit program reads on Windows: HKEY_LOCAL_MACHINE's key, its 32-bit
// view (WOW6432Node, where 32-bit installers register), and HKEY_CURRENT_USER's key
// (programs installed for this user only).
std::vector<UninstallPlace> WindowsUninstallPlaces();

class RegistrySource final : public SoftwareSource {
public:
    explicit RegistrySource(platform::Registry& registry)
        : registry_(registry), places_{{platform::RegRoot::LocalMachine, std::string(kUninstallKey)}} {}
    // The places in order: for one key name the first place that has it wins.
    RegistrySource(platform::Registry& registry, std::vector<UninstallPlace> places)
        : registry_(registry), places_(std::move(places)) {}
    // Sub-keys with a DisplayName value, in enumeration order.
    std::vector<SourceEntry> Entries() const override;
    // Deletes the sub-key with everything below it.
    bool RemoveUninstallKey(const std::string& keyName) override;
    // Update, security update or hotfix by ReleaseType, or "(KB", "- KB", "(SP" in DisplayName.
    bool IsUpdateEntry(const std::string& keyName) const;

private:
    // The place whose key holds keyName, or nullptr.
    const UninstallPlace* placeOf(const std::string& keyName) const;

    platform::Registry& registry_;
    std::vector<UninstallPlace> places_;
};

}  // namespace tidyrex::uninstall
