#pragma once
// File information: our own properties dialog of a file, folder or link, shown by the
// modules' "File information" / "Properties" commands.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>

#include "platform/locale.h"

class QFormLayout;
class QLabel;

namespace tidyrex::gui {

// A text of the language file (section, key, English default); the main window's Text.
using TextLookup = std::function<QString(std::string_view section, std::string_view key, std::string_view def)>;

class TfrmFileInfo : public QDialog {
    Q_OBJECT
public:
    // text empty: the English defaults. locale null: the user's locale.
    explicit TfrmFileInfo(const QString& path, TextLookup text = {}, const platform::Locale* locale = nullptr,
                          QWidget* parent = nullptr, const QString& title = {});
    ~TfrmFileInfo() override;

private:
    QString T(std::string_view key, std::string_view def) const;
    QLabel* addRow(QFormLayout* form, const char* objectName, std::string_view key, std::string_view def,
                   const QString& value);
    void fill(QFormLayout* form, const QString& path);
    QString dateText(const class QDateTime& t) const;

    TextLookup text_;
    std::unique_ptr<platform::Locale> ownLocale_;
    const platform::Locale* locale_ = nullptr;
};

// Shows the dialog modally. With no text lookup given, the texts of the main window the
// parent belongs to (or the English defaults).
void ShowFileInformation(QWidget* parent, const QString& path, const QString& title = {}, TextLookup text = {},
                         const platform::Locale* locale = nullptr);

}  // namespace tidyrex::gui
