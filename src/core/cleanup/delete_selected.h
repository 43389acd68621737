#pragma once
// The Delete command of the results: collects the selected items, asks once, removes
// them with the chosen method, records them in the quick-scan base, drops what is gone
// from the list and says how it went. Questions and the closing message go through
// callbacks answered by the program or the command line.

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/cleanup/found_items.h"
#include "core/cleanup/quick_base.h"
#include "core/cleanup/removal.h"
#include "core/cleanup/scan.h"

namespace tidyrex::cleanup {

// The closing message, the first that applies: stopped; nothing selected is left;
// a restart is needed; some selected items were not removed.
enum class RemovalOutcome { Stopped, Success, NeedReboot, Success2 };
// Section `Find`, keys `Stopped`, `Success`, `NeedReboot`, `Success2` with their defaults.
TextRef OutcomeText(RemovalOutcome outcome);

// Passes every call on to the wrapped observer (if any) and tells the found items the
// folder each walker starts from, so that each item knows the root it was found under
// and its removal never follows a link below that root. Give it to RunScan.
class RootRecorder : public ScanObserver {
public:
    RootRecorder(MyTemps& temps, ScanObserver* next = nullptr) : temps_(temps), next_(next) {}
    void preparing() override {
        if (next_) next_->preparing();
    }
    void mode(ScanMode m, std::string_view folder) override {
        temps_.SetCurrentRoot(folder);
        if (next_) next_->mode(m, folder);
    }
    void refresh(const ScanStats& s) override {
        if (next_) next_->refresh(s);
    }
    void noDisk(std::string_view target) override {
        if (next_) next_->noDisk(target);
    }

private:
    MyTemps& temps_;
    ScanObserver* next_;
};

struct DeleteCallbacks {
    // "Are you sure you want to delete the selected (%s) element?" with the number of
    // paths; true for Yes. Without it nothing is removed (unless autoDelete).
    std::function<bool(std::size_t count)> confirm;
    // The one closing message (not called with autoDelete).
    std::function<void(RemovalOutcome, const RemovalReport&)> message;
    RemovalProgress progress;
};

struct DeleteRequest {
    std::optional<RemovalKind> method;  // nullopt: no method is chosen, nothing is removed
    std::filesystem::path holdingFolder;
    std::filesystem::path dataHome;
    std::vector<std::filesystem::path> protectedPaths;
    bool autoDelete = false;    // no question, no closing message
    bool standardScan = true;   // the items came from a standard scan: record them in the base
    std::string emptyFolderDescription = "Empty folder";
    // Positions in MyTemps in the order of the rows shown; empty: every item in list order.
    std::vector<std::size_t> rows;
    // Where the run is journaled (once the user agreed): every selected item, the files
    // in use left out among them; the report carries the records.
    journal::JournalPlace journal;
};

struct DeleteResult {
    bool declined = false;                // the user answered No: nothing happened
    std::optional<RemovalOutcome> outcome;  // nullopt when declined
    RemovalReport report;                 // removed paths plus the in-use files left out
    bool baseSaved = false;
    std::string baseError;
};

DeleteResult DeleteSelected(MyTemps& temps, QuickBase* base, const DeleteRequest& request,
                            const DeleteCallbacks& callbacks, std::stop_token stop = {});

}  // namespace tidyrex::cleanup
