/*
 * Builds the duplicate finder's search page and gives the module small setters for reporting
 * progress. The statistics table has six fixed rows indexed by the Row enum: column 0 holds the
 * captions set by retext, and column 1 holds the values set by resetStats and setValue. setMark
 * puts a status icon on a row, and setBars drives the two 0–100 progress bars. Showing the page
 * starts a search unless one is already running. Stop forwards to the module's StopSearch, and
 * Results switches to the results tab only while no search runs.
 */
#include "gui/duplicates/dupes_search_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/duplicates/dupes_module.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

DupesSearchPage::DupesSearchPage(DupesModule& module) : module_(module) {
    setObjectName("DupesTab_Search");
    auto* v = new QVBoxLayout(this);
    lbl_Dupes_Wait = new QLabel(this);
    lbl_Dupes_Wait->setObjectName("lbl_Dupes_Wait");
    lbl_Dupes_Wait->setWordWrap(true);
    lbl_Dupes_Wait->setMinimumHeight(60);
    v->addWidget(lbl_Dupes_Wait);
    lst_Dupes_Stats = new QTreeWidget(this);
    lst_Dupes_Stats->setObjectName("lst_Dupes_Stats");
    lst_Dupes_Stats->setColumnCount(2);
    lst_Dupes_Stats->setHeaderHidden(true);
    lst_Dupes_Stats->setRootIsDecorated(false);
    lst_Dupes_Stats->setStyleSheet("QTreeWidget::item { border-bottom: 1px solid palette(mid); }");
    lst_Dupes_Stats->header()->setStretchLastSection(false);
    lst_Dupes_Stats->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lst_Dupes_Stats->header()->resizeSection(1, 100);
    lst_Dupes_Stats->setSelectionMode(QAbstractItemView::NoSelection);
    // Six items are created in Row order, because every later access uses topLevelItem(row) with a
    // Row value. Processes, Files found and Duplicates detected are bold, and Processes is also
    // underlined as the heading.
    for (int i = 0; i < 6; ++i) {
        auto* item = new QTreeWidgetItem(lst_Dupes_Stats);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        QFont f = item->font(0);
        f.setBold(i == kProcesses || i == kFilesFound || i == kDuplicatesDetected);
        f.setUnderline(i == kProcesses);
        item->setFont(0, f);
        item->setFont(1, f);
    }
    lst_Dupes_Stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lst_Dupes_Stats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sizes the table to exactly six rows of font height plus 10 pixels, plus 6 for the frame. For
    // example, a font height of 16 gives 6 × 26 + 6 = 162. The scroll bars are off, so any extra
    // row would be clipped.
    lst_Dupes_Stats->setFixedHeight(6 * (lst_Dupes_Stats->fontMetrics().height() + 10) + 6);
    v->addWidget(lst_Dupes_Stats);
    lbl_Dupes_prgBar_CurrentProcess = new QLabel(this);
    lbl_Dupes_prgBar_CurrentProcess->setObjectName("lbl_Dupes_prgBar_CurrentProcess");
    prgBar_Current = new QProgressBar(this);
    prgBar_Current->setObjectName("prgBar_Current");
    lbl_Dupes_prgBar_Total = new QLabel(this);
    lbl_Dupes_prgBar_Total->setObjectName("lbl_Dupes_prgBar_Total");
    PrgBar_Total = new QProgressBar(this);
    PrgBar_Total->setObjectName("PrgBar_Total");
    for (auto* b : {prgBar_Current, PrgBar_Total}) b->setRange(0, 100);
    v->addWidget(lbl_Dupes_prgBar_CurrentProcess);
    v->addWidget(prgBar_Current);
    v->addWidget(lbl_Dupes_prgBar_Total);
    v->addWidget(PrgBar_Total);
    lbl_Dupes_prgBar_CurrentProcess->setBuddy(prgBar_Current);
    lbl_Dupes_prgBar_Total->setBuddy(PrgBar_Total);
    v->addStretch();
    auto* h = new QHBoxLayout;
    h->addStretch();
    btn_Dupes_Stop = new QPushButton(this);
    btn_Dupes_Stop->setObjectName("btn_Dupes_Stop");
    btn_Dupes_Results = new QPushButton(this);
    btn_Dupes_Results->setObjectName("btn_Dupes_Results");
    h->addWidget(btn_Dupes_Stop);
    h->addWidget(btn_Dupes_Results);
    v->addLayout(h);
    connect(btn_Dupes_Stop, &QPushButton::clicked, &module_, &DupesModule::StopSearch);
    // A click that arrives while the search is still running does nothing, so the results tab
    // cannot open on a partial result.
    connect(btn_Dupes_Results, &QPushButton::clicked, this, [this] {
        if (!module_.searchRunning()) module_.host().ShowPage(kDupesTabResults);
    });
    // Both buttons start disabled; this page's code never enables them.
    btn_Dupes_Stop->setEnabled(false);
    btn_Dupes_Results->setEnabled(false);
    // retext fills the captions in column 0 and resetStats fills the values in column 1; the
    // constructor needs both because the items start empty.
    retext();
    resetStats();
}

