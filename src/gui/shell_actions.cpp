#include "gui/shell_actions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <utility>

#include "gui/prompter.h"

namespace tidyrex::gui {

namespace {

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool OpenOnDesktop(const QUrl& url) {
    if (QDesktopServices::openUrl(url)) return true;
    // No xdg-open (a minimal install, a bare window manager): GLib's own launcher.
    return QProcess::startDetached("gio", {"open", url.toString(QUrl::FullyEncoded)});
}

bool HandToDesktop(const UrlOpener& opener, const QUrl& url, const DesktopTeller& teller) {
    const bool opened = opener ? opener(url) : OpenOnDesktop(url);
    if (!opened && teller.prompter) {
        QString text = teller.text.isEmpty() ? QString(kNothingOpensText) : teller.text;
        text.replace("%s", url.isLocalFile() ? url.toLocalFile() : url.toString());
        teller.prompter->message(teller.owner, teller.caption, text, BoxIcon::Warning);
    }
    return opened;
}

QUrl LocalFileUrl(const QString& path) { return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()); }

UrlOpener SetUrlOpener(UrlOpener opener) { return std::exchange(Opener(), std::move(opener)); }

bool OpenWithDefault(const QString& path, const DesktopTeller& teller) {
    // The handler is started detached and reports nothing back, so a missing path is
    // caught here rather than left to a failing helper process.
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    return HandToDesktop(Opener(), LocalFileUrl(path), teller);
}

bool OpenFolder(const QString& folder, const DesktopTeller& teller) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    return HandToDesktop(Opener(), LocalFileUrl(folder), teller);
}

}  // namespace tidyrex::gui
