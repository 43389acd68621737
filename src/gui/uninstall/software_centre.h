#pragma once
// The desktop's own tool for adding and removing programs: an installed launcher in
// the PackageManager category (GNOME Software, Discover, ...).

#include <QString>
#include <QStringList>

namespace tidyrex::gui {

struct SoftwareCentre {
    QString desktopFile;  // empty: none installed
    QString name;
    QString program;      // from Exec, field codes dropped
    QStringList arguments;
    bool found() const { return !program.isEmpty(); }
};

// The first launcher (by file name) of $XDG_DATA_HOME and $XDG_DATA_DIRS "applications"
// folders whose Categories hold PackageManager and that is not hidden.
SoftwareCentre FindSoftwareCentre();
// Starts it detached from its argument vector (no shell); false when it could not start.
bool StartSoftwareCentre(const SoftwareCentre& centre);

}  // namespace tidyrex::gui
