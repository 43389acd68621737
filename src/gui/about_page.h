#pragma once
// The About page: program name, version and build date, the vendor's home page and
// support links, the legal lines.

#include <functional>
#include <string_view>

#include "gui/module_page.h"

class QLabel;
class QPushButton;

namespace tidyrex::gui {

class ModuleHost;

class AboutPage : public ModulePage {
    Q_OBJECT
public:
    // openLink opens the links.ini address of a key (home page, support).
    AboutPage(ModuleHost& host, std::function<void(std::string_view key)> openLink, QWidget* parent = nullptr);
    void retext() override;

private:
    ModuleHost& host_;
    std::function<void(std::string_view)> openLink_;
    QLabel* lblName = nullptr;
    QLabel* HomePage = nullptr;
    QPushButton* btnSupport = nullptr;
    QLabel* lblLaws1 = nullptr;
    QLabel* lblLaws2 = nullptr;
    QLabel* lblCopyright = nullptr;
};

}  // namespace tidyrex::gui
