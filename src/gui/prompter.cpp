/*
 * Shows the real Qt boxes behind the Prompter interface: message maps the icon onto a QMessageBox
 * icon and runs a modal box with one OK button, and question runs a Yes/No box.
 */
#include "gui/prompter.h"

#include <QMessageBox>

namespace tidyrex::gui {

void BoxPrompter::message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon) {
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icon) {
        case BoxIcon::None: break;
        case BoxIcon::Information: i = QMessageBox::Information; break;
        case BoxIcon::Warning: i = QMessageBox::Warning; break;
        case BoxIcon::Question: i = QMessageBox::Question; break;
    }
    QMessageBox box(i, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

bool BoxPrompter::question(QWidget* owner, const QString& caption, const QString& text) {
    // Yes is the default button, so Enter answers Yes; any other answer gives false.
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

}  // namespace tidyrex::gui
