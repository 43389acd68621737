// tidyrex-cli journal list|show N|undo N: the journals of destructive runs (clean,
// duplicate removal, uninstall, startup delete, restore), the one-time notice of a run
// cut short, and the undo of a run.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/journal/journal.h"
#include "core/journal/undo_plan.h"
#include "core/journal/undo_run.h"
#include "platform/interrupt.h"

namespace tidyrex::cli {

namespace {

using json = nlohmann::ordered_json;
using namespace tidyrex::journal;

// A test stops a run at a known point: "N:FILE" makes the run, once N outcomes are
// journaled, create FILE and wait there until it is killed.
void installTestPause(JournalPlace& place) {
    // The variable must hold "N:FILE", for example "3:/tmp/p", which pauses once three outcomes
    // are journaled; if it is unset, nothing is installed and the run goes on normally.
    const char* pause = std::getenv("TIDYREX_TEST_JOURNAL_PAUSE");
    if (!pause) return;
    std::string s(pause);
    auto colon = s.find(':');
    // Without a colon the value is ignored rather than treated as a count.
    if (colon == std::string::npos) return;
    // strtoul stops at the first non-digit and gives 0 for a value with no digits, so the count is
    // whatever leading digits stand before the colon.
    std::size_t after = std::strtoul(s.substr(0, colon).c_str(), nullptr, 10);
    std::string marker = s.substr(colon + 1);
    // The callback gets the running number of journaled outcomes and acts only on an exact match,
    // so it fires at most once per run.
    place.afterOutcome = [after, marker](std::size_t outcomes) {
        if (outcomes != after) return;
        // The marker file is written before the endless wait, so a test can poll for it and know
        // that the run is held at the chosen point before killing it.
        std::ofstream(marker) << outcomes << "\n";
        while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
    };
}

// n is 1-based: item 1 is run.items[0]. Fields the journal did not record (device, inode, size,
// time, name, packages, detail) are left out instead of being written as null or empty.
json itemJson(const RunRecord& run, std::size_t n, bool firstUnrecorded) {
    const ItemIdentity& it = run.items[n - 1];
    json j{{"number", n}, {"path", it.path}, {"type", it.type}};
    if (it.device) j["device"] = *it.device;
    if (it.inode) j["inode"] = *it.inode;
    if (it.size) j["size"] = *it.size;
    if (it.modifiedNs) j["modified_ns"] = *it.modifiedNs;
    if (!it.name.empty()) j["name"] = it.name;
    if (!it.packages.empty()) j["packages"] = it.packages;
    if (!it.detail.empty()) j["detail"] = it.detail;
    // Every step carrying this item's number is matched, but each one overwrites "step", so only
    // the last such step appears.
    for (const auto& s : run.steps)
        if (s.number == n) j["step"] = json{{"packages", s.packages}, {"command", s.command}, {"at", s.at}};
    // An item with an outcome reports its recorded status and result; reason and moved_to are
    // added only when non-empty.
    if (const ItemOutcome* o = run.outcomeOf(n)) {
        j["status"] = std::string(ItemStatusName(o->status));
        j["result"] = o->result;
        if (!o->reason.empty()) j["reason"] = o->reason;
        if (!o->movedTo.empty()) j["moved_to"] = o->movedTo;
        j["at"] = o->at;
    } else {
        // Without an outcome the item was not reached, or was being handled when the run ended.
        j["status"] = run.finished ? "not-reached" : firstUnrecorded ? "interrupted" : "not-reached";
    }
    return j;
}

// The summary counts keep the same five names in the JSON, with notReached written as
// "not_reached".
json summaryJson(const RunSummary& s) {
    return json{{"planned", s.planned}, {"done", s.done},       {"skipped", s.skipped},
                {"failed", s.failed},   {"not_reached", s.notReached}};
}

// The items of a run that undo runs brought back, by the run's number.
std::map<std::uint64_t, std::vector<std::size_t>> restoredByRun(const std::vector<ReadRun>& runs) {
    // Restore runs are grouped by the run they undo, read from their "undoes" setting; a value
    // with no digits parses as 0. Runs of other kinds, including the empty placeholders for
    // unreadable journals, add nothing.
    std::map<std::uint64_t, std::vector<RunRecord>> restores;
    for (const auto& r : runs)
        if (r.run.kind == RunKind::Restore)
            for (const auto& [k, v] : r.run.settings)
                if (k == "undoes") restores[std::strtoull(v.c_str(), nullptr, 10)].push_back(r.run);
    std::map<std::uint64_t, std::vector<std::size_t>> out;
    // Each undone run gets the item numbers that its restores put back, as computed by
    // RestoredNumbers.
    for (const auto& [n, list] : restores) out[n] = RestoredNumbers(list);
    return out;
}

// restored must be sorted ascending, because items are looked up in it with binary_search.
json runJson(const ReadRun& r, bool withItems, const std::vector<std::size_t>& restored = {}) {
    const RunRecord& run = r.run;
    json j{{"number", run.number},
           {"file", run.file.string()},
           {"kind", std::string(RunKindName(run.kind))},
           {"method", run.method},
           {"program", run.program},
           {"started", run.started},
           {"state", std::string(RunStateName(r.state))},
           {"stopped", run.stopped},
           {"finished_at", run.finished ? json(run.finishedAt) : json(nullptr)},
           {"plan_complete", run.planComplete},
           {"summary", summaryJson(Summarize(run))}};
    // reported_at and unread_lines appear only when the run has a notice time or lines that could
    // not be parsed.
    if (!run.noticedAt.empty()) j["reported_at"] = run.noticedAt;
    if (run.unreadLines) j["unread_lines"] = run.unreadLines;
    json settings = json::object();
    for (const auto& [k, v] : run.settings) settings[k] = v;
    if (!settings.empty()) j["settings"] = settings;
    // Only non-restore runs carry a count of restored items, because restores themselves are never
    // undone here.
    if (run.kind != RunKind::Restore) j["restored"] = restored.size();
    if (withItems) {
        json items = json::array();
        bool seenUnrecorded = false;
        for (std::size_t n = 1; n <= run.items.size(); ++n) {
            // Only the first item without an outcome is flagged; itemJson then labels it
            // "interrupted" if the run never finished, and every later item without an outcome
            // stays "not-reached".
            bool first = !seenUnrecorded && !run.outcomeOf(n);
            if (first) seenUnrecorded = true;
            items.push_back(itemJson(run, n, first));
            if (std::binary_search(restored.begin(), restored.end(), n)) items.back()["restored"] = true;
        }
        j["items"] = std::move(items);
    }
    return j;
}

// The result looks like "3 done, 1 skipped, 0 failed, 2 not reached (of 6)".
std::string countsText(const RunSummary& s) {
    return std::to_string(s.done) + " done, " + std::to_string(s.skipped) + " skipped, " + std::to_string(s.failed) +
           " failed, " + std::to_string(s.notReached) + " not reached (of " + std::to_string(s.planned) + ")";
}

int runList(CliContext& ctx, bool asJson) {
    json out = json::array();
    const auto files = ListJournals(ctx.journal.folder);
    std::vector<ReadRun> runs;
    // errors and runs are kept index-aligned with files, so entry i always describes files[i].
    std::vector<std::string> errors(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto r = ReadJournal(files[i].path, &errors[i]);
        // A journal that cannot be read gets an empty ReadRun, so the indexes stay aligned and
        // restoredByRun can still scan the whole list.
        runs.push_back(r ? std::move(*r) : ReadRun{});
    }
    const auto restored = restoredByRun(runs);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        // A non-empty error message is what marks a journal as unreadable; such a journal is shown
        // only by number and error.
        if (!errors[i].empty()) {
            if (asJson) out.push_back(json{{"number", f.number}, {"file", f.path.string()}, {"error", errors[i]}});
            else std::cout << f.number << "  (unreadable: " << printable(errors[i]) << ")\n";
            continue;
        }
        const ReadRun& r = runs[i];
        auto back = restored.find(r.run.number);
        // A run with no restores refers to this empty vector, which lives only for the current
        // iteration, just as long as came is used.
        const std::vector<std::size_t> none;
        const auto& came = back == restored.end() ? none : back->second;
        if (asJson) {
            out.push_back(runJson(r, false, came));
        } else {
            std::cout << r.run.number << "  " << r.run.started << "  " << RunKindName(r.run.kind) << " ("
                      << printable(r.run.method) << ")  " << RunStateName(r.state) << (r.run.stopped ? ", stopped" : "")
                      << "  " << countsText(Summarize(r.run));
            if (!came.empty()) std::cout << ", " << came.size() << " restored";
            std::cout << "\n    " << printable(f.path.string()) << "\n";
        }
    }
    // JSON output is a single array printed after the loop; the text notice about an empty folder
    // appears only when there are no journal files at all.
    if (asJson) std::cout << dumpJson(out) << "\n";
    else if (files.empty())
        std::cout << "No journals in " << printable(ctx.journal.folder.string()) << "\n";
    return 0;
}

int runShow(CliContext& ctx, std::uint64_t number, bool asJson) {
    // The folder is scanned for the first journal whose number matches; if none matches, the loop
    // ends and falls through to the error below.
    for (const auto& f : ListJournals(ctx.journal.folder)) {
        if (f.number != number) continue;
        std::string error;
        auto r = ReadJournal(f.path, &error);
        if (!r) return fail(error);
        // Items put back by any restore run of this journal are marked as restored, in both the
        // JSON and the text output.
        const auto restored = RestoredNumbers(RestoresOf(ctx.journal.folder, number));
        if (asJson) {
            std::cout << dumpJson(runJson(*r, true, restored)) << "\n";
            return 0;
        }
        const RunRecord& run = r->run;
        std::cout << "Journal " << run.number << ": " << printable(f.path.string()) << "\n"
                  << "Run: " << RunKindName(run.kind) << ", method " << printable(run.method) << ", by "
                  << printable(run.program) << ", started " << run.started << "\n";
        for (const auto& [k, v] : run.settings) std::cout << "Setting: " << printable(k) << " = " << printable(v) << "\n";
        std::cout << "State: " << RunStateName(r->state);
        // The end time, and whether the user stopped the run, are printed only for runs that
        // finished.
        if (run.finished) std::cout << (run.stopped ? " (stopped by the user)" : "") << " at " << run.finishedAt;
        if (!run.planComplete) std::cout << " (the plan was not completely written)";
        std::cout << "\nItems: " << countsText(Summarize(run)) << "\n";
        if (run.unreadLines) std::cout << "Unreadable lines: " << run.unreadLines << " (cut by the interruption)\n";
        bool seenUnrecorded = false;
        for (std::size_t n = 1; n <= run.items.size(); ++n) {
            const ItemIdentity& it = run.items[n - 1];
            const ItemOutcome* o = run.outcomeOf(n);
            std::string status;
            if (o) {
                status = std::string(ItemStatusName(o->status)) + " (" + o->result + ")";
            } else if (!run.finished && !seenUnrecorded) {
                status = "interrupted (may be partly done)";
            } else {
                status = "not reached";
            }
            // Once any item without an outcome has been seen, all later items without an outcome
            // read as "not reached".
            if (!o) seenUnrecorded = true;
            if (std::binary_search(restored.begin(), restored.end(), n)) status += ", restored";
            std::cout << "  " << n << "  " << status << "  " << printable(it.type) << "  " << printable(it.path);
            // The name is shown only when it adds something beyond the path.
            if (!it.name.empty() && it.name != it.path) std::cout << "  [" << printable(it.name) << "]";
            std::cout << "\n";
            if (o && !o->reason.empty()) std::cout << "      why: " << printable(o->reason) << "\n";
            if (o && !o->movedTo.empty()) std::cout << "      now at: " << printable(o->movedTo) << "\n";
            // Each step for this item prints its packages and command words joined by single
            // spaces.
            for (const auto& s : run.steps) {
                if (s.number != n) continue;
                std::string pk, cmd;
                for (const auto& p : s.packages) pk += (pk.empty() ? "" : " ") + p;
                for (const auto& w : s.command) cmd += (cmd.empty() ? "" : " ") + w;
                std::cout << "      packages: " << printable(pk) << "\n      command: " << printable(cmd) << "\n";
            }
        }
        return 0;
    }
    return fail("no journal number " + std::to_string(number) + " (see: tidyrex-cli journal list)");
}

// Paths go through putPath, while size, source, reason and reinstall command are added only when
// present.
json undoItemJson(const UndoItem& u) {
    json j{{"number", u.number}, {"type", u.type}, {"state", std::string(UndoStateName(u.state))}};
    putPath(j, "path", u.path);
    if (u.size) j["size"] = *u.size;
    if (!u.source.empty()) putPath(j, "from", u.source);
    if (!u.reason.empty()) j["reason"] = u.reason;
    if (!u.command.empty()) j["reinstall"] = u.command;
    return j;
}

// The CLI parser fills this struct; an empty items list means the whole run.
struct UndoArgs {
    std::uint64_t number = 0;
    bool yes = false;
    bool json = false;
    bool rename = false;
    std::vector<std::size_t> items;
};

// Preview by default; --yes puts the items back (journaled as a restore run).
int runUndo(CliContext& ctx, const UndoArgs& args) {
    const auto files = ListJournals(ctx.journal.folder);
    auto f = std::find_if(files.begin(), files.end(), [&](const JournalFile& j) { return j.number == args.number; });
    if (f == files.end()) {
        std::cerr << "error: no journal number " << args.number << " (see: tidyrex-cli journal list)\n";
        // A missing journal gets its own exit code, kExitNotFound, while other errors go through
        // fail.
        return kExitNotFound;
    }
    std::string error;
    auto r = ReadJournal(f->path, &error);
    if (!r) return fail(error);
    // A run that is still running cannot be undone, because its journal may still grow.
    if (r->state == RunState::Running) return fail("that run is still going on; undo it once it has ended");
    // The plan takes into account the earlier restores of this same run, so items already put back
    // are not planned again.
    const UndoPlan plan = PlanUndo(r->run, RestoresOf(ctx.journal.folder, args.number), ctx.env->dataHome());
    if (!plan.error.empty()) return fail(plan.error);
    // Every requested item number is checked against 1..plan.items.size() before anything is
    // previewed or restored; for example, --item 0 or --item 7 on a six-item plan fails.
    for (std::size_t n : args.items)
        if (n == 0 || n > plan.items.size())
            return fail("journal " + std::to_string(args.number) + " has no item " + std::to_string(n));

    const auto chosen = ChosenItems(plan, args.items);
    // With no --item given, every item counts as chosen.
    auto chosenHas = [&](std::size_t n) { return args.items.empty() || std::find(args.items.begin(), args.items.end(), n) != args.items.end(); };
    // Items removed by the run that stay away: their reasons are shown either way.
    std::size_t notRestorable = 0;
    // Not-restorable items are counted only among the chosen ones; this count feeds both the
    // output and the exit code.
    for (const auto& u : plan.items)
        if (u.state == UndoState::NotRestorable && chosenHas(u.number)) ++notRestorable;

    // Without --yes nothing is changed: the plan is only printed and the exit code is always
    // kExitOk.
    if (!args.yes) {
        if (args.json) {
            json items = json::array();
            for (const auto& u : plan.items)
                if (chosenHas(u.number)) items.push_back(undoItemJson(u));
            json out{{"journal", args.number}, {"kind", std::string(RunKindName(plan.run.kind))},
                     {"method", plan.run.method}, {"preview", true}, {"restorable", chosen.size()},
                     {"bytes", plan.restorableBytes()}, {"items", std::move(items)}};
            std::cout << dumpJson(out) << "\n";
        } else {
            for (const auto& u : plan.items) {
                // The text preview hides items in the NothingToDo state, while the JSON preview
                // lists every chosen item.
                if (!chosenHas(u.number) || u.state == UndoState::NothingToDo) continue;
                std::cout << "  " << u.number << "  " << UndoStateName(u.state) << "  " << printable(u.path) << "\n";
                // A source is shown only for items that would come back, either restorable or with
                // their place taken.
                if (!u.source.empty() && (u.state == UndoState::Restorable || u.state == UndoState::Taken))
                    std::cout << "      from: " << printable(u.source) << "\n";
                if (!u.reason.empty()) std::cout << "      " << printable(u.reason) << "\n";
            }
            std::cout << chosen.size() << " item(s) would be restored";
            // Items whose place is taken are counted separately, and the message says how they
            // would be handled under the current --rename choice.
            if (plan.count(UndoState::Taken))
                std::cout << " (" << plan.count(UndoState::Taken) << " whose place is taken: "
                          << (args.rename ? "kept beside as \"name (restored)\"" : "skipped; --rename keeps both") << ")";
            std::cout << "; " << notRestorable << " cannot be restored; add --yes to restore\n";
        }
        return kExitOk;
    }

    // The interrupt guard is tied to this stop source, so an interrupt during the restore requests
    // a stop through the token and shows up as report.stopped.
    std::stop_source stopSource;
    platform::InterruptStop interrupt(stopSource);
    UndoRequest req;
    req.numbers = args.items;
    req.keepBoth = args.rename;
    req.journal = ctx.journal;
    const UndoReport report = RunUndo(plan, req, stopSource.get_token());
    // A problem writing the restore journal is only a warning and does not change the exit code.
    if (!report.journalError.empty()) std::cerr << "warning: " << printable(report.journalError) << "\n";
    if (args.json) {
        json items = json::array();
        for (const auto& i : report.items) {
            json j{{"number", i.number}, {"result", std::string(UndoResultName(i.result))}};
            putPath(j, "path", i.path);
            if (!i.restoredAt.empty()) putPath(j, "restored_at", i.restoredAt);
            if (!i.reason.empty()) j["reason"] = i.reason;
            items.push_back(std::move(j));
        }
        // restore_journal gives the number of the new restore run that recorded this undo.
        json out{{"journal", args.number}, {"preview", false}, {"restore_journal", report.journal.number},
                 {"restored", report.count(UndoResult::Restored)}, {"skipped", report.count(UndoResult::Skipped)},
                 {"failed", report.count(UndoResult::Failed)}, {"not_restorable", notRestorable},
                 {"stopped", report.stopped}, {"items", std::move(items)}};
        std::cout << dumpJson(out) << "\n";
    } else {
        // Restored items go to stdout with their new place, while skipped and failed ones go to
        // stderr with their reason.
        for (const auto& i : report.items) {
            if (i.result == UndoResult::Restored)
                std::cout << "restored: " << printable(i.restoredAt) << "\n";
            else
                std::cerr << UndoResultName(i.result) << ": " << printable(i.path) << ": " << printable(i.reason) << "\n";
        }
        for (const auto& u : plan.items)
            if (u.state == UndoState::NotRestorable && chosenHas(u.number))
                std::cerr << "not restorable: " << printable(u.path) << ": " << printable(u.reason) << "\n";
        std::cout << report.count(UndoResult::Restored) << " restored, " << report.count(UndoResult::Skipped)
                  << " skipped, " << report.count(UndoResult::Failed) << " failed, " << notRestorable
                  << " not restorable\n";
    }
    // The exit codes rank as stopped, then partial, then ok; for example, 2 restored and 1 skipped
    // gives kExitPartial, as does any not-restorable chosen item.
    if (report.stopped) return kExitStopped;
    if (report.count(UndoResult::Skipped) || report.count(UndoResult::Failed) || notRestorable) return kExitPartial;
    return kExitOk;
}

}  // namespace

