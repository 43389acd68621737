/*
 * Shows a Diagram in a modal dialog as a horizontal bar chart, with the labels on a category axis
 * and the values on axes at the bottom and the top. The side buttons switch between shares and
 * sizes, or page up and down. Each button changes the Diagram's state, and then draw() rebuilds
 * every bar set from the current page. The Diagram holds the mode, the paging and the bars, and
 * the dialog only mirrors them. shownLabels and shownValues read the drawn chart back, top first.
 */
#include "gui/analyzer/tfrm_diagram.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLinearGradient>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>

#include "gui/analyzer/analyzer_module.h"
#include "gui/qt_text.h"
#include "gui/module_host.h"

namespace tidyrex::gui {

namespace {

// The bar's colour as a gradient, from its red shade to a lighter tint of it.
QBrush BarBrush(std::uint8_t red) {
    QColor base(red, 0, 0);
    // The tint moves red 45 % of the way to 255 and sets green and blue to 76: red 200 gives (224,
    // 76, 76).
    QColor light(red + (255 - red) * 45 / 100, 255 * 30 / 100, 255 * 30 / 100);
    QLinearGradient g(0, 0, 1, 0);
    // Bounding mode makes the 0..1 gradient span each bar's own width.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, base);
    g.setColorAt(1, light);
    return QBrush(g);
}

}  // namespace

TfrmDiagram::TfrmDiagram(analyzer::Diagram data, AnalyzerModule& module, QWidget* parent)
    : QDialog(parent), data_(std::move(data)), module_(module) {
    setObjectName("TfrmDiagram");
    setWindowTitle(module_.Text("Analyzer", "btnDiagram", "Diagram"));
    setModal(true);
    setSizeGripEnabled(true);
    setFont(module_.host().frameWindow()->font());
    setMinimumSize(542, 466);
    resize(542, 466);

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setPlotAreaBackgroundBrush(Qt::white);
    QFont titleFont = font();
    titleFont.setBold(true);
    chart_->setTitleFont(titleFont);
    Chart1 = new QChartView(chart_, this);
    Chart1->setObjectName("Chart1");
    Chart1->setRenderHint(QPainter::Antialiasing, true);
    Chart1->setRubberBand(QChartView::NoRubberBand);
    h->addWidget(Chart1, 1);

    Series1 = new QHorizontalStackedBarSeries;
    Series1->setObjectName("Series1");
    Series1->setBarWidth(0.8);
    Series1->setLabelsVisible(false);
    chart_->addSeries(Series1);
    names_ = new QBarCategoryAxis;
    chart_->addAxis(names_, Qt::AlignLeft);
    Series1->attachAxis(names_);
    // The value scale at the bottom and at the top.
    bottom_ = new QValueAxis;
    top_ = new QValueAxis;
    // Both value axes are attached and get the same range in draw(), so the scale reads the same
    // at the top and the bottom.
    for (QValueAxis* values : {bottom_, top_}) {
        values->setLabelFormat("%.0f");
        chart_->addAxis(values, values == bottom_ ? Qt::AlignBottom : Qt::AlignTop);
        Series1->attachAxis(values);
    }

    auto* bar = new QToolBar(this);
    bar->setObjectName("tbDiagram");
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto button = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // SP_CustomBase serves as the marker for a button without an icon.
        if (icon != QStyle::SP_CustomBase) b->setIcon(style()->standardIcon(icon));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->addWidget(b);
        return b;
    };
    btnPer = button("btnPer", QStyle::SP_CustomBase);
    btnMb = button("btnMb", QStyle::SP_CustomBase);
    bar->addSeparator();
    btnUp = button("btnUp", QStyle::SP_ArrowUp);
    btnDown = button("btnDown", QStyle::SP_ArrowDown);
    for (QToolButton* b : {btnPer, btnMb}) b->setCheckable(true);
    // The exclusive group keeps only one mode button checked; draw() also sets both buttons from
    // the mode.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(btnPer);
    group->addButton(btnMb);
    auto t = [this](const char* key, const char* d) { return module_.Text("Analyzer", key, d); };
    btnPer->setText(t("btnPer", "Shares (%)"));
    btnMb->setText(t("btnMb", "Sizes (bytes)"));
    btnUp->setText(t("btnUp", "Up"));
    btnDown->setText(t("btnDown", "Down"));
    for (QToolButton* b : {btnPer, btnMb, btnUp, btnDown}) b->setAccessibleName(b->text());
    connect(btnPer, &QToolButton::clicked, this, &TfrmDiagram::showShares);
    connect(btnMb, &QToolButton::clicked, this, &TfrmDiagram::showSizes);
    connect(btnUp, &QToolButton::clicked, this, &TfrmDiagram::pageUp);
    connect(btnDown, &QToolButton::clicked, this, &TfrmDiagram::pageDown);
    h->addWidget(bar);

