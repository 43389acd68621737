/*
 * Shows live scan statistics in a fixed-size framed panel that starts hidden. The constructor
 * builds a header, a mode line with a busy icon, a folder line, a two-column table, a progress bar
 * and Stop and Next buttons. The table holds one fixed row per Row value, then one row per found
 * group. retext fills captions and texts through module_.Text. The setters change cells and then
 * call restyle, which sets a row's font and colour from its current value. introShown_ decides
 * whether retext may put the invitation back into the folder line.
 */
#include "gui/cleanup/stats_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/cleanup/cleanup_module.h"
#include "gui/list_keys.h"
#include "gui/qt_text.h"

namespace tidyrex::gui {

namespace {

// A null section gives an empty caption with no text lookup, and an indented caption gets one
// leading space.
struct RowCaption {
    const char* section;
    const char* key;
    const char* fallback;
    bool indented;
};
// The array has one entry per fixed row, indexed by Row value. For example, kCaptions[kBlankRow]
// has a null section, so that row's caption stays empty.
const RowCaption kCaptions[StatsPanel::kFirstGroupRow] = {
    {"Stat", "Title", "Statistics", false},
    {"Stat", "AnalyzedFiles", "Files analyzed", true},
    {"Stat", "Analized_Folders", "Folders analyzed", true},
    {"Stat", "Ignored_Files", "Ignored files", true},
    {"Stat", "Ignored_Folders", "Ignored folders", true},
    {"Stat", "Founded_Files", "Found files", true},
    {"Stat", "Founded_Folders", "Found folders", true},
    {"Stat", "Speed1", "Speed (files\\sec)", true},
    {"Stat", "Speed2", "Speed (folders\\sec)", true},
    {"Stat", "Time", "Time", true},
    {"Find", "TotalSize", "Total size", true},
    {nullptr, nullptr, "", false},
    {"Main", "colTypes", "Found", false},
};

}  // namespace

// The panel builds all of its children and then hides itself, so it appears only when a caller
// shows it.
StatsPanel::StatsPanel(CleanupModule& module, QWidget* parent) : QFrame(parent), module_(module) {
    setObjectName("pnlStats");
    setFrameShape(QFrame::Box);
    setFixedSize(443, 414);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 8);
    v->setSpacing(6);

    lblStatsHeader = new QLabel(this);
    lblStatsHeader->setObjectName("lblStatsHeader");
    lblStatsHeader->setFixedHeight(28);
    lblStatsHeader->setContentsMargins(8, 0, 8, 0);
    QFont hf = lblStatsHeader->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() + 3);
    lblStatsHeader->setFont(hf);
    lblStatsHeader->setStyleSheet(
        "#lblStatsHeader { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1c5fa8, "
        "stop:1 #7fb2e5); }");
    v->addWidget(lblStatsHeader);

    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(8, 0, 8, 0);
    modeRow->setSpacing(4);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(16, 16);
    // Image1 stays hidden until setBusyPicture(true).
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    Image1->hide();
    modeRow->addWidget(Image1);
    lblMode = new QLabel(this);
    lblMode->setObjectName("lblMode");
    QFont bold = lblMode->font();
    bold.setBold(true);
    lblMode->setFont(bold);
    modeRow->addWidget(lblMode, 1);
    v->addLayout(modeRow);
    lblScan = new QLabel(this);
    lblScan->setObjectName("lblScan");
    lblScan->setContentsMargins(8, 0, 8, 0);
    lblScan->setMinimumWidth(10);
    // With an Ignored horizontal policy, a long folder path cannot widen the fixed panel.
    // Shortening the text is left to setFolderLine.
    lblScan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(lblScan);

    // The table starts with exactly kFirstGroupRow rows. The loop below gives each fixed row both
    // items, because setValue, setCaption and restyle read those items as soon as they are called.
    lstStatTypes = new QTableWidget(kFirstGroupRow, 2, this);
    lstStatTypes->setObjectName("lstStatTypes");
    UseListKeys(lstStatTypes);
    lstStatTypes->horizontalHeader()->hide();
    lstStatTypes->verticalHeader()->hide();
    lstStatTypes->setShowGrid(true);
    lstStatTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstStatTypes->setSelectionMode(QAbstractItemView::NoSelection);
    lstStatTypes->setFocusPolicy(Qt::NoFocus);
    // Each row is one line of the panel's font plus 4 pixels.
    lstStatTypes->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    lstStatTypes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstStatTypes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Column 0 takes all the width that the fixed 150-pixel value column leaves over.
    lstStatTypes->setColumnWidth(1, 150);
    for (int r = 0; r < kFirstGroupRow; ++r) {
        lstStatTypes->setItem(r, 0, new QTableWidgetItem);
        lstStatTypes->setItem(r, 1, new QTableWidgetItem);
    }
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(8, 0, 8, 0);
    listRow->addWidget(lstStatTypes);
    v->addLayout(listRow, 1);

    pb_Total = new QProgressBar(this);
    pb_Total->setObjectName("pb_Total");
    pb_Total->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar until setProgress gives a real maximum.
    pb_Total->setRange(0, 1);
    pb_Total->setValue(0);
    auto* pbRow = new QHBoxLayout;
    pbRow->setContentsMargins(8, 0, 8, 0);
    pbRow->addWidget(pb_Total);
    v->addLayout(pbRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    btnStop = new QPushButton(this);
    btnStop->setObjectName("btnStop");
    btnNext_Result = new QPushButton(this);
    btnNext_Result->setObjectName("btnNext_Result");
    buttons->addWidget(btnStop);
    buttons->addWidget(btnNext_Result);
    v->addLayout(buttons);
    hide();
}