// The journal folder and program name must be set before any run opens a journal; the test pause
// hook is installed here as well.
void PrepareJournal(CliContext& ctx) {
    ctx.journal.folder = JournalFolderOf(ctx.dataFolder);
    ctx.journal.program = "tidyrex-cli";
    installTestPause(ctx.journal);
    // Each interrupted run that has not been reported yet prints its notice once.
    for (const auto& r : UnreportedInterruptions(ctx.journal.folder)) {
        std::cerr << "notice: " << printable(InterruptionNotice(r)) << "\n";
        // The run is marked reported only after its notice is printed, so a later start does not
        // repeat it.
        MarkReported(r.run.file, std::chrono::system_clock::now());
    }
}

void AddJournalCommands(CLI::App& app, CommandTable& table) {
    CLI::App* group = app.add_subcommand("journal", "The journals of removal runs (kept 90 days, 20 MB in all)");
    // Exactly one of list, show or undo must be given after journal.
    group->require_subcommand(1);

    // The flag lives in a shared_ptr because the parser writes to it after this function returns,
    // and the command's lambda keeps it alive.
    auto listJson = std::make_shared<bool>(false);
    CLI::App* list = group->add_subcommand("list", "List the journals, oldest first, with their state and counts");
    list->add_flag("--json", *listJson, "Print a JSON array");
    table.push_back(Command{list, [listJson](CliContext& ctx) { return runList(ctx, *listJson); }});

    // ShowArgs and UndoArgs are likewise held in shared_ptrs, since the options bind to their
    // fields by reference.
    struct ShowArgs {
        std::uint64_t number = 0;
        bool json = false;
    };
    auto showArgs = std::make_shared<ShowArgs>();
    CLI::App* show = group->add_subcommand("show", "Show one journal: the plan and what became of each item");
    show->add_option("N", showArgs->number, "The journal's number (from journal list)")->required();
    show->add_flag("--json", showArgs->json, "Print one JSON object");
    table.push_back(
        Command{show, [showArgs](CliContext& ctx) { return runShow(ctx, showArgs->number, showArgs->json); }});

    auto undoArgs = std::make_shared<UndoArgs>();
    CLI::App* undo = group->add_subcommand(
        "undo", "Put back what a run removed: from the Trash, the holding folder, links made files again (a preview without --yes)");
    undo->add_option("N", undoArgs->number, "The journal's number (from journal list)")->required();
    // --item may be repeated; each number is appended, and the numbers are checked against the
    // plan in runUndo.
    undo->add_option("--item", undoArgs->items, "Only these items of the run (numbers from journal show; repeatable)");
    undo->add_flag("--yes", undoArgs->yes, "Really restore (without it only lists what would come back)");
    undo->add_flag("--rename", undoArgs->rename,
                   "When something exists at an item's place, restore it beside as \"name (restored)\" (default: skip it)");
    undo->add_flag("--json", undoArgs->json, "Print one JSON object");
    table.push_back(Command{undo, [undoArgs](CliContext& ctx) { return runUndo(ctx, *undoArgs); }});
}

}  // namespace tidyrex::cli
