#pragma once
// Conversions at the edge between the engine's UTF-8 texts and Qt.

#include <QString>
#include <string>
#include <string_view>

namespace tidyrex::gui {

inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// Language information texts separate their lines with carriage returns.
inline QString InfoTextForDisplay(std::string_view info) {
    QString text = Q(info);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    if (text.startsWith(QChar('\n'))) text.remove(0, 1);
    return text;
}

}  // namespace tidyrex::gui
