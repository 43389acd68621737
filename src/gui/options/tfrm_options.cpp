/*
 * Runs the options dialog: a bar of page buttons on the left and stacked pages for general
 * settings, removal method, log, language and the rule lists. The list pages are panels over
 * RuleLists. Load fills every page from the stored options, the language folder and the list
 * files, and Execute calls it before exec. The panels call addRow and editRow, which run entry
 * dialogs that change the vectors held by lists_ directly. OK validates the page values, then
 * saves the lists and all settings through one registry batch and applies the sound, language and
 * shell options. Default restores default values and files and reloads the lists.
 */
#include "gui/options/tfrm_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/frame/program_info.h"
#include "core/frame/shell_integration.h"
#include "core/localisation/language_folder.h"
#include "core/options/holding_folder.h"
#include "core/options/list_rows.h"
#include "core/settings/activity_log.h"
#include "core/settings/data_folder.h"
#include "core/settings/registry_batch.h"
#include "gui/options/options_list_panel.h"
#include "gui/options/tfrm_add_exception.h"
#include "gui/options/tfrm_add_mask.h"
#include "gui/options/tfrm_add_temporary_folder.h"
#include "gui/options/tfrm_change_data.h"
#include "gui/options/tfrm_custom.h"
#include "gui/qt_text.h"
#include "gui/sidebar_entry.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

namespace fs = std::filesystem;
using options::OptionsValues;

namespace {
// The bar's order, for Ctrl+PgDown and Ctrl+PgUp.
constexpr int kBarOrder[] = {TfrmOptions::kPropertiesPage, TfrmOptions::kRemovalMethodPage, TfrmOptions::kLogSettings,
                             TfrmOptions::kLanguagePage,   TfrmOptions::kMaskPage,          TfrmOptions::kTempFTab,
                             TfrmOptions::kCustomPage,     TfrmOptions::kExceptionsPage};
}  // namespace

// Returns the frame window's existing options dialog if there is one. Otherwise it creates a new
// one parented to the frame window, so later calls find that one.
TfrmOptions* OptionsDialogOf(ModuleHost& host) {
    if (auto* d = host.frameWindow()->findChild<TfrmOptions*>(QString(), Qt::FindDirectChildrenOnly)) return d;
    return new TfrmOptions(host);
}

// Collects the paths the shell integration needs: the executable, the launcher file under the data
// home and the icon under the program folder.
ShellPlaces ProgramShellPlaces(const platform::Environment& env) {
    ShellPlaces places;
    places.programPath = env.executablePath();
    places.launcherFile = CleanupLauncherPath(env.dataHome());
    places.launcherIcon = env.programFolder() / "icons" / "pelmora-tidyrex.svg";
    return places;
}