    // The first draw needs the buttons and axes created above.
    showShares();
}

TfrmDiagram::~TfrmDiagram() = default;

void TfrmDiagram::showShares() {
    data_.showShares();
    draw();
}

void TfrmDiagram::showSizes() {
    data_.showSizes();
    draw();
}

void TfrmDiagram::pageUp() {
    // pageUp returns false at the first page, and then nothing is redrawn.
    if (data_.pageUp()) draw();
}

void TfrmDiagram::pageDown() {
    if (data_.pageDown()) draw();
}

// The foot text's bytes are read as Latin-1.
QString TfrmDiagram::footText() const { return QString::fromLatin1(data_.footText()); }

void TfrmDiagram::draw() {
    const bool shares = data_.mode() == analyzer::DiagramMode::Shares;
    btnPer->setChecked(shares);
    btnMb->setChecked(!shares);
    btnUp->setEnabled(data_.canPageUp());
    btnDown->setEnabled(data_.canPageDown());
    chart_->setTitle(Q(data_.title()));

    // Categories count from the bottom: the page's bars go in last first, so the
    // first bar is drawn at the top. One bar set per bar, holding only that bar's
    // value, so each bar has a colour of its own.
    auto bars = data_.pageBars();
    const std::size_t n = bars.size();
    // Every bar set of the previous draw is removed before the page is rebuilt.
    Series1->clear();
    QStringList labels;
    for (std::size_t k = 0; k < n; ++k) {
        const analyzer::DiagramBar& bar = bars[n - 1 - k];
        // The axis keeps one category per text: a folder named like "[FILES]" gets a blank.
        QString label = Q(bar.label);
        while (labels.contains(label)) label += ' ';
        labels << label;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const analyzer::DiagramBar& bar = bars[n - 1 - k];
        auto* set = new QBarSet(labels[static_cast<qsizetype>(k)]);
        // Each set holds n values, all zero except at its own category, so in the stacked series
        // it fills only its own row: with n = 3, the set for k = 1 is {0, v, 0}.
        for (std::size_t j = 0; j < n; ++j) set->append(j == k ? static_cast<qreal>(bar.value) : 0.0);
        set->setBrush(BarBrush(bar.red));
        // The outline is half the bar's red shade.
        set->setPen(QPen(QColor(bar.red / 2, 0, 0), 0.5));
        Series1->append(set);
    }
    names_->setCategories(labels);

    // The same scale on every page, so pages compare.
    qreal max = 0;
    // The maximum is taken over all bars, not just this page's.
    for (const auto& b : data_.bars()) max = std::max(max, static_cast<qreal>(b.value));
    for (QValueAxis* values : {bottom_, top_}) {
        // The range is at least 1, so a diagram whose values are all zero still gets a non-empty
        // range.
        values->setRange(0, std::max<qreal>(max, 1));
        values->applyNiceNumbers();
    }
    bottom_->setTitleText(footText());
}

QStringList TfrmDiagram::shownLabels() const {
    QStringList out;
    const auto sets = Series1->barSets();
    // The sets were appended bottom bar first, so reading them in reverse yields top to bottom.
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) out << (*it)->label();
    return out;
}

QList<qreal> TfrmDiagram::shownValues() const {
    QList<qreal> out;
    const auto sets = Series1->barSets();
    // Set i carries its value at index i; walking backwards yields the values top to bottom.
    for (qsizetype i = sets.size() - 1; i >= 0; --i) out << sets[i]->at(i);
    return out;
}

}  // namespace tidyrex::gui
