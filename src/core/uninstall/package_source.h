#pragma once
// Installed software of a Linux system: dpkg packages, flatpak applications and snaps.

#include "core/uninstall/uninstall_record.h"
#include "platform/packages.h"

namespace tidyrex::uninstall {

class PackageSource final : public SoftwareSource {
public:
    explicit PackageSource(platform::PackageSystem system) : system_(std::move(system)) {}
    // dpkg packages in status-file order, then flatpak applications by installation and
    // id, then snaps by name. Unreadable databases add nothing. A snap whose name is
    // taken by an entry before it is shown as "NAME (snap)", so that neither hides the other.
    std::vector<SourceEntry> Entries() const override;

private:
    platform::PackageSystem system_;
};

// The applications of one flatpak installation folder (runtimes are not listed).
std::vector<SourceEntry> FlatpakEntries(const platform::FlatpakInstallation& installation);

// The snaps of a snapd installation, by name: every "<name>_<revision>.snap" of the
// snaps folder, described by <mount folder>/<name>/current/meta/snap.yaml (version,
// title, type). Bases, the core snaps, snapd, kernels and gadgets are marked IsUpdate
// (parts of the system, shown with "Show updates"). elevation goes before "snap remove NAME".
std::vector<SourceEntry> SnapEntries(const platform::SnapInstallation& installation,
                                     const std::vector<std::string>& elevation);

// The names of the installed snaps of a snaps folder, sorted ("<name>_<revision>.snap";
// a parallel install keeps its "_key" in the name).
std::vector<std::string> InstalledSnapNames(const std::filesystem::path& snapsFolder);

// True for a name snapd accepts: lower-case letters, digits and inner hyphens, at
// least one letter, at most 40 characters, optionally "_key" of 1-10 letters or digits.
bool IsValidSnapName(std::string_view name);

}  // namespace tidyrex::uninstall