// entry_ bundles the services shared by every entry dialog. The entry dialogs are created as
// locals in addRow, editRow and takeScreenshots, so they never outlive it.
TfrmOptions::TfrmOptions(ModuleHost& host) : QDialog(host.frameWindow()), host_(host) {
    setObjectName("TfrmOptions");
    setFont(host.frameWindow()->font());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const platform::Environment& env = *host.services().env;
    lists_ = std::make_unique<RuleLists>(ConfigFolderOf(host.dataFolder()), *host.services().registry, env);
    entry_.text = [this](std::string_view s, std::string_view k, std::string_view d) { return host_.Text(s, k, d); };
    entry_.prompter = &host.prompter();
    entry_.chooseFolder = [this](QWidget* parent, const QString& title) {
        // The chooseFolder hook, when set, replaces the standard folder dialog.
        return chooseFolder ? chooseFolder(parent, title) : QFileDialog::getExistingDirectory(parent, title);
    };
    entry_.languageFolder = languageFolder();
    entry_.options = &host.options();
    entry_.font = host.frameWindow()->font();
    ShellIntegration shell(*host.services().registry, host.options(), ProgramShellPlaces(*host.services().env));
    // Whether the control-panel tool is available is read once, here.
    ControlPanelTool_ = shell.ControlPanelToolAvailable();

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    buildBar();
    body->addWidget(OBar);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    // The pages are indexed by their page constants and added in that order, so a stack index
    // equals its page constant. ShowPage and currentPage depend on that.
    QWidget* pages[kPageCount] = {};
    // Arguments after the name are: checkable, sortable, header, and the column count.
    pages[kMaskPage] = listPage("MaskPage", makePanel(ListKind::Masks, "MaskBox", true, true, true, 3));
    pages[kTempFTab] = listPage("TempFTab", makePanel(ListKind::TempFolders, "lb_TF", true, true, true, 3));
    pages[kCustomPage] = listPage("CustomPage", makePanel(ListKind::CustomFolders, "CustomList", true, true, true, 4));
    pages[kExceptionsPage] = buildExceptionsPage();
    pages[kRemovalMethodPage] = buildRemovalPage();
    pages[kPropertiesPage] = buildSettingsPage();
    pages[kLogSettings] = buildLogPage();
    pages[kLanguagePage] = buildLanguagePage();
    for (QWidget* p : pages) PageControl->addWidget(p);
    body->addWidget(PageControl, 1);
    outer->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    btnDefault = new QPushButton(this);
    btnDefault->setObjectName("btnDefault");
    btnDefault->setAutoDefault(false);
    btnOK = new QPushButton(this);
    btnOK->setObjectName("btnOK");
    // Only OK is the default button, and the other two have auto-default off, so Enter always
    // triggers OK.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnDefault);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::OK);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmOptions::Default);

    auto* insert = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    connect(insert, &QShortcut::activated, this, &TfrmOptions::AddOnCurrentPage);
    // Finds the current page's position in the bar order and steps with wraparound. With the bar's
    // eight entries, one step forward from the exclusions page gives (7+1+8)%8 = 0, the properties
    // page. A page not found counts as position 0.
    auto cycle = [this](int step) {
        int at = 0;
        for (int i = 0; i < kPageCount; ++i)
            if (kBarOrder[i] == currentPage()) at = i;
        ShowPage(kBarOrder[(at + step + kPageCount) % kPageCount]);
    };
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated, this,
            [cycle] { cycle(1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated, this,
            [cycle] { cycle(-1); });

    // Keyboard order: the bar, the page, then the bottom buttons.
    setTabOrder(btnExclusions, PageControl);
    resize(700, 500);
    // Showing the page here also marks its bar button as current.
    ShowPage(kPropertiesPage);
}

TfrmOptions::~TfrmOptions() = default;

QString TfrmOptions::T(const char* key, const char* def) const { return host_.Text("Options", key, def); }

fs::path TfrmOptions::defaultLogFile() const { return host_.options().DefaultLogFileName(); }
fs::path TfrmOptions::programConfigFolder() const { return ProgramConfigFolderOf(*host_.services().env); }
fs::path TfrmOptions::languageFolder() const { return LanguageFolderOf(host_.services().env->programFolder()); }

// panels_ is indexed by the numeric ListKind value. Kinds that never got a panel stay null, which
// refreshLists allows for.
OptionsListPanel* TfrmOptions::panel(ListKind kind) const { return panels_[static_cast<std::size_t>(kind)]; }

// Picks how each kind's rows turn into cell text, then wires the panel's add, edit and
// remove-confirm callbacks back to this dialog.
OptionsListPanel* TfrmOptions::makePanel(ListKind kind, const char* name, bool checkable, bool sortable, bool header,
                                         int columns) {
    ListRowsModel::CellText cell;
    switch (kind) {
        case ListKind::Masks:
            // Columns 0 and 1 are the mask and description fields; any later column shows the
            // row's origin.
            cell = [](const ListEntry& e, int c) {
                return c < 2 ? Q(c < static_cast<int>(e.fields.size()) ? e.fields[c] : std::string()) : Q(e.origin);
            };
            break;
        case ListKind::TempFolders:
            cell = [this](const ListEntry& e, int c) {
                if (c == 0) return Q(e.first());
                if (c == 1)
                    return e.fields.size() > 1 && e.fields[1] == "1" ? host_.Text("AddFolder", "method_delete", "Delete")
                                                                       : host_.Text("AddFolder", "method_clean", "Clean up");
                return Q(e.origin);
            };
            break;
        case ListKind::CustomFolders:
            cell = [](const ListEntry& e, int c) {
                return Q(c < static_cast<int>(e.fields.size()) ? e.fields[static_cast<std::size_t>(c)] : std::string());
            };
            break;
        default:
            // Used for the exclusion lists: the first field, then the origin in every later
            // column.
            cell = [](const ListEntry& e, int c) { return c == 0 ? Q(e.first()) : Q(e.origin); };
            break;
    }
    OptionsListPanel::Setup setup{name, kind, checkable, sortable, header, columns};
    auto* p = new OptionsListPanel(setup, lists_->entries(kind), std::move(cell));
    p->onAdd = [this, kind] { addRow(kind); };
    p->onEdit = [this, kind] { editRow(kind); };
    p->confirmRemove = [this](const QString& first) {
        QString text = host_.Text("StartupManager", "RemoveConfirmation", "Are you sure you want to remove \"%s\"?");
        return host_.prompter().question(this, host_.Text("StartupManager", "Confirmation", "Confirm please"),
                                         text.replace(QStringLiteral("%s"), first));
    };
    panels_[static_cast<std::size_t>(kind)] = p;
    return p;
}

// ---- pages ---------------------------------------------------------------------

void TfrmOptions::ShowPage(int page) {
    // Out-of-range pages are ignored. Bar buttons that were never created are skipped.
    if (page < 0 || page >= kPageCount) return;
    PageControl->setCurrentIndex(page);
    for (int i = 0; i < kPageCount; ++i)
        if (pageButtons_[i]) SetSidebarEntryCurrent(pageButtons_[i], i == page);
}

int TfrmOptions::currentPage() const { return PageControl->currentIndex(); }

void TfrmOptions::AddOnCurrentPage() {
    switch (currentPage()) {
        case kMaskPage: addRow(ListKind::Masks); break;
        case kTempFTab: addRow(ListKind::TempFolders); break;
        case kCustomPage: addRow(ListKind::CustomFolders); break;
        case kExceptionsPage: {
            static constexpr ListKind tabs[] = {ListKind::FileExclusions, ListKind::FolderExclusions,
                                                ListKind::EmptyExclusions, ListKind::DupeExclusions};
            int tab = ExceptionsTabs->currentIndex();
            // Only the first four exception tabs have a list, so Insert on any later tab adds
            // nothing.
            if (tab >= 0 && tab < 4) addRow(tabs[tab]);
            break;
        }
        default: break;
    }
}

// ---- loading -------------------------------------------------------------------

bool TfrmOptions::Load() {
    // Without a language folder the user is warned but loading goes on. mustClose instead closes
    // the frame window and makes Load return false before any value is read.
    LanguageListState langs = LanguageListFor(languageFolder(), host_.options());
    if (langs.folderMissing)
        host_.prompter().message(this, host_.Text("Masks", "Attention", "Attention"), Q(kNoLanguageFilesText),
                                 BoxIcon::Warning);
    {
        // Blocks the combo's signals so that refilling it fires none of its handlers.
        QSignalBlocker block(LangComboBox);
        LangComboBox->clear();
        for (const std::string& name : langs.entries) LangComboBox->addItem(Q(name));
        LangComboBox->setCurrentIndex(langs.selected ? static_cast<int>(*langs.selected) : -1);
    }
    retext();
    if (langs.mustClose) {
        host_.prompter().message(this, host_.Text("Masks", "Attention", "Attention"), Q(kLanguageFileNotFoundText),
                                 BoxIcon::Warning);
        host_.frameWindow()->close();
        return false;
    }
    OptionsValues v = options::ReadOptionsValues(host_.options(), defaultLogFile());
    // The stored language name gives way to the entry the combo actually shows, which is empty
    // when none is selected.
    v.Language = S(LangComboBox->currentText());
    setValues(v);

    ListsReport report = lists_->LoadLists();
    std::error_code ec;
    // The custom-folder list is read only when the program config folder has its file. The
    // error_code form of exists reports a failure as false rather than throwing. Its errors join
    // those of the other lists.
    if (fs::exists(programConfigFolder() / "customfldrs.ini", ec)) {
        ListsReport custom = lists_->LoadListOfCustomFolders();
        report.errors.insert(report.errors.end(), custom.errors.begin(), custom.errors.end());
    }
    refreshLists();
    showLanguageInfo();
    if (!report.errors.empty()) {
        QStringList lines;
        for (const auto& e : report.errors) lines << Q(e.file) + ": " + Q(e.message);
        // The "%s" becomes a blank line followed by one "file: message" line per unreadable list.
        QString text = T("ListReadError", "These list files could not be read and will not be saved over:%s");
        showError(T("Title", "Options"), text.replace(QStringLiteral("%s"), "\n\n" + lines.join('\n')));
    }
    return true;
}

int TfrmOptions::Execute() {
    // A failed Load returns Rejected without showing the dialog.
    if (!Load()) return QDialog::Rejected;
    ShowPage(kPropertiesPage);
    btnSettings->setFocus();
    return exec();
}

void TfrmOptions::refreshLists() {
    for (OptionsListPanel* p : panels_)
        if (p) p->refresh();
}

OptionsValues TfrmOptions::values() const {
    OptionsValues v;
    v.ShowHF = cb_ShowHF->isChecked();
    v.ShowROF = cb_ShowROF->isChecked();
    v.ShowZL = cb_ShowZL->isChecked();
    v.ShowLNK = cb_ShowLNK->isChecked();
    v.AutoCheckFF = cb_Founded->isChecked();
    v.ShowSplash = cb_ShowSplash->isChecked();
    v.Sound = cb_Sound->isChecked();
    v.CheckForUpdates = cb_CheckForUpdate->isChecked();
    v.UpdateUninstall = cb_UpdateUninstall->isChecked();
    v.UpdateRecycleBin = cb_UpdateRecycleBin->isChecked();
    v.Priority = ScanPriorityBar->value();
    // The radio buttons are tested in this order. When none of the first three is checked, the
    // result is Recycle.
    v.removal = rbPermanentlyDelete->isChecked() ? RemovalKind::Permanently
                : rbRemoveToFolder->isChecked()  ? RemovalKind::RemoveToFolder
                : rbSecureRemove->isChecked()    ? RemovalKind::SecureRemove
                                                 : RemovalKind::Recycle;
    v.RemoveFolder = S(edtFolderName->text());
    v.LogToFile = LogToFile->isChecked();
    v.LogFileName = S(LogFileName->text());
    v.logAppend = mode_Append->isChecked();
    v.LogLimit_on = cb_SizeLimit->isChecked();
    v.LogLimitSize = S(edt_limit->text());
    v.Ignore_CDROM_Ref = cb_CDROM_ref->isChecked();
    v.Ignore_Removable_Ref = cb_Removable_ref->isChecked();
    v.Ignore_Remote_Ref = cb_Remote_ref->isChecked();
    v.Ignore_RAM_Ref = cb_RAM_ref->isChecked();
    v.Language = S(LangComboBox->currentText());
    return v;
}

void TfrmOptions::setValues(const OptionsValues& v) {
    // loading_ stays true for the whole fill. ShowZLClicked sets it the same way around its own
    // reset.
    loading_ = true;
    cb_ShowHF->setChecked(v.ShowHF);
    cb_ShowROF->setChecked(v.ShowROF);
    cb_ShowZL->setChecked(v.ShowZL);  // setting it asks nothing: only a click asks
    cb_ShowLNK->setChecked(v.ShowLNK);
    cb_Founded->setChecked(v.AutoCheckFF);
    cb_ShowSplash->setChecked(v.ShowSplash);
    cb_Sound->setChecked(v.Sound);
    cb_CheckForUpdate->setChecked(v.CheckForUpdates);
    cb_UpdateUninstall->setChecked(v.UpdateUninstall);
    cb_UpdateRecycleBin->setChecked(v.UpdateRecycleBin);
    ScanPriorityBar->setValue(v.Priority);
    // The hint must follow the value it describes, and the folder controls must follow the radio
    // button.
    updatePriorityHint();
    switch (v.removal) {
        case RemovalKind::Permanently: rbPermanentlyDelete->setChecked(true); break;
        case RemovalKind::RemoveToFolder: rbRemoveToFolder->setChecked(true); break;
        case RemovalKind::SecureRemove: rbSecureRemove->setChecked(true); break;
        case RemovalKind::Recycle: rbRemoveToRecycle->setChecked(true); break;
    }
    edtFolderName->setText(Q(v.RemoveFolder));
    updateFolderControls();
    LogToFile->setChecked(v.LogToFile);
    LogFileName->setText(Q(v.LogFileName));
    (v.logAppend ? mode_Append : mode_Overwrite)->setChecked(true);
    cb_SizeLimit->setChecked(v.LogLimit_on);
    edt_limit->setText(Q(v.LogLimitSize));
    cb_CDROM_ref->setChecked(v.Ignore_CDROM_Ref);
    cb_Removable_ref->setChecked(v.Ignore_Removable_Ref);
    cb_Remote_ref->setChecked(v.Ignore_Remote_Ref);
    cb_RAM_ref->setChecked(v.Ignore_RAM_Ref);
    selectLanguage(v.Language);
    loading_ = false;
}

// When a name appears twice, the last match wins. No match gives -1, which clears the selection
// and the information box.
void TfrmOptions::selectLanguage(const std::string& name) {
    // Exact name, case included; none when the folder has no such file.
    int index = -1;
    for (int i = 0; i < LangComboBox->count(); ++i)
        if (S(LangComboBox->itemText(i)) == name) index = i;
    LangComboBox->setCurrentIndex(index);
    showLanguageInfo();
}

void TfrmOptions::updatePriorityHint() {
    QString hint = Q(options::PriorityHint(S(T("AnalyzePriority", "Analyze priority")), ScanPriorityBar->value()));
    ScanPriorityBar->setToolTip(hint);
    ScanPriorityBar->setAccessibleDescription(hint);
    // Shows the text after the first ": ". For example, a hint "Name: value" puts "value" in the
    // label, while the tooltip keeps the full text.
    QString shown = hint.mid(hint.indexOf(QStringLiteral(": ")) + 2);
    lblPriority->setText(shown);
}

void TfrmOptions::updateFolderControls() {
    bool on = rbRemoveToFolder->isChecked();
    edtFolderName->setEnabled(on);
    btnSelectFolder->setEnabled(on);
}

void TfrmOptions::showLanguageInfo() {
    int index = LangComboBox->currentIndex();
    // With no language selected, the information box is cleared and disabled.
    if (index < 0) {
        lblLangInfo->clear();
        gbLangInfo->setEnabled(false);
        return;
    }
    gbLangInfo->setEnabled(true);
    lblLangInfo->setText(InfoTextForDisplay(LanguageInfo(languageFolder(), S(LangComboBox->itemText(index)))));
}

// ---- commands ------------------------------------------------------------------

void TfrmOptions::showError(const QString& caption, const QString& text) {
    host_.prompter().message(this, caption, text, BoxIcon::Warning);
}

void TfrmOptions::ShowZLClicked(bool checked) {
    // Only switching the option on asks. If the user declines, the box is unchecked again under
    // loading_.
    if (!checked) return;
    QString text = host_.Text("Main", "msg_exp", "Experienced users only! %sTurn it on?");
    text.replace(QStringLiteral("%s"), QStringLiteral("\n\n"));
    if (!host_.prompter().question(this, T("ZLWarningTitle", "Warning"), text)) {
        loading_ = true;
        cb_ShowZL->setChecked(false);
        loading_ = false;
    }
}

// Checks the chosen folder against the home folder, the data folder, the user's scan folders and
// write access. Only a folder that passes is stored, with a trailing separator added. A cancelled
// choice changes nothing, and every refusal leaves the field as it was and shows one message.
void TfrmOptions::SelectFolder() {
    QString title = host_.Text("Custom", "SelectFolder", "Select folder") + ":";
    QString folder = entry_.chooseFolder(this, title);
    if (folder.isEmpty()) return;
    options::HoldingContext ctx;
    ctx.home = host_.services().env->homeFolder();
    ctx.dataFolder = host_.dataFolder();
    ctx.scanFolders = options::UserScanFolders(host_.dataFolder());
    ctx.writable = [](const fs::path& p) { return QFileInfo(Q(p.string())).isWritable(); };
    options::HoldingCheck check = options::CheckHoldingFolder(fs::path(S(folder)), ctx);
    QString conflict = Q(check.conflict.string());
    QString text;
    switch (check.refusal) {
        case options::HoldingRefusal::None:
            edtFolderName->setText(Q(options::WithTrailingSeparator(S(folder))));
            return;
        case options::HoldingRefusal::Empty:
        // An empty path and a path that is not a folder share the "does not exist" message.
        case options::HoldingRefusal::NotAFolder:
            text = T("HoldNotFolder", "This folder does not exist: %s").replace("%s", folder);
            break;
        case options::HoldingRefusal::HomeFolder:
            text = T("HoldHome", "Removed files cannot be kept in your home folder itself or in a folder that holds "
                                 "it. Choose a folder inside it or on another drive.");
            break;
        case options::HoldingRefusal::DataFolder:
            text = T("HoldData", "Removed files cannot be kept in the program's own data folder (%s).")
                       .replace("%s", conflict);
            break;
        case options::HoldingRefusal::ScanFolder:
            text = T("HoldScanFolder", "This folder is inside a folder that is scanned, or holds one (%s). Files "
                                       "moved there would be found again. Choose another folder.")
                       .replace("%s", conflict);
            break;
        case options::HoldingRefusal::NotWritable:
            text = T("HoldNotWritable", "You cannot write to this folder, so removed files cannot be moved there: %s")
                       .replace("%s", folder);
            break;
    }
    showError(T("RemovalMethod", "Removal method"), text);
}

void TfrmOptions::ViewLog() {
    fs::path target = ViewLogTarget(S(LogFileName->text()), host_.services().env->programFolder());
    // An empty target opens nothing, as does a host without an openUrl service.
    if (target.empty()) return;
    if (host_.services().openUrl) host_.services().openUrl(QUrl::fromLocalFile(Q(target.string())));
}

void TfrmOptions::ClearLogClicked() {
    // The confirmation appears only when clearing succeeded.
    if (ClearLog(host_.options()))
        host_.prompter().message(this, T("LogFile", "Log file"), T("LogCleared", "Log file cleared successfully"),
                                 BoxIcon::Information);
}

void TfrmOptions::runDialog(QDialog& dialog) {
    // A set runEntryDialog hook runs each entry dialog in place of exec.
    if (runEntryDialog)
        runEntryDialog(dialog);
    else
        dialog.exec();
}

// The entry dialogs change rows directly. Afterwards the panel is refreshed and the last row
// selected, since new rows are appended. The mask dialog gets the list in its constructor and
// needs no prepare.
void TfrmOptions::addRow(ListKind kind) {
    OptionsListPanel* p = panel(kind);
    auto& rows = lists_->entries(kind);
    switch (kind) {
        case ListKind::Masks: {
            TfrmAddMask d(entry_, rows, this);
            runDialog(d);
            break;
        }
        case ListKind::TempFolders: {
            TfrmAddTemporaryFolder d(entry_, this);
            d.prepare(&rows, -1);
            runDialog(d);
            break;
        }
        case ListKind::CustomFolders: {
            TfrmCustom d(entry_, this);
            d.prepare(&rows, -1);
            runDialog(d);
            break;
        }
        default: {
            TfrmAddException d(entry_, this);
            d.prepare(options::ExclusionModeOf(kind), &rows);
            runDialog(d);
            // An accepted exclusion dialog also updates the file list's status count and returns
            // early. A rejected one falls through to the shared refresh below.
            if (d.result() == QDialog::Accepted) {
                p->refresh();
                p->selectRow(static_cast<int>(rows.size()) - 1);
                // The file list keeps the count of exclusions the dialog wrote into it.
                if (kind == ListKind::FileExclusions)
                    p->setStatusText(Q(options::StatusLine(S(T("TotalExceptions", "Total exclusions")), rows.size())));
                return;
            }
            break;
        }
    }
    p->refresh();
    if (!rows.empty()) p->selectRow(static_cast<int>(rows.size()) - 1);
}

void TfrmOptions::editRow(ListKind kind) {
    OptionsListPanel* p = panel(kind);
    int row = p->selectedRow();
    // Without a selected row, editing does nothing.
    if (row < 0) return;
    auto& rows = lists_->entries(kind);
    switch (kind) {
        case ListKind::TempFolders: {
            TfrmAddTemporaryFolder d(entry_, this);
            d.prepare(&rows, row);
            runDialog(d);
            break;
        }
        case ListKind::CustomFolders: {
            TfrmCustom d(entry_, this);
            d.prepare(&rows, row);
            runDialog(d);
            break;
        }
        default: {
            // Indexed by the numeric ListKind, so the order must match that enum. The two empty
            // entries belong to the temporary-folder and custom-folder kinds, which have their own
            // cases above.
            static constexpr const char* modes[] = {"Mask", "", "", "ExFile", "ExFolder", "EmptyFolder", "Dupes"};
            TfrmChangeData d(entry_, this);
            d.prepare(QLatin1String(modes[static_cast<std::size_t>(kind)]), &rows, row);
            runDialog(d);
            break;
        }
    }
    p->refresh();
    // The same index is selected again after the refresh.
    p->selectRow(row);
}

// ---- Set as Default and OK -----------------------------------------------------

void TfrmOptions::Default() {
    // The defaults are built on top of the current page values. A failed copy of the default files
    // only warns, and the lists are reloaded either way.
    setValues(options::DefaultOptionsValues(values(), defaultLogFile()));
    DataFolderResult copied = RestoreDefaultFiles(host_.dataFolder(), programConfigFolder(), host_.options());
    if (copied.copyFailed)
        host_.prompter().message(this, Q(kApplicationTitle), Q(kCopyCancelledMessage), BoxIcon::Warning);
    lists_->DefaultButtonReload(programConfigFolder());
    refreshLists();
}

// Refuses to close on an unreadable log size limit or on a "move to folder" method without a
// folder. Each refusal shows the page concerned and puts focus on the field. List files that fail
// to save are reported, but the dialog still closes. Only settings that failed to reach the store
// keep it open, after the batch is rolled back.
bool TfrmOptions::OK() {
    OptionsValues v = values();
    if (!options::ParseLogLimit(v.LogLimitSize)) {
        ShowPage(kLogSettings);
        showError(T("LogFile", "Log file"),
                  T("LogLimitError", "The log size limit must be a whole number of kilobytes (for example 512)."));
        edt_limit->setFocus();
        edt_limit->selectAll();
        return false;
    }
    if (v.removal == RemovalKind::RemoveToFolder && v.RemoveFolder.empty()) {
        ShowPage(kRemovalMethodPage);
        showError(T("RemovalMethod", "Removal method"),
                  T("HoldEmpty", "Choose the folder that receives the removed files."));
        btnSelectFolder->setFocus();
        return false;
    }
    // The lists first, each file once; the flags of the built-in masks and every
    // setting then reach the settings store in one write.
    RegistryBatch batch(*host_.services().registry);
    ListsReport saved = lists_->SaveLists(batch);
    Options batched(batch, host_.dataFolder());
    std::optional<std::string> refused = options::WriteOptionsValues(batched, v);
    // The batch is committed only when WriteOptionsValues refused nothing. Otherwise nothing from
    // the batch is kept.
    bool stored = !refused && batch.Commit();
    if (!stored) batch.Rollback();
    if (!stored || !saved.errors.empty()) {
        QStringList lines;
        for (const auto& e : saved.errors) lines << Q(e.file) + ": " + Q(e.message);
        if (!stored) lines << T("SettingsNotSaved", "The settings could not be written; they are as they were.");
        QString text = T("SaveFailed", "Not everything could be saved:%s");
        showError(T("Title", "Options"), text.replace(QStringLiteral("%s"), "\n\n" + lines.join('\n')));
        if (!stored) return false;
    }
    // The sound, language and shell options are applied only after a successful store.
    host_.state().setSoundOn(v.Sound);
    host_.ApplyLanguage();
    ShellIntegration shell(*host_.services().registry, host_.options(), ProgramShellPlaces(*host_.services().env));
    shell.ApplyShellOptions(v.UpdateRecycleBin, v.UpdateUninstall, host_.language(), [this](const std::string& text) {
        host_.prompter().message(this, Q(kApplicationTitle), Q(text), BoxIcon::None);
    });
    accept();
    return true;
}

}  // namespace tidyrex::gui

