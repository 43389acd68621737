/*
 * Runs each entry's uninstaller in turn and turns those that failed to start into user text.
 * RunUninstallers records one RunItem per entry it reaches. RunReport::notStarted filters those
 * items by outcome.started, and both NotStartedMessage and OfferOrphanRemoval build on that
 * filtered list.
 */
#include "core/uninstall/uninstall_run.h"

namespace tidyrex::uninstall {

namespace {

// Replaces only the first "%s"; a text without one comes back unchanged, so the value is lost.
std::string fill(std::string text, std::string_view value) {
    auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, value);
    return text;
}

}  // namespace

std::vector<const RunItem*> RunReport::notStarted() const {
    std::vector<const RunItem*> out;
    for (const auto& i : items)
        if (!i.outcome.started) out.push_back(&i);
    return out;
}

RunReport RunUninstallers(const std::vector<TMyUninstallList>& entries, platform::ProcessRunner& runner,
                          std::stop_token stop, const RunStarting& starting) {
    RunReport report;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Tested before each entry, so an uninstaller already waited for finishes and the later
        // entries are simply missing from the report.
        if (stop.stop_requested()) {
            report.stopped = true;
            break;
        }
        const auto& e = entries[i];
        if (starting) starting(i, entries.size(), e);
        platform::ProcessOutcome outcome;
        // The argument vector wins over the command line; a command line is used only when the
        // entry asks for it and has one.
        if (!e.UninstallArgv.empty()) {
            outcome = runner.runAndWait(e.UninstallArgv);
        } else if (e.RunAsCommandLine && !e.UninstallString.empty()) {
            outcome = runner.runCommandLine(e.UninstallString);
        } else {
            outcome.error = "no uninstall command";
        }
        report.items.push_back({e, std::move(outcome)});
    }
    return report;
}

std::string NotStartedMessage(const UninstallConfig& config, const RunReport& report) {
    auto failed = report.notStarted();
    if (failed.empty()) return {};
    std::string names;
    for (const auto* item : failed) {
        // Each entry adds "\nName" or "\nName (error)", e.g. "\nFoo (no uninstall command)".
        names += "\n" + item->entry.DisplayName;
        if (!item->outcome.error.empty()) names += " (" + item->outcome.error + ")";
    }
    return fill(config.Text("Uninstall", "mess_NotStarted",
                            "These uninstallers could not be started; the programs are still listed:%s"),
                names);
}

std::vector<std::string> OfferOrphanRemoval(const UninstallConfig& config, const RunReport& report,
                                            const std::function<bool(const std::string&)>& ask) {
    std::vector<std::string> removed;
    // Without a source to drop keys from, or a way to ask, nothing is offered.
    if (!config.source || !ask) return removed;
    for (const auto* item : report.notStarted()) {
        if (!item->entry.KeyRemovable) continue;
        std::string question = fill(config.Text("Uninstall", "mess_RemoveOrphan",
                                                "The uninstaller of \"%s\" could not be started. Remove the entry "
                                                "from the list of installed programs?"),
                                    item->entry.DisplayName);
        // A key counts as removed only when the user said yes and the source dropped it.
        if (ask(question) && config.source->RemoveUninstallKey(item->entry.KeyName))
            removed.push_back(item->entry.KeyName);
    }
    return removed;
}

}  // namespace tidyrex::uninstall
