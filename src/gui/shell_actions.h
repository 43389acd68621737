#pragma once
// Every hand-off to the desktop: a web address, the manual, the log, a file or folder.
// A local path goes as a file URL so it never passes through a shell. The desktop is
// asked through Qt's desktop services (xdg-open or the desktop portal) and then through
// "gio open", so that a system without xdg-open still opens things; when nothing takes
// the address, the user is told so.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace tidyrex::gui {

class Prompter;

using UrlOpener = std::function<bool(const QUrl&)>;

// The language-file entry of the message shown when nothing opens an address ("%s").
inline constexpr const char* kNothingOpensSection = "Main";
inline constexpr const char* kNothingOpensKey = "NothingOpens";
inline constexpr const char* kNothingOpensText =
    "Nothing on this desktop could open %s. Install xdg-utils (xdg-open) or GLib's gio (libglib2.0-bin), or open it yourself.";

// Who tells the user that nothing could open an address, and with which words.
struct DesktopTeller {
    Prompter* prompter = nullptr;  // nullptr: nobody is told
    QWidget* owner = nullptr;
    QString caption;
    QString text;  // "%s": the address or path
};

// Asks the desktop to open url: Qt's desktop services, then "gio open". False when
// neither could be started.
bool OpenOnDesktop(const QUrl& url);

// Hands url to opener (the desktop when it is empty); when that fails, tells the user
// through teller. Returns the outcome.
bool HandToDesktop(const UrlOpener& opener, const QUrl& url, const DesktopTeller& teller);

// Opens a file or folder with the desktop's default handler; false when the path does
// not exist or nothing could open it (then teller tells the user).
bool OpenWithDefault(const QString& path, const DesktopTeller& teller = {});
// Opens a folder in the desktop's file browser; false when it is not a folder (or
// nothing could open it, as above).
bool OpenFolder(const QString& folder, const DesktopTeller& teller = {});
// The file URL handed to the handler: absolute, every character of the path kept.
QUrl LocalFileUrl(const QString& path);

// Replaces the desktop handler of OpenWithDefault and OpenFolder (tests); an empty
// function restores it. Returns the one replaced. GUI thread only.
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace tidyrex::gui
