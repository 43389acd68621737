#pragma once
// Running uninstallers (on Windows, each program's own uninstall command line):
// strictly one after another, each waited for without a time-out. Synchronous: the
// caller runs it off the GUI thread.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/uninstall/inventory.h"
#include "platform/process.h"

namespace tidyrex::uninstall {

struct RunItem {
    TMyUninstallList entry;
    platform::ProcessOutcome outcome;
};

struct RunReport {
    std::vector<RunItem> items;  // one per entry that was reached, in run order
    bool stopped = false;        // the stop token ended the run between two uninstallers
    // The entries whose uninstaller could not be started.
    std::vector<const RunItem*> notStarted() const;
};

// Called before each uninstaller starts: index, count, the entry.
using RunStarting = std::function<void(std::size_t, std::size_t, const TMyUninstallList&)>;

// Starts the uninstaller of each entry in order and waits for its end. An entry
// that cannot be started is recorded and the run goes on. The stop token is
// tested between uninstallers only; a running one is never cut short.
RunReport RunUninstallers(const std::vector<TMyUninstallList>& entries, platform::ProcessRunner& runner,
                          std::stop_token stop = {}, const RunStarting& starting = {});

// The message that lists the entries whose uninstaller could not be started, or
// empty when every one started.
std::string NotStartedMessage(const UninstallConfig& config, const RunReport& report);

// Entries that could not be started and whose registration can be dropped: each is
// offered through ask (the question text; true = remove) and removed only on yes.
// Returns the key names removed.
std::vector<std::string> OfferOrphanRemoval(const UninstallConfig& config, const RunReport& report,
                                            const std::function<bool(const std::string& question)>& ask);

}  // namespace tidyrex::uninstall
