#pragma once
// The duplicate finder in the window: owns the search state (mode, SearchMask, the
// criteria), the found records and the result list for the whole run, creates the
// settings, search and results pages, and runs the search and the removal on the
// job runner.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/duplicates/dup_delete.h"
#include "core/duplicates/dup_results.h"
#include "core/duplicates/dup_search.h"
#include "core/duplicates/search_settings.h"

namespace tidyrex::gui {

class ModuleHost;
class DupesSettingsPage;
class DupesSearchPage;
class DupesResultsPage;
class LiveDupSearch;

class DupesModule : public QObject {
    Q_OBJECT
public:
    explicit DupesModule(ModuleHost& host);
    ~DupesModule() override;

    DupesSettingsPage* settingsPage() const { return settings_; }
    DupesSearchPage* searchPage() const { return search_; }
    DupesResultsPage* resultsPage() const { return resultsPage_; }
    ModuleHost& host() { return host_; }

    QString Text(std::string_view section, std::string_view key, std::string_view fallback) const;
    duplicates::TextFn textFn() const;
    QString Number(std::uint64_t value) const;

    std::filesystem::path configFolder() const;
    // fgroups.ini of the data folder, else the program's default copy.
    std::filesystem::path groupsFile() const;
    std::filesystem::path documentsFolder() const;

    // What the mode handler set; read by the search and by Save list as.
    duplicates::ModeState state;
    std::vector<duplicates::TDFL> FoundDuplicates;
    duplicates::DupResults& results() { return results_; }

    // The search of the checked folders (the search page runs it when shown).
    bool StartSearch();
    void StopSearch();
    bool searchRunning() const { return searching_; }
    // Delete of the checked rows, or of the selected row alone.
    bool DeleteChecked(std::optional<std::size_t> selectedRow = std::nullopt);
    bool removalRunning() const { return removing_; }

    // Save list as / Load, with the desktop's file dialogs; the *To/*From steps do the work.
    void SaveListAs();
    void LoadList();
    bool SaveListTo(const QString& file);
    bool LoadListFrom(const QString& file);

    // Replaceable choosers (tests): a list file (save or open) and a search folder.
    std::function<QString(bool save, const QString& proposed)> chooseListFile;
    std::function<QString()> chooseFolder;

    // Screenshots of the three pages and the two dialogs through save(widget, name).
    void takeScreenshots(const QString& folder, const std::function<void(QWidget*, const QString&)>& save);

signals:
    void searchFinished(bool found);
    void removalFinished();

private:
    void refreshProgress();
    void searchEnded();
    void removalEnded();

    ModuleHost& host_;
    duplicates::DupResults results_;
    DupesSettingsPage* settings_ = nullptr;
    DupesSearchPage* search_ = nullptr;
    DupesResultsPage* resultsPage_ = nullptr;

    bool searching_ = false;
    std::shared_ptr<LiveDupSearch> live_;
    std::shared_ptr<duplicates::DupSearchResult> searchResult_;
    QTimer liveTimer_;
    bool removing_ = false;
    std::shared_ptr<duplicates::DeleteOutcome> removal_;
};

}  // namespace tidyrex::gui
