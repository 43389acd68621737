#pragma once
// TfrmDiagram: the rows of the analyzer list as horizontal bars, by share or by size,
// fifteen to a page, in shades of red.

#include <QDialog>

#include "core/analyzer/diagram.h"

class QToolButton;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QBarCategoryAxis;
class QHorizontalStackedBarSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace tidyrex::gui {

class AnalyzerModule;

class TfrmDiagram : public QDialog {
    Q_OBJECT
public:
    TfrmDiagram(analyzer::Diagram data, AnalyzerModule& module, QWidget* parent = nullptr);
    ~TfrmDiagram() override;

    void showShares();  // btnPer
    void showSizes();   // btnMb
    void pageUp();      // btnUp
    void pageDown();    // btnDown

    const analyzer::Diagram& data() const { return data_; }
    QChart* chart() const { return chart_; }
    // The text under the chart ("%" or "bytes").
    QString footText() const;
    // The labels of the bars drawn, top to bottom.
    QStringList shownLabels() const;
    // The values of the bars drawn, top to bottom.
    QList<qreal> shownValues() const;

private:
    void draw();

    analyzer::Diagram data_;
    AnalyzerModule& module_;
    QChartView* Chart1 = nullptr;
    QChart* chart_ = nullptr;
    QHorizontalStackedBarSeries* Series1 = nullptr;
    QBarCategoryAxis* names_ = nullptr;
    QValueAxis* bottom_ = nullptr;
    QValueAxis* top_ = nullptr;
    QToolButton* btnPer = nullptr;
    QToolButton* btnMb = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
};

}  // namespace tidyrex::gui
