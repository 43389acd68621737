#pragma once
// The disk cleanup in the window: owns the found items, the targets and the
// quick-scan base for the whole run, creates the start page, the statistics panel
// and the results page, and runs the scan and the removal on the job runner.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/cleanup/delete_selected.h"
#include "core/cleanup/found_items.h"
#include "core/cleanup/quick_base.h"
#include "core/cleanup/results_view.h"
#include "core/cleanup/scan.h"
#include "core/cleanup/targets.h"
#include "platform/volumes.h"

namespace tidyrex::gui {

class ModuleHost;
class ScanStartPage;
class ScanResultsPage;
class StatsPanel;
class LiveScan;

class CleanupModule : public QObject {
    Q_OBJECT
public:
    explicit CleanupModule(ModuleHost& host);
    ~CleanupModule() override;

    ScanStartPage* startPage() const { return start_; }
    ScanResultsPage* resultsPage() const { return results_; }
    StatsPanel* statsPanel() const { return stats_; }

    cleanup::MyTemps& temps() { return temps_; }
    cleanup::QuickBase& base() { return base_; }
    cleanup::TargetList& targets() { return *targets_; }
    cleanup::ResultsView& view() { return view_; }
    ModuleHost& host() { return host_; }

    // The Scan button: the scan of the checked targets with the chosen modes.
    bool StartScan();
    // The Stop button of the statistics panel.
    void StopScan();
    // The Results / Close button of the statistics panel.
    void NextResult();
    bool scanRunning() const { return scanning_; }
    // The Delete button of the results page: the removal of the checked rows.
    bool DeleteSelected();
    bool removalRunning() const { return removing_; }

    // Screenshots of the pages, the panel during and after a scan of target, and every
    // question and message of the module, through save(widget, name).
    void takeScreenshots(const QString& target, const std::function<void(QWidget*, const QString&)>& save);

    // Size and number texts of the user's locale and language.
    QString SizeText(std::uint64_t bytes) const;
    QString Number(std::uint64_t value) const;
    QString Text(std::string_view section, std::string_view key, std::string_view fallback) const;
    QString Text(const cleanup::TextRef& ref) const { return Text(ref.section, ref.key, ref.fallback); }

signals:
    void scanFinished(bool foundSomething);
    void removalFinished();

private:
    // The request of the next scan; nullopt with error set when a rule list cannot be read.
    std::optional<cleanup::ScanRequest> buildRequest(bool quick, std::shared_ptr<ActivityLog>& log,
                                                     std::string& error);
    void refreshStats();
    void showStats(const cleanup::ScanStats& stats);
    void scanEnded(const cleanup::ScanResult& result);
    void removalEnded();

    ModuleHost& host_;
    std::unique_ptr<platform::Volumes> volumes_;
    cleanup::MyTemps temps_;
    cleanup::QuickBase base_;
    std::unique_ptr<cleanup::TargetList> targets_;
    cleanup::ResultsView view_;

    ScanStartPage* start_ = nullptr;
    StatsPanel* stats_ = nullptr;
    ScanResultsPage* results_ = nullptr;

    // The running scan.
    bool scanning_ = false;
    bool lastScanStandard_ = true;
    std::shared_ptr<LiveScan> live_;
    std::shared_ptr<cleanup::ScanResult> scanResult_;
    QTimer liveTimer_;
    // The running removal.
    bool removing_ = false;
    std::shared_ptr<cleanup::DeleteResult> removal_;
};

}  // namespace tidyrex::gui
