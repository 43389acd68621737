#pragma once
// Finds captions a control cannot show whole: a label, button, check box, group
// box title, tab or column title whose text is wider than the room it is given.
// Translations are longer than English; the screenshot run and the tests use this
// to catch a cut text before a user does.

#include <QString>
#include <QStringList>

class QWidget;

namespace tidyrex::gui {

// One line per cut text among the visible controls of root (root included):
// "<window>/<object path>: "<text>" needs N px, has M px". Word-wrapped labels,
// rich text and texts that the control elides by design (tool tips, list cells) are
// not checked.
QStringList CutTexts(QWidget* root);

// The text as drawn: the '&' of a mnemonic removed ("&&" stays one '&').
QString VisibleCaption(const QString& text);

}  // namespace tidyrex::gui
