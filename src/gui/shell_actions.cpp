#include "gui/shell_actions.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace tidyrex::gui {

namespace {

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

bool Open(const QString& path) {
    const QUrl url = LocalFileUrl(path);
    if (const UrlOpener& o = Opener()) return o(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace

QUrl LocalFileUrl(const QString& path) { return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()); }

UrlOpener SetUrlOpener(UrlOpener opener) { return std::exchange(Opener(), std::move(opener)); }

bool OpenWithDefault(const QString& path) {
    // The handler is started detached and reports nothing back, so a missing path is
    // caught here rather than left to a failing helper process.
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    return Open(path);
}

bool OpenFolder(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    return Open(folder);
}

}  // namespace tidyrex::gui