void StatsPanel::retext() {
    lblStatsHeader->setText(module_.Text("Find", "Wait", "Please wait"));
    lblStatsHeader->setAccessibleName(lblStatsHeader->text());
    // lblMode is cleared because its text was built in the previous language.
    lblMode->clear();  // empty after a language change
    for (int r = 0; r < kFirstGroupRow; ++r) {
        const RowCaption& c = kCaptions[r];
        QString text = c.section ? module_.Text(c.section, c.key, c.fallback) : QString();
        setCaption(r, c.indented ? " " + text : text);
    }
    // On the first call the value column is still empty, so rows 1 to 10 get "0", time and total
    // size included. This is why restyle also treats a plain "0" as zero size.
    if (value(kFilesAnalysed).isEmpty()) {
        for (int r = kFilesAnalysed; r <= kTotalSizeRow; ++r) setValue(r, "0");
        introShown_ = true;
    }
    // Until a scan names its folders, the line invites one, in the current language.
    if (introShown_)
        lblScan->setText(" " + module_.Text("Main", "StatusTitle", "Select drives and press `Start Scan` button to start"));
    // zeroBytes_ is set only after the caption loop, and that loop restyled rows against the old
    // zeroBytes_. The restyle pass at the end corrects the total-size row for the new language.
    zeroBytes_ = "0 " + module_.Text("Main", "bytes", "bytes");
    btnStop->setText(module_.Text("Main", "StopScan", "Stop"));
    btnStop->setAccessibleName(btnStop->text());
    lstStatTypes->setAccessibleName(module_.Text("Stat", "Title", "Statistics"));
    pb_Total->setAccessibleName(module_.Text("Find", "Wait", "Please wait"));
    for (int r = 0; r < lstStatTypes->rowCount(); ++r) restyle(r);
}

void StatsPanel::setCaption(int row, const QString& caption) {
    lstStatTypes->item(row, 0)->setText(caption);
    restyle(row);
}

// setRowCount drops every group row, while the fixed rows keep their items.
void StatsPanel::resetForScan() {
    for (int r = kFilesAnalysed; r <= kFoldersSpeed; ++r) setValue(r, "0");
    setValue(kTimeRow, "00:00:00");
    setValue(kTotalSizeRow, module_.SizeText(0));
    lstStatTypes->setRowCount(kFirstGroupRow);
    pb_Total->setRange(0, 1);
    pb_Total->setValue(0);
}

// An unchanged text returns early, which skips the restyle. Frequent updates with the same number
// therefore cost nothing.
void StatsPanel::setValue(int row, const QString& value) {
    QTableWidgetItem* item = lstStatTypes->item(row, 1);
    if (item->text() == value) return;
    item->setText(value);
    restyle(row);
}

// The null check covers rows that have no item, for example a group row that setGroups has not
// created.
QString StatsPanel::value(int row) const {
    QTableWidgetItem* item = lstStatTypes->item(row, 1);
    return item ? item->text() : QString();
}

