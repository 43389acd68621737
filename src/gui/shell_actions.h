#pragma once
// The desktop's "open" and "open folder": the default handler of a path, reached through
// a file URL so the path never passes through a shell.

#include <QString>
#include <QUrl>

#include <functional>

namespace tidyrex::gui {

using UrlOpener = std::function<bool(const QUrl&)>;

// Opens a file or folder with the desktop's default handler; false when the path does
// not exist or the handler could not be started.
bool OpenWithDefault(const QString& path);
// Opens a folder in the desktop's file browser; false when it is not a folder (or the
// handler could not be started).
bool OpenFolder(const QString& folder);
// The file URL handed to the handler: absolute, every character of the path kept.
QUrl LocalFileUrl(const QString& path);

// Replaces the desktop handler (tests); an empty function restores it. Returns the
// one replaced. GUI thread only.
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace tidyrex::gui
