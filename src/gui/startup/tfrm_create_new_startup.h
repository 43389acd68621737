#pragma once
// TfrmCreateNewStartup: the dialog that creates a startup entry — the place (gbType),
// the name (gbName) and the command (gbPath, with Browse opening the desktop's file
// dialog). OK writes the entry; a refusal is told and the dialog stays open.

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "core/startup/new_entry_form.h"
#include "core/startup/startup_screen.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tidyrex::gui {

class Prompter;

class TfrmCreateNewStartup : public QDialog {
    Q_OBJECT
public:
    using TextFn = std::function<QString(std::string_view, std::string_view, std::string_view)>;
    // Asks for a program file; an empty text when the user cancels.
    using FileChooser = std::function<QString(QWidget* owner, const QString& title)>;

    TfrmCreateNewStartup(TextFn text, Prompter& prompter, QWidget* parent = nullptr);

    // The show step: texts, the places of this system, the fields as on a first show.
    void Prepare(const startup::StartupConfig& config);
    // Prepare, then shown modally; returns when it closes (QDialog's result).
    int Run(const startup::StartupConfig& config);
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // The entry the last OK wrote, as the list shows it; none after Cancel.
    const std::optional<startup::StartupEntry>& created() const { return created_; }
    const startup::NewEntryForm& form() const { return form_; }

    void btnBrowseClick();
    void btnOKClick();

private:
    void retext();
    void updateOk();

    TextFn text_;
    Prompter& prompter_;
    FileChooser chooser_;
    startup::StartupConfig config_;
    std::array<startup::EntryPlace, startup::kPlaceCount> places_;
    startup::NewEntryForm form_;
    std::optional<startup::StartupEntry> created_;

    QGroupBox* gbType = nullptr;
    std::array<QRadioButton*, startup::kPlaceCount> radios_{};
    QGroupBox* gbName = nullptr;
    QLineEdit* edtName = nullptr;
    QGroupBox* gbPath = nullptr;
    QLineEdit* edtPath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace tidyrex::gui
