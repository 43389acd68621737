#pragma once
// The disk analyzer in the window: creates its page, owns the volumes it shows, and
// runs the folder analysis on the job runner, handing the rows to the page as they
// are listed and their sizes in batches (about 20 a second).

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/folder_size.h"
#include "platform/volumes.h"

namespace tidyrex::gui {

class ModuleHost;
class AnalyzerPage;
class LiveAnalysis;

class AnalyzerModule : public QObject {
    Q_OBJECT
public:
    explicit AnalyzerModule(ModuleHost& host);
    ~AnalyzerModule() override;

    AnalyzerPage* page() const { return page_; }
    ModuleHost& host() { return host_; }
    const platform::Volumes& volumes() const;

    // Starts the analysis of folder as the window's one long operation (busy panel
    // with Stop, sidebar disabled); false when another operation runs.
    bool Analyze(const std::string& folder);
    bool analysing() const { return analysing_; }
    // Stop: the rows sized so far keep their sizes.
    void StopAnalysis();

    // Called on the analysing thread before each row's size is taken (tests slow the
    // analysis down with it).
    void setRowHook(std::function<void(std::size_t)> hook) { rowHook_ = std::move(hook); }

    // Screenshots of the page after an analysis of folder and of both diagram views.
    void takeScreenshots(const QString& folder, const std::function<void(QWidget*, const QString&)>& save);

    QString Text(std::string_view section, std::string_view key, std::string_view fallback) const;

signals:
    void rowsListed(const std::vector<analyzer::AnalyzerRow>& rows);
    void sizesArrived(const std::vector<std::pair<std::size_t, std::int64_t>>& sizes);
    void analysisEnded(const analyzer::FolderAnalysis& result);

private:
    void flushLive();
    void ended();

    ModuleHost& host_;
    std::unique_ptr<platform::Volumes> ownVolumes_;
    AnalyzerPage* page_ = nullptr;
    bool analysing_ = false;
    std::shared_ptr<LiveAnalysis> live_;
    std::shared_ptr<analyzer::FolderAnalysis> result_;
    QTimer liveTimer_;
    std::function<void(std::size_t)> rowHook_;
};

}  // namespace tidyrex::gui
