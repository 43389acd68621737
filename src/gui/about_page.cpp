/*
 * Builds the About page's widgets once, in a grid, and fills every visible text in retext, so a
 * change of language only rewrites texts. The home-page label and the Support button both call the
 * openLink callback with a link key and leave the address lookup to the caller.
 */
#include "gui/about_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "core/frame/program_info.h"
#include "core/localisation/localisation.h"
#include "core/settings/data_folder.h"
#include "core/text/format.h"
#include "gui/icons.h"
#include "gui/module_host.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

namespace {

// A label that acts as a web link: blue bold, underlined under the mouse, hand cursor.
class LinkLabel : public QLabel {
public:
    // Runs on a left-button release inside the label; while it is unset, clicks do nothing.
    std::function<void()> onClick;
    explicit LinkLabel(QWidget* parent) : QLabel(parent) {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet("color: #1c5fa8; font-weight: bold;");
    }

protected:
    // The whole style sheet is swapped rather than added to, so leaving the label restores exactly
    // the starting look.
    void enterEvent(QEnterEvent*) override { setStyleSheet("color: #1c5fa8; font-weight: bold; text-decoration: underline;"); }
    void leaveEvent(QEvent*) override { setStyleSheet("color: #1c5fa8; font-weight: bold;"); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release point must still lie inside the label, so a press can be cancelled by
        // dragging off it before letting go.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    }
};

}  // namespace

AboutPage::AboutPage(ModuleHost& host, std::function<void(std::string_view key)> openLink, QWidget* parent)
    : ModulePage(parent), host_(host), openLink_(std::move(openLink)) {
    setObjectName("AboutBox");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->setHorizontalSpacing(16);
    auto* Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setFixedSize(75, 75);
    Image2->setPixmap(ProgramIcon(IconId::App).pixmap(75, 75));
    // The program icon spans rows 0 to 2 of column 0, beside the name, the link and the Support
    // button.
    grid->addWidget(Image2, 0, 0, 3, 1, Qt::AlignTop);
    lblName = new QLabel(this);
    lblName->setObjectName("lblName");
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    lblName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lblName, 0, 1);
    auto* link = new LinkLabel(this);
    link->setObjectName("HomePage");
    link->setText(Q(kVendorName));
    // The lambda captures this; the label is a child of the page and cannot outlive it.
    link->onClick = [this] { openLink_(kLinkHomeURL); };
    HomePage = link;
    grid->addWidget(HomePage, 1, 1, Qt::AlignLeft);
    btnSupport = new QPushButton(this);
    btnSupport->setObjectName("btnSupport");
    btnSupport->setIcon(ProgramIcon(IconId::Support));
    connect(btnSupport, &QPushButton::clicked, this, [this] { openLink_(kLinkSupport); });
    grid->addWidget(btnSupport, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    lblLaws1 = new QLabel(this);
    lblLaws1->setObjectName("lblLaws1");
    lblLaws2 = new QLabel(this);
    lblLaws2->setObjectName("lblLaws2");
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName("lblCopyright");
    for (QLabel* l : {lblLaws1, lblLaws2, lblCopyright}) {
        l->setWordWrap(true);
        l->setStyleSheet("color: #505050;");
    }
    grid->addWidget(lblLaws1, 3, 1);
    grid->addWidget(lblLaws2, 4, 1);
    grid->setRowStretch(5, 1);
    grid->addWidget(lblCopyright, 6, 0, 1, 2, Qt::AlignBottom);
    auto* Image3 = new QLabel(this);
    Image3->setObjectName("Image3");
    Image3->setFixedSize(209, 31);
    Image3->setPixmap(BundledPicture("vendor-logo", QSize(209, 31)));
    grid->addWidget(Image3, 7, 0, 1, 2, Qt::AlignRight | Qt::AlignBottom);
    // Only column 1 widens with the page; column 0 keeps the width of the icon.
    grid->setColumnStretch(1, 1);
}

// Must be called after construction and again on every language change, since the constructor
// leaves all texts empty.
void AboutPage::retext() {
    platform::LocalDateTime built = FromDateValue(kBuildDate);
    const platform::Locale* locale = host_.services().locale;
    // Without a locale service the build date is not formatted and a fixed text is shown instead.
    QString date = locale ? Q(locale->shortDate(built)) : QStringLiteral("2009-04-09");
    lblName->setText(Q(kApplicationTitle) + "\n" + host_.Text("About", "Version", "Version") + ": " + Q(kVersionText) +
                     " (" + date + ")");
    HomePage->setToolTip(host_.Text("About", "HomePageHint", "Visit Tidyrex Web Page"));
    btnSupport->setText(host_.Text("About", "Support", "Support"));
    // The legal lines default to empty, so they stay blank unless the language file supplies them.
    lblLaws1->setText(host_.Text("About", "Laws1", ""));
    lblLaws2->setText(host_.Text("About", "Laws2", ""));
    lblCopyright->setText(
        host_.Text("About", "Copyright", "Copyright (c) 2009 Pelmora Software. All rights reserved."));
}

}  // namespace tidyrex::gui
