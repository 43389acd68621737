#pragma once
// What the list-entry dialogs need from the Options dialog: texts, message boxes, the
// folder browser and (for the two dialogs that open their own language file) where the
// language files are and which one the settings name.

#include <QDialog>
#include <QFont>
#include <QString>

class QPushButton;
class QVBoxLayout;

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "core/localisation/language_file.h"
#include "gui/prompter.h"

namespace tidyrex {
class Options;
}

namespace tidyrex::gui {

using TextFn = std::function<QString(std::string_view section, std::string_view key, std::string_view def)>;

struct EntryDialogServices {
    TextFn text;  // the main window's language file
    Prompter* prompter = nullptr;
    // The folder browser: returns the chosen folder or "" when cancelled. Null: the desktop's.
    std::function<QString(QWidget* parent, const QString& title)> chooseFolder;
    std::filesystem::path languageFolder;
    const Options* options = nullptr;
    QFont font;
};

// Base of the five dialogs: the common font, Escape and Cancel close without a change.
class EntryDialog : public QDialog {
    Q_OBJECT
public:
    EntryDialog(const EntryDialogServices& services, const char* name, QWidget* parent);
    // Presses OK as the button does (tests, Enter). True when the dialog accepted.
    virtual bool OK() = 0;

protected:
    // The language file named by the `Language` setting as it stands now (no English
    // fallback), for the dialogs that read their own.
    TextFn ownLanguage();
    QString browse(const QString& title);
    // The OK / Cancel row under the fields: OK is the default button and presses OK(),
    // Cancel closes without a change.
    void addOkCancelRow(QVBoxLayout* layout, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                        const char* cancelName);
    void warn(const QString& caption, const QString& text);
    void plain(const QString& caption, const QString& text);

    const EntryDialogServices& services_;

private:
    std::shared_ptr<LanguageFile> own_;
};

// Gives each button, check box, radio button, group box and labelled field of the
// window's visible text an Alt mnemonic (the first free letter of its caption), so that
// captions taken from language files work from the keyboard. Captions that already hold
// one keep it. Letters in reserved are not used.
void AssignMnemonics(QWidget* root, QString reserved = {});
// The same over a list of widgets; returns the letters in use afterwards. Widgets hidden
// on their own (not merely on a page in the back) are left out.
QString AssignMnemonics(const QList<QWidget*>& widgets, QString reserved);
// The caption without its mnemonic marker ("&&" stays a literal "&").
QString WithoutMnemonic(const QString& caption);

}  // namespace tidyrex::gui
