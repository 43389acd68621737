#pragma once
// Installed software of a Linux system: dpkg packages and flatpak applications.

#include "core/uninstall/uninstall_record.h"
#include "platform/packages.h"

namespace tidyrex::uninstall {

class PackageSource final : public SoftwareSource {
public:
    explicit PackageSource(platform::PackageSystem system) : system_(std::move(system)) {}
    // dpkg packages in status-file order, then flatpak applications by installation and id.
    // Unreadable databases add nothing.
    std::vector<SourceEntry> Entries() const override;

private:
    platform::PackageSystem system_;
};

// The applications of one flatpak installation folder (runtimes are not listed).
std::vector<SourceEntry> FlatpakEntries(const platform::FlatpakInstallation& installation);

}  // namespace tidyrex::uninstall
