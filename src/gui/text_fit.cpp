/*
 * Finds captions wider than the room their control gives them. CutTexts walks the root and its
 * visible, non-window descendants. For each label, button, group box, tab and header section,
 * CheckWidget estimates the pixels the text needs from font metrics, style metrics and fixed
 * allowances, and compares that with the width the widget has. Each shortfall becomes one line
 * from Report, naming the widget by its object path.
 */
#include "gui/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace tidyrex::gui {
namespace {

// Multi-line text needs the width of its widest line. For "ab\nabcd", that is the advance of
// "abcd".
int LineWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Object names are joined from the nearest window down, and unnamed objects are skipped. Example:
// a window TfrmCreateNewStartup, a group gbPath and a button btnBrowse give
// "TfrmCreateNewStartup/gbPath/btnBrowse". When no object in the chain has a name, the class name
// is used.
QString PathOf(const QWidget* w) {
    QStringList parts;
    for (const QObject* o = w; o; o = o->parent()) {
        if (!o->objectName().isEmpty()) parts.prepend(o->objectName());
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
    }
    return parts.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : parts.join('/');
}

QString Report(const QWidget* w, const QString& text, int need, int has) {
    return QStringLiteral("%1: \"%2\" needs %3 px, has %4 px").arg(PathOf(w), text).arg(need).arg(has);
}

// Room the style takes around a button's text, besides its icon.
int ButtonNeed(const QAbstractButton* b, const QString& text) {
    const QFontMetrics fm = b->fontMetrics();
    const int textWidth = LineWidth(fm, text);
    const QStyle* style = b->style();
    // An icon adds its width plus 4 px of spacing.
    const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (qobject_cast<const QCheckBox*>(b))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b) + iconWidth + textWidth;
    if (qobject_cast<const QRadioButton*>(b))
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b) + iconWidth + textWidth;
    if (auto* tb = qobject_cast<const QToolButton*>(b)) {
        int need = textWidth;
        switch (tb->toolButtonStyle()) {
            // An icon-only tool button draws no text, so it is never reported.
            case Qt::ToolButtonIconOnly: return 0;
            // With the text under the icon, the wider of the two sets the need.
            case Qt::ToolButtonTextUnderIcon: need = std::max(textWidth, tb->iconSize().width()); break;
            case Qt::ToolButtonTextOnly: break;
            // Text beside the icon, or the style's own choice, adds the icon's width to the text.
            default: need = textWidth + iconWidth; break;
        }
        if (tb->popupMode() == QToolButton::MenuButtonPopup)
            need += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tb);
        return need + 4;  // the frame
    }
    auto* pb = qobject_cast<const QPushButton*>(b);
    // A flat push button gets no frame allowance. Example: text 60 px, no icon, not flat: the need
    // is 66 px.
    int need = textWidth + iconWidth + (pb && pb->isFlat() ? 0 : 6);  // frame and the least padding
    if (pb && pb->menu()) need += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, pb);
    return need;
}

void CheckWidget(QWidget* w, QStringList& cut) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        // Wrapped and rich-text labels lay out their own lines, so a single-line measure would be
        // wrong for them.
        if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text) || label->textFormat() == Qt::RichText)
            return;
        // Only a label with a buddy has its '&' treated as a mnemonic here. Any other label is
        // measured with the text as it stands.
        const QString shown = label->buddy() ? VisibleCaption(text) : text;
        // A negative indent is counted as zero. The margin is counted on both sides.
        const int need = LineWidth(label->fontMetrics(), shown) + std::max(label->indent(), 0) + 2 * label->margin();
        const int has = label->contentsRect().width();
        if (need > has) cut << Report(w, shown, need, has);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QString shown = VisibleCaption(button->text());
        if (shown.isEmpty()) return;
        const int need = ButtonNeed(button, shown);
        if (need > button->width()) cut << Report(w, shown, need, button->width());
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        const QString shown = VisibleCaption(box->title());
        if (shown.isEmpty()) return;
        // A group box title gets a fixed 12 px. A checkable box also gets the indicator width plus
        // 4 px.
        int need = box->fontMetrics().horizontalAdvance(shown) + 12;
        if (box->isCheckable()) need += box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + 4;
        if (need > box->width()) cut << Report(w, shown, need, box->width());
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Hidden tabs take no room and are skipped.
            if (!tabs->isTabVisible(i)) continue;
            const QString shown = VisibleCaption(tabs->tabText(i));
            const int iconWidth = tabs->tabIcon(i).isNull() ? 0 : tabs->iconSize().width() + 4;
            const int need = tabs->fontMetrics().horizontalAdvance(shown) + iconWidth + 8;
            const int has = tabs->tabRect(i).width();
            if (need > has) cut << Report(w, shown, need, has);
        }
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        // Without a model there are no titles to measure.
        if (!header->model()) return;
        const QFontMetrics fm = header->fontMetrics();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        const int last = header->count() - 1;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const QString shown = header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            if (shown.isEmpty()) continue;
            int need = LineWidth(fm, shown) + 2 * margin;
            // Only the sorted column gets room for the sort mark.
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i) need += mark + margin;
            int has = header->sectionSize(i);
            // The last column may run on to the end of the view.
            if (i == header->logicalIndex(last)) has = std::max(has, header->width() - header->sectionPosition(i));
            if (need > has) cut << Report(w, shown, need, has);
        }
    }
}

}  // namespace

QString VisibleCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&File" becomes "File", and "&&" becomes a single '&'. A trailing '&' has nothing after
        // it and is kept.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

QStringList CutTexts(QWidget* root) {
    QStringList cut;
    // A null or hidden root gives an empty list.
    if (!root || !root->isVisible()) return cut;
    // The root is checked as well as its children.
    CheckWidget(root, cut);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Only what the user sees now: hidden pages and closed menus are checked when shown.
        if (!w->isVisible() || w->isWindow() || w->width() <= 0) continue;
        CheckWidget(w, cut);
    }
    return cut;
}

}  // namespace tidyrex::gui
