/*
 * Shows a modal dialog with a form of file properties for one path. The constructor falls back to
 * built-in default texts and a system locale when none are given, then fill reads the path with
 * std::filesystem and QFileInfo and adds one selectable row per property. A path that does not
 * exist gets a single message row instead. A symbolic link is described by its target, while a
 * broken link is described by itself with most fields unknown. ShowFileInformation borrows the
 * host window's text lookup when it has none of its own.
 */
#include "gui/file_info_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/text/format.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"
#include "platform/system.h"

namespace tidyrex::gui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = "FileInfo";
// QFileInfo's owner and group ids when the file could not be read.
constexpr uint kNoId = uint(-2);

// Builds an ls-style permission string followed by the octal value. For example, 04755 gives
// "rwsr-xr-x (4755)".
QString PermissionText(fs::perms p) {
    auto has = [p](fs::perms bit) { return (p & bit) != fs::perms::none; };
    auto special = [&](fs::perms exec, fs::perms flag, char set, char setNoExec) {
        // A set flag shows the lower-case letter when the execute bit is set and the upper-case
        // one when it is not; without the flag the position shows x or -.
        if (has(flag)) return QChar(has(exec) ? set : setNoExec);
        return QChar(has(exec) ? 'x' : '-');
    };
    QString s;
    s += has(fs::perms::owner_read) ? 'r' : '-';
    s += has(fs::perms::owner_write) ? 'w' : '-';
    s += special(fs::perms::owner_exec, fs::perms::set_uid, 's', 'S');
    s += has(fs::perms::group_read) ? 'r' : '-';
    s += has(fs::perms::group_write) ? 'w' : '-';
    s += special(fs::perms::group_exec, fs::perms::set_gid, 's', 'S');
    s += has(fs::perms::others_read) ? 'r' : '-';
    s += has(fs::perms::others_write) ? 'w' : '-';
    s += special(fs::perms::others_exec, fs::perms::sticky_bit, 't', 'T');
    const auto octal = static_cast<unsigned>(p & fs::perms::mask);
    // The value is padded to four base-8 digits with zeros; for example, 0644 gives "0644".
    return s + QStringLiteral(" (%1)").arg(octal, 4, 8, QChar('0'));
}

}  // namespace