void DupesSearchPage::retext() {
    // Sets the text of a button or label from the Dupes section and mirrors it as the accessible
    // name.
    auto set = [this](QWidget* w, const char* key, const char* def) {
        QString t = module_.Text("Dupes", key, def);
        if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(t);
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
        w->setAccessibleName(t);
    };
    set(lbl_Dupes_prgBar_Total, "prgBar_Total", "Total progress");
    set(lbl_Dupes_prgBar_CurrentProcess, "prgBar_Current", "Current process");
    set(btn_Dupes_Stop, "btnStop", "Stop");
    set(btn_Dupes_Results, "btnResults", "Results");
    // The bars copy their labels' texts, so these lines must run after the labels are set above.
    prgBar_Current->setAccessibleName(lbl_Dupes_prgBar_CurrentProcess->text());
    PrgBar_Total->setAccessibleName(lbl_Dupes_prgBar_Total->text());
    lst_Dupes_Stats->setAccessibleName(module_.Text("Dupes", "Processes", "Processes"));
    // The blank row has no key and gets a single space instead of a looked-up text.
    const std::pair<const char*, const char*> captions[6] = {{"Processes", "Processes"},
                                                            {"Scanning", "Scanning disks/folders"},
                                                            {"Detecting", "Detecting duplicates"},
                                                            {nullptr, " "},
                                                            {"FilesFound", "Files found"},
                                                            {"DuplicatesDetected", "Duplicates detected"}};
    for (int i = 0; i < 6; ++i)
        lst_Dupes_Stats->topLevelItem(i)->setText(
            0, captions[i].first ? module_.Text("Dupes", captions[i].first, captions[i].second) : " ");
}

void DupesSearchPage::resetStats() {
    for (int i = 0; i < 6; ++i) {
        // The two counter rows start at "0", the Processes heading gets an empty value, and the
        // other rows get a single space. All icons are cleared.
        lst_Dupes_Stats->topLevelItem(i)->setText(1, i >= kFilesFound ? "0" : (i == kProcesses ? "" : " "));
        lst_Dupes_Stats->topLevelItem(i)->setIcon(0, QIcon());
    }
    setBars(0, 0);
}

void DupesSearchPage::setMark(Row row, Mark mark) {
    QIcon icon;
    // Mark::None leaves the icon null, which removes any icon already on the row.
    if (mark == Mark::Running) icon = style()->standardIcon(QStyle::SP_MediaPlay);
    if (mark == Mark::Done) icon = style()->standardIcon(QStyle::SP_DialogApplyButton);
    lst_Dupes_Stats->topLevelItem(row)->setIcon(0, icon);
}

// The row is not range-checked here; only the six Row values refer to existing items.
void DupesSearchPage::setValue(Row row, const QString& value) { lst_Dupes_Stats->topLevelItem(row)->setText(1, value); }

QString DupesSearchPage::value(Row row) const { return lst_Dupes_Stats->topLevelItem(row)->text(1); }

void DupesSearchPage::setBars(int current, int total) {
    prgBar_Current->setValue(current);
    PrgBar_Total->setValue(total);
}

void DupesSearchPage::setWaitText(const QString& text) {
    lbl_Dupes_Wait->setText(text);
    lbl_Dupes_Wait->setAccessibleName(text);
}

void DupesSearchPage::pageShown() {
    // Returning to this page during a search does not start a second one.
    if (!module_.searchRunning()) module_.StartSearch();
}

}  // namespace tidyrex::gui
