// tidyrex-cli journal list|show N: the journals of destructive runs (clean, duplicate
// removal, uninstall, startup delete), and the one-time notice of a run cut short.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli/cli_context.h"
#include "cli/cli_output.h"
#include "core/journal/journal.h"

namespace tidyrex::cli {

namespace {

using json = nlohmann::ordered_json;
using namespace tidyrex::journal;

// A test stops a run at a known point: "N:FILE" makes the run, once N outcomes are
// journaled, create FILE and wait there until it is killed.
void installTestPause(JournalPlace& place) {
    const char* pause = std::getenv("TIDYREX_TEST_JOURNAL_PAUSE");
    if (!pause) return;
    std::string s(pause);
    auto colon = s.find(':');
    if (colon == std::string::npos) return;
    std::size_t after = std::strtoul(s.substr(0, colon).c_str(), nullptr, 10);
    std::string marker = s.substr(colon + 1);
    place.afterOutcome = [after, marker](std::size_t outcomes) {
        if (outcomes != after) return;
        std::ofstream(marker) << outcomes << "\n";
        while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
    };
}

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
    for (const auto& s : run.steps)
        if (s.number == n) j["step"] = json{{"packages", s.packages}, {"command", s.command}, {"at", s.at}};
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

json summaryJson(const RunSummary& s) {
    return json{{"planned", s.planned}, {"done", s.done},       {"skipped", s.skipped},
                {"failed", s.failed},   {"interrupted", s.interrupted}, {"not_reached", s.notReached}};
}

json runJson(const ReadRun& r, bool withItems) {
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
    if (!run.noticedAt.empty()) j["reported_at"] = run.noticedAt;
    if (run.unreadLines) j["unread_lines"] = run.unreadLines;
    json settings = json::object();
    for (const auto& [k, v] : run.settings) settings[k] = v;
    if (!settings.empty()) j["settings"] = settings;
    if (withItems) {
        json items = json::array();
        bool seenUnrecorded = false;
        for (std::size_t n = 1; n <= run.items.size(); ++n) {
            bool first = !seenUnrecorded && !run.outcomeOf(n);
            if (first) seenUnrecorded = true;
            items.push_back(itemJson(run, n, first));
        }
        j["items"] = std::move(items);
    }
    return j;
}

std::string countsText(const RunSummary& s) {
    return std::to_string(s.done) + " done, " + std::to_string(s.skipped) + " skipped, " + std::to_string(s.failed) +
           " failed, " + (s.interrupted ? std::to_string(s.interrupted) + " interrupted, " : "") +
           std::to_string(s.notReached) + " not reached (of " + std::to_string(s.planned) + ")";
}

int runList(CliContext& ctx, bool asJson) {
    json out = json::array();
    const auto files = ListJournals(ctx.journal.folder);
    for (const auto& f : files) {
        std::string error;
        auto r = ReadJournal(f.path, &error);
        if (!r) {
            if (asJson) out.push_back(json{{"number", f.number}, {"file", f.path.string()}, {"error", error}});
            else std::cout << f.number << "  (unreadable: " << printable(error) << ")\n";
            continue;
        }
        if (asJson) {
            out.push_back(runJson(*r, false));
        } else {
            std::cout << r->run.number << "  " << r->run.started << "  " << RunKindName(r->run.kind) << " ("
                      << printable(r->run.method) << ")  " << RunStateName(r->state) << (r->run.stopped ? ", stopped" : "")
                      << "  " << countsText(Summarize(r->run)) << "\n    " << printable(f.path.string()) << "\n";
        }
    }
    if (asJson) std::cout << dumpJson(out) << "\n";
    else if (files.empty())
        std::cout << "No journals in " << printable(ctx.journal.folder.string()) << "\n";
    return 0;
}

int runShow(CliContext& ctx, std::uint64_t number, bool asJson) {
    for (const auto& f : ListJournals(ctx.journal.folder)) {
        if (f.number != number) continue;
        std::string error;
        auto r = ReadJournal(f.path, &error);
        if (!r) return fail(error);
        if (asJson) {
            std::cout << dumpJson(runJson(*r, true)) << "\n";
            return 0;
        }
        const RunRecord& run = r->run;
        std::cout << "Journal " << run.number << ": " << printable(f.path.string()) << "\n"
                  << "Run: " << RunKindName(run.kind) << ", method " << printable(run.method) << ", by "
                  << printable(run.program) << ", started " << run.started << "\n";
        for (const auto& [k, v] : run.settings) std::cout << "Setting: " << printable(k) << " = " << printable(v) << "\n";
        std::cout << "State: " << RunStateName(r->state);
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
            if (!o) seenUnrecorded = true;
            std::cout << "  " << n << "  " << status << "  " << printable(it.type) << "  " << printable(it.path);
            if (!it.name.empty() && it.name != it.path) std::cout << "  [" << printable(it.name) << "]";
            std::cout << "\n";
            if (o && !o->reason.empty()) std::cout << "      why: " << printable(o->reason) << "\n";
            if (o && !o->movedTo.empty()) std::cout << "      now at: " << printable(o->movedTo) << "\n";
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

}  // namespace

void PrepareJournal(CliContext& ctx) {
    ctx.journal.folder = JournalFolderOf(ctx.dataFolder);
    ctx.journal.program = "tidyrex-cli";
    installTestPause(ctx.journal);
    for (const auto& r : UnreportedInterruptions(ctx.journal.folder)) {
        std::cerr << "notice: " << printable(InterruptionNotice(r)) << "\n";
        MarkReported(r.run.file, std::chrono::system_clock::now());
    }
}

void AddJournalCommands(CLI::App& app, CommandTable& table) {
    CLI::App* group = app.add_subcommand("journal", "The journals of removal runs (kept 90 days, 20 MB in all)");
    group->require_subcommand(1);

    auto listJson = std::make_shared<bool>(false);
    CLI::App* list = group->add_subcommand("list", "List the journals, oldest first, with their state and counts");
    list->add_flag("--json", *listJson, "Print a JSON array");
    table.push_back(Command{list, [listJson](CliContext& ctx) { return runList(ctx, *listJson); }});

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
}

}  // namespace tidyrex::cli
