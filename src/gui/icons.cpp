#include "gui/icons.h"

#include <QIcon>

// The icons are compiled into the static GUI library, whose resource registration
// the linker would drop unless something refers to it.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace tidyrex::gui {
namespace {

void EnsureResources() {
    static const bool done = (InitIconResources(), true);
    (void)done;
}

struct IconName {
    const char* theme;   // freedesktop icon name
    const char* bundled; // data/icons file
};

IconName NameOf(IconId id) {
    switch (id) {
        case IconId::App: return {nullptr, "pelmora-tidyrex"};
        case IconId::Cleanup: return {nullptr, "module-cleanup"};
        case IconId::Uninstall: return {nullptr, "module-uninstall"};
        case IconId::Duplicates: return {nullptr, "module-duplicates"};
        case IconId::Startup: return {nullptr, "module-startup"};
        case IconId::Analyzer: return {nullptr, "module-analyzer"};
        case IconId::About: return {nullptr, "module-about"};
        case IconId::Home: return {"go-home", "vendor-home"};
        case IconId::Menu: return {"open-menu", "menu"};
        case IconId::Help: return {"help-contents", "help"};
        case IconId::Options: return {"preferences-system", "options"};
        case IconId::Support: return {"help-faq", "support"};
        case IconId::Stop: return {"process-stop", "stop"};
    }
    return {nullptr, "pelmora-tidyrex"};
}

}  // namespace

QIcon ProgramIcon(IconId id) {
    EnsureResources();
    IconName n = NameOf(id);
    QIcon bundled(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(n.bundled)));
    // The module pictures are the program's own, so the sidebar and the header match;
    // small action icons follow the desktop theme.
    if (!n.theme) return bundled;
    return QIcon::fromTheme(QLatin1String(n.theme), bundled);
}

QPixmap BundledPicture(const char* name, QSize size) {
    EnsureResources();
    // Drawn by the SVG icon engine, sharp at any size.
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))).pixmap(size);
}

}  // namespace tidyrex::gui
