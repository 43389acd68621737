#pragma once
// A path in a message line: its line breaks shown as \n and \r, so it stays on one line.

#include <QString>

#include <string_view>

#include "gui/qt_text.h"

namespace tidyrex::gui {

inline QString PathOnOneLine(std::string_view path) {
    return Q(path).replace(QChar('\n'), QStringLiteral("\\n")).replace(QChar('\r'), QStringLiteral("\\r"));
}

}  // namespace tidyrex::gui
