#pragma once
// The program's icons: the desktop theme's where it has one, else the bundled set.

#include <QIcon>
#include <QPixmap>

namespace tidyrex::gui {

enum class IconId { App, Cleanup, Uninstall, Duplicates, Startup, Analyzer, About, Home, Menu, Help, Options, Support, Stop };

QIcon ProgramIcon(IconId id);
// The bundled picture at the size given (module pictures of the header, the splash, logos).
QPixmap BundledPicture(const char* name, QSize size);

}  // namespace tidyrex::gui
