#pragma once
// The page of a module whose screens are still to come: its icon, title and
// description. A module replaces it with its own page in one line of TfrmMain.

#include <string_view>

#include "gui/icons.h"
#include "gui/module_page.h"

class QLabel;

namespace tidyrex::gui {

class TfrmMain;

struct PageTitle {
    const char* section;
    const char* key;
    const char* fallback;  // section null: an empty line
};

class IntroPage : public ModulePage {
    Q_OBJECT
public:
    // objectName: the page's name in PageControl.
    IntroPage(TfrmMain& main, const char* objectName, IconId icon, PageTitle title, PageTitle description);
    void retext() override;

private:
    TfrmMain& main_;
    PageTitle title_, description_;
    QLabel* titleLabel_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
};

}  // namespace tidyrex::gui