TfrmFileInfo::TfrmFileInfo(const QString& path, TextLookup text, const platform::Locale* locale, QWidget* parent,
                           const QString& title)
    : QDialog(parent), text_(std::move(text)), locale_(locale) {
    // Without a lookup, every text is its default.
    if (!text_) text_ = [](std::string_view, std::string_view, std::string_view def) { return Q(def); };
    if (!locale_) {
        // ownLocale_ keeps the system locale alive for as long as locale_ points to it.
        ownLocale_ = platform::MakeSystemLocale();
        locale_ = ownLocale_.get();
    }
    setObjectName("TfrmFileInfo");
    setModal(true);
    setWindowTitle(title.isEmpty() ? T("Title", "File Information") : title);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    layout->addLayout(form);
    fill(form, path);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(T("OK", "OK"), this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    ok->setFocus();
}

TfrmFileInfo::~TfrmFileInfo() = default;

QString TfrmFileInfo::T(std::string_view key, std::string_view def) const { return text_(kSection, key, def); }

// Adds a read-only, selectable value label, whose accessible name is the caption, next to a
// caption label ending in a colon that is its buddy.
QLabel* TfrmFileInfo::addRow(QFormLayout* form, const char* objectName, std::string_view key, std::string_view def,
                             const QString& value) {
    const QString caption = T(key, def);
    auto* label = new QLabel(value, this);
    label->setObjectName(objectName);
    // A file name is never markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(caption);
    auto* captionLabel = new QLabel(caption + ":", this);
    captionLabel->setBuddy(label);
    form->addRow(captionLabel, label);
    return label;
}

QString TfrmFileInfo::dateText(const QDateTime& t) const {
    // Converts to a system_clock point through milliseconds since the epoch, then formats local
    // time as a short date and a long time.
    const std::chrono::system_clock::time_point tp{std::chrono::milliseconds(t.toMSecsSinceEpoch())};
    const platform::LocalDateTime local = ToLocal(tp);
    return Q(locale_->shortDate(local)) + " " + Q(locale_->longTime(local));
}

void TfrmFileInfo::fill(QFormLayout* form, const QString& path) {
    const fs::path native(QFile::encodeName(path).toStdString());
    std::error_code ec;
    // An empty path gets a default status, whose type is none, so it takes the missing branch.
    // symlink_status does not follow links, so a broken link still counts as existing.
    const fs::file_status own = path.isEmpty() ? fs::file_status{} : fs::symlink_status(native, ec);
    if (ec || !fs::exists(own)) {
        auto* message = new QLabel(T("Missing", "\"%s\" does not exist.").replace("%s", path), this);
        message->setObjectName("lblMessage");
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        form->addRow(message);
        return;
    }
    // A link is described by what it points to, as a file browser does; a broken link
    // by itself.
    const bool isLink = fs::is_symlink(own);
    const QFileInfo info(path);
    // QFileInfo follows links, so a link whose target is gone reports that it does not exist.
    const bool dangling = isLink && !info.exists();
    const QString unknown = T("Unknown", "unknown");

    // When the file name is empty, as for a root path, the full path is shown instead.
    addRow(form, "lblName", "Name", "Name", info.fileName().isEmpty() ? path : info.fileName());
    addRow(form, "lblFolder", "Folder", "Folder", QDir::toNativeSeparators(info.absolutePath()));

    QMimeDatabase mimes;
    // A broken link gets the symlink type; any other path is typed from its contents, which for a
    // link means its target.
    const QMimeType mime = dangling ? mimes.mimeTypeForName("inode/symlink") : mimes.mimeTypeForFile(info);
    QString type = mime.comment();
    if (dangling)
        type = T("BrokenLink", "Broken link");
    else if (isLink)
        type = T("LinkTo", "Link to %s").replace("%s", type);
    addRow(form, "lblType", "Type", "Type", QStringLiteral("%1 (%2)").arg(type, mime.name()));

    QString size = unknown;
    if (info.isDir()) {
        if (info.isReadable()) {
            // The count includes hidden and system entries but not . and ..; an unreadable folder
            // keeps "unknown".
            const auto count = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size();
            size = T("Items", "%s items").replace("%s", Q(GroupedNumber(static_cast<std::uint64_t>(count), *locale_)));
        }
    } else if (!dangling) {
        const SizeUnits units{S(text_("Main", "Gb", "Gb")), S(text_("Main", "Mb", "Mb")), S(text_("Main", "Kb", "Kb")),
                              S(text_("Main", "bytes", "bytes"))};
        const auto bytes = static_cast<std::uint64_t>(info.size());
        size = Q(SizeText(bytes, *locale_, units));
        // From 1024 bytes up, the exact byte count is added in brackets after the short size text.
        if (bytes >= 1024) size += " (" + Q(GroupedNumber(bytes, *locale_)) + " " + Q(units.bytes) + ")";
    }
    addRow(form, "lblSize", "Size", "Size", size);

    // A broken link shows no times, owner or group.
    const QDateTime born = dangling ? QDateTime() : info.birthTime();
    addRow(form, "lblCreated", "Created", "Created", born.isValid() ? dateText(born) : unknown);
    const QDateTime modified = dangling ? QDateTime() : info.lastModified();
    addRow(form, "lblModified", "Modified", "Modified", modified.isValid() ? dateText(modified) : unknown);

    auto nameOrId = [&](const QString& name, uint id) {
        if (!name.isEmpty()) return name;
        // Falls back to the numeric id when no name is known, and to "unknown" when QFileInfo
        // reports kNoId.
        return id == kNoId ? unknown : QString::number(id);
    };
    addRow(form, "lblOwner", "Owner", "Owner", dangling ? unknown : nameOrId(info.owner(), info.ownerId()));
    addRow(form, "lblGroup", "Group", "Group", dangling ? unknown : nameOrId(info.group(), info.groupId()));

    // A broken link keeps its own status, while anything else is followed to its target. ec is
    // clear at this point because of the earlier check, so an error here comes only from
    // fs::status.
    const fs::file_status status = dangling ? own : fs::status(native, ec);
    addRow(form, "lblPermissions", "Permissions", "Permissions", ec ? unknown : PermissionText(status.permissions()));

    if (isLink) {
        // Shows the target as it is stored in the link, which may be relative, decoded from the
        // native file name encoding.
        const fs::path target = fs::read_symlink(native, ec);
        addRow(form, "lblLinkTarget", "LinkTarget", "Link target",
               ec ? unknown : QFile::decodeName(QByteArray::fromStdString(target.native())));
    }
}

void ShowFileInformation(QWidget* parent, const QString& path, const QString& title, TextLookup text,
                         const platform::Locale* locale) {
    // The host's lookup is used only when the caller gave none and the parent's top-level window
    // is a ModuleHost.
    if (!text && parent) {
        // The frame's language, when the parent lives in it.
        if (auto* host = dynamic_cast<ModuleHost*>(parent->window()))
            text = [host](std::string_view s, std::string_view k, std::string_view d) { return host->Text(s, k, d); };
    }
    // exec blocks until the dialog closes.
    TfrmFileInfo dialog(path, std::move(text), locale, parent, title);
    dialog.exec();
}

}  // namespace tidyrex::gui
