/*
 * Builds a module's placeholder page: a centred 64-pixel icon, a bold enlarged title and a
 * word-wrapped description. The constructor sets no text, so both labels stay empty until retext
 * fills them through the main window's Text lookup.
 */
#include "gui/intro_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/tfrm_main.h"

namespace tidyrex::gui {

IntroPage::IntroPage(TfrmMain& main, const char* objectName, IconId icon, PageTitle title, PageTitle description)
    : main_(main), title_(title), description_(description) {
    setObjectName(objectName);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    // One part of the free space goes above the block and two parts below (see the stretch at the
    // end), so the block sits above the middle.
    v->addStretch(1);
    auto* picture = new QLabel(this);
    picture->setPixmap(ProgramIcon(icon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignCenter);
    v->addWidget(picture);
    titleLabel_ = new QLabel(this);
    // The label names derive from the page's: objectName followed by "_Title" here and "_Descr"
    // below.
    titleLabel_->setObjectName(QStringLiteral("%1_Title").arg(QLatin1String(objectName)));
    QFont f = titleLabel_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 4);
    titleLabel_->setFont(f);
    titleLabel_->setAlignment(Qt::AlignCenter);
    v->addWidget(titleLabel_);
    descriptionLabel_ = new QLabel(this);
    descriptionLabel_->setObjectName(QStringLiteral("%1_Descr").arg(QLatin1String(objectName)));
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignCenter);
    v->addWidget(descriptionLabel_);
    v->addStretch(2);
}

void IntroPage::retext() {
    titleLabel_->setText(main_.Text(title_.section, title_.key, title_.fallback));
    // A null description section gives an empty line instead of a lookup; the title has no such
    // check, so its section is always looked up.
    descriptionLabel_->setText(description_.section
                                   ? main_.Text(description_.section, description_.key, description_.fallback)
                                   : QString());
}

}  // namespace tidyrex::gui
