/*
 * Provides the shared plumbing of the list-entry dialogs and the helpers that give captions Alt
 * mnemonics. The constructor applies the services' font and removes the context-help button.
 * Subclasses build their fields and then call addOkCancelRow, whose OK button calls the subclass's
 * OK() instead of accept(), so each dialog decides whether to close. The prompter, the folder
 * chooser and the options are optional, and the helpers that use them check for them first. The
 * mnemonic functions rewrite captions in place and share one string of letters already taken, so
 * one pass does not hand the same free letter to two widgets.
 */
#include "gui/options/entry_dialog.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/localisation/localisation.h"
#include "core/settings/options.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

EntryDialog::EntryDialog(const EntryDialogServices& services, const char* name, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName(name);
    setFont(services.font);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void EntryDialog::addOkCancelRow(QVBoxLayout* layout, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                                 const char* cancelName) {
    auto* buttons = new QHBoxLayout;
    ok = new QPushButton(this);
    ok->setObjectName(okName);
    ok->setDefault(true);
    cancel = new QPushButton(this);
    cancel->setObjectName(cancelName);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK() returns whether it accepted. On a refusal the dialog stays open so the user can correct
    // the field.
    connect(ok, &QPushButton::clicked, this, [this] { OK(); });
    // Cancel rejects directly, so nothing reaches the rows.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TextFn EntryDialog::ownLanguage() {
    // Each call replaces own_ with a freshly opened file, so the texts follow the Language setting
    // as it stands at that moment. Without options, a default-constructed LanguageFile is used
    // instead.
    own_ = std::make_shared<LanguageFile>(
        services_.options ? OpenLanguageFromSetting(services_.languageFolder, *services_.options) : LanguageFile());
    // The lambda holds its own shared_ptr copy. The file therefore lives as long as the returned
    // TextFn, even after a later call replaces own_.
    std::shared_ptr<LanguageFile> file = own_;
    return [file](std::string_view s, std::string_view k, std::string_view d) { return Q(file->Text(s, k, d)); };
}

QString EntryDialog::browse(const QString& title) {
    // Both branches return an empty string when the user cancels. Callers test for that.
    if (services_.chooseFolder) return services_.chooseFolder(this, title);
    return QFileDialog::getExistingDirectory(this, title, QString());
}

void EntryDialog::warn(const QString& caption, const QString& text) {
    // Without a prompter the warning is dropped silently. The caller still returns false, so the
    // dialog simply stays open.
    if (services_.prompter) services_.prompter->message(this, caption, text, BoxIcon::Warning);
}

void EntryDialog::plain(const QString& caption, const QString& text) {
    if (services_.prompter) services_.prompter->message(this, caption, text, BoxIcon::None);
}

// ---- mnemonics -----------------------------------------------------------------

QString WithoutMnemonic(const QString& caption) {
    // Each "&" that has a following character is skipped and that character is kept. So "Sa&ve"
    // gives "Save" and "&&" gives one "&". A lone "&" at the very end is kept as it is.
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

namespace {

// The letter after a single "&", or a null character.
QChar MnemonicOf(const QString& caption) {
    // Each "&&" pair is stepped over as a literal ampersand. The first "&" followed by any other
    // character gives the mnemonic, lower-cased so it compares with the used letters. For example,
    // "A&&B &Cut" gives 'c'. A trailing "&" gives the null character, because the loop stops one
    // short of the end.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

QString WithMnemonic(const QString& caption, QString& used) {
    // A caption that already has a mnemonic comes back unchanged. Its letter is still recorded so
    // that later widgets avoid it.
    if (QChar m = MnemonicOf(caption); !m.isNull()) {
        used += m;
        return caption;
    }
    // Otherwise the first letter or digit of the caption that is not yet used becomes the
    // mnemonic.
    for (int i = 0; i < caption.size(); ++i) {
        QChar c = caption[i].toLower();
        if (!c.isLetterOrNumber() || used.contains(c)) continue;
        used += c;
        QString out = caption;
        // Existing ampersands are doubled so that the new marker is the only one Qt reads as a
        // mnemonic.
        out.replace(QStringLiteral("&"), QStringLiteral("&&"));
        // Position shifts by the doubled ampersands before i.
        int shift = caption.left(i).count('&');
        // Each ampersand before i gained one character when it was doubled. The insert point
        // therefore moves right by their count.
        out.insert(i + shift, '&');
        return out;
    }
    // No free letter or digit is left, so the caption comes back with doubled ampersands and no
    // mnemonic.
    QString out = caption;
    return out.replace(QStringLiteral("&"), QStringLiteral("&&"));
}

}  // namespace

QString AssignMnemonics(const QList<QWidget*>& widgets, QString reserved) {
    // All comparisons are in lower case, so reserving "S" also blocks "s".
    QString used = reserved.toLower();
    for (QWidget* w : widgets) {
        // isHidden is true only for widgets hidden on their own, not for those under a hidden
        // parent, so fields on a back tab page still get letters. A hidden child that is a window
        // is still processed.
        if (w->isHidden() && !w->isWindow()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // The noMnemonic property lets a button opt out.
            if (b->text().isEmpty() || b->property("noMnemonic").toBool()) continue;
            b->setText(WithMnemonic(b->text(), used));
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // Only labels with a buddy take a letter, since the letter moves focus to the buddy.
            // Only checkable group boxes take one, since their title acts as the check box.
            if (l->buddy() && !l->text().isEmpty()) l->setText(WithMnemonic(l->text(), used));
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->isCheckable() && !g->title().isEmpty()) g->setTitle(WithMnemonic(g->title(), used));
        }
    }
    // The result includes the reserved letters.
    return used;
}

// Works over every descendant that findChildren returns, in its order.
void AssignMnemonics(QWidget* root, QString reserved) { AssignMnemonics(root->findChildren<QWidget*>(), reserved); }

}  // namespace tidyrex::gui
