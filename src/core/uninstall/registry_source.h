#pragma once
// Installed programs registered under HKEY_LOCAL_MACHINE's Uninstall key.

#include "core/uninstall/uninstall_record.h"
#include "platform/registry.h"

namespace tidyrex::uninstall {

inline constexpr std::string_view kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class RegistrySource final : public SoftwareSource {
public:
    explicit RegistrySource(platform::Registry& registry) : registry_(registry) {}
    // Sub-keys with a DisplayName value, in enumeration order.
    std::vector<SourceEntry> Entries() const override;
    // Deletes the sub-key with everything below it.
    bool RemoveUninstallKey(const std::string& keyName) override;
    // Update, security update or hotfix by ReleaseType, or "(KB", "- KB", "(SP" in DisplayName.
    bool IsUpdateEntry(const std::string& keyName) const;

private:
    platform::Registry& registry_;
};

}  // namespace tidyrex::uninstall