namespace tidyrex::gui {

// Loads and shows the dialog, then saves one image per page and one per exceptions tab. Each entry
// dialog is then saved filled with sample rows. The sample rows sit in local vectors, and the
// masks are a copy, so the real lists stay unchanged. Does nothing when Load fails.
void TfrmOptions::takeScreenshots(const std::function<void(QWidget*, const QString&)>& save) {
    if (!Load()) return;
    show();
    const std::pair<int, const char*> pages[] = {
        {kPropertiesPage, "70-options-settings"}, {kRemovalMethodPage, "71-options-removal"},
        {kLogSettings, "72-options-log"},         {kLanguagePage, "73-options-language"},
        {kMaskPage, "74-options-masks"},          {kTempFTab, "75-options-temporary-folders"},
        {kCustomPage, "76-options-custom-folders"}};
    for (const auto& [page, name] : pages) {
        ShowPage(page);
        save(this, QLatin1String(name));
    }
    ShowPage(kExceptionsPage);
    const char* tabs[] = {"77-options-exclusions-files", "77-options-exclusions-folders", "77-options-exclusions-empty",
                          "77-options-exclusions-duplicates", "77-options-exclusions-references"};
    for (int i = 0; i < ExceptionsTabs->count(); ++i) {
        ExceptionsTabs->setCurrentIndex(i);
        save(this, QLatin1String(tabs[i]));
    }
    ExceptionsTabs->setCurrentIndex(0);
    ShowPage(kPropertiesPage);

    // Each list-entry dialog, filled as in its edit mode where it has one.
    auto shoot = [&](QDialog& d, const char* name) {
        d.show();
        // Sized to its contents after showing, before the image is taken.
        d.adjustSize();
        save(&d, QLatin1String(name));
        d.hide();
    };
    std::vector<ListEntry> masks = lists_->entries(ListKind::Masks);
    TfrmAddMask mask(entry_, masks, this);
    shoot(mask, "80-entry-add-mask");
    std::vector<ListEntry> exclusions = {options::NewExclusionRow(options::ExclusionMode::Folder, "/home/me/Keep/")};
    TfrmAddException exception(entry_, this);
    exception.prepare(options::ExclusionMode::Folder, &exclusions);
    shoot(exception, "81-entry-add-exclusion");
    TfrmChangeData change(entry_, this);
    std::vector<ListEntry> changeRows = {options::NewMaskRow("*.tmp", "Temporary files")};
    // The same change dialog is prepared again for the second image; prepare clears its fields
    // each time.
    change.prepare(QStringLiteral("Mask"), &changeRows, 0);
    shoot(change, "82-entry-change-mask");
    change.prepare(QStringLiteral("ExFolder"), &exclusions, 0);
    shoot(change, "83-entry-change-exclusion");
    std::vector<ListEntry> temps = {options::NewTempFolderRow("/home/me/.cache/thumbnails/", false, true)};
    TfrmAddTemporaryFolder temp(entry_, this);
    temp.prepare(&temps, 0);
    shoot(temp, "84-entry-temporary-folder");
    std::vector<ListEntry> customs = {options::NewCustomRow("/tmp/", "*", "Temporary files", "7", true)};
    TfrmCustom custom(entry_, this);
    custom.prepare(&customs, 0);
    shoot(custom, "85-entry-custom-folder");
    hide();
}

}  // namespace tidyrex::gui