// Group g goes into row kFirstGroupRow + g, so two groups fill rows 13 and 14. Growing the list
// adds rows with fresh items, and shrinking it lets setRowCount drop the trailing rows.
void StatsPanel::setGroups(const std::vector<std::pair<std::string, std::uint64_t>>& groups) {
    int rows = kFirstGroupRow + static_cast<int>(groups.size());
    int before = lstStatTypes->rowCount();
    lstStatTypes->setRowCount(rows);
    for (int r = before; r < rows; ++r) {
        lstStatTypes->setItem(r, 0, new QTableWidgetItem);
        lstStatTypes->setItem(r, 1, new QTableWidgetItem);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int r = kFirstGroupRow + static_cast<int>(g);
        QString caption = " " + Q(groups[g].first);
        // The caption is written only when it changed. The new value still goes through setValue,
        // which restyles the row when its text changes.
        if (lstStatTypes->item(r, 0)->text() != caption) lstStatTypes->item(r, 0)->setText(caption);
        setValue(r, module_.Number(groups[g].second));
    }
}

void StatsPanel::setModeLine(const QString& text) { lblMode->setText(text); }

void StatsPanel::setFolderLine(const QString& text) {
    // Cut to the line's width with "...]" as the walker does.
    QFontMetrics fm(lblScan->font());
    // The 20 pixels leave a margin inside the label. Before the label has been laid out, the room
    // is not positive and the text is not cut.
    int room = lblScan->width() - 20;
    QString shown = text;
    // Only text ending in ']' is cut. Characters are dropped from the end of the body until body
    // plus "...]" fits, so "[C:\very\long\path]" becomes something like "[C:\very\lo...]".
    if (room > 0 && fm.horizontalAdvance(shown) > room && shown.endsWith(']')) {
        QString body = shown.left(shown.size() - 1);
        while (!body.isEmpty() && fm.horizontalAdvance(body + "...]") > room) body.chop(1);
        shown = body + "...]";
    }
    lblScan->setText(shown);
    // The tooltip carries the full text only when the shown text was shortened.
    lblScan->setToolTip(shown == text ? QString() : text);
    // A real folder now fills the line, so later retext calls leave it alone.
    introShown_ = false;
}

void StatsPanel::setBusyPicture(bool on) { Image1->setVisible(on); }

// QProgressBar holds ints, so large counts are scaled. For example, a maximum of 3,000,000,000 is
// above 2^30, so scale = 2 + 1 = 3, the bar maximum becomes 1,000,000,000 and a position of
// 1,500,000,000 shows as 500,000,000. A maximum of 0 gives a bar maximum of 1.
void StatsPanel::setProgress(std::uint64_t position, std::uint64_t maximum) {
    // QProgressBar holds ints: scale large counts.
    const std::uint64_t cap = 1u << 30;
    std::uint64_t scale = maximum > cap ? maximum / cap + 1 : 1;
    int max = static_cast<int>(std::max<std::uint64_t>(1, maximum / scale));
    if (pb_Total->maximum() != max) pb_Total->setRange(0, max);
    // The position is clamped to the maximum, so overshooting never overflows the bar.
    int pos = static_cast<int>(std::min<std::uint64_t>(position / scale, static_cast<std::uint64_t>(max)));
    if (pb_Total->value() != pos) pb_Total->setValue(pos);
}

void StatsPanel::toMaximum() { pb_Total->setValue(pb_Total->maximum()); }

// A row counts as highlighted when its caption is bold and red, which is what restyle sets for
// non-zero found counts and total size.
bool StatsPanel::rowHighlighted(int row) const {
    QTableWidgetItem* item = lstStatTypes->item(row, 0);
    return item && item->font().bold() && item->foreground().color() == QColor(Qt::red);
}

// Title and Found headings are bold and underlined. Found-file and found-folder rows turn bold red
// once their value is not "0". Total size turns bold red once its value is neither zeroBytes_ nor
// "0". Every other row, group rows included, is black and plain.
void StatsPanel::restyle(int row) {
    QTableWidgetItem* caption = lstStatTypes->item(row, 0);
    QTableWidgetItem* val = lstStatTypes->item(row, 1);
    if (!caption || !val) return;
    QFont f = lstStatTypes->font();
    QColor colour = Qt::black;
    if (row == kTitleRow || row == kFoundRow) {
        f.setBold(true);
        f.setUnderline(true);
    } else if ((row == kFilesFound || row == kFoldersFound) && val->text() != "0") {
        f.setBold(true);
        colour = Qt::red;
    } else if (row == kTotalSizeRow && val->text() != zeroBytes_ && val->text() != "0") {
        f.setBold(true);
        colour = Qt::red;
    }
    for (QTableWidgetItem* it : {caption, val}) {
        it->setFont(f);
        it->setForeground(colour);
    }
    // Values are right-aligned every time, so rows created later by setGroups line up once they
    // are restyled.
    val->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace tidyrex::gui
