#pragma once
// The journal of a destructive run (cleanup, duplicate removal, uninstall, startup
// delete). Before anything is acted on, the plan is written and flushed to disk; after
// each item its outcome is appended and flushed to the system (flushed to disk every
// so often and at the end); a last record says the run finished. A run cut short by a
// crash or a kill leaves a journal without that record, which the next start reports.
//
// When the journal file cannot be written (a full disk, an unwritable data folder) the
// run still goes on: the records are then kept in memory only, and error() says why.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_record.h"
#include "platform/file_io.h"

namespace tidyrex::journal {

// How much is kept: journals older than maxAgeDays go, then the oldest until all of
// them together take at most maxTotalBytes. The newest journal always stays.
struct PruneLimits {
    std::int64_t maxAgeDays = 90;
    std::uint64_t maxTotalBytes = 20ull * 1024 * 1024;
};

// Where runs are journaled; an empty folder journals in memory only.
struct JournalPlace {
    std::filesystem::path folder;
    std::string program = "tidyrex";  // who ran it: "tidyrex" or "tidyrex-cli"
    PruneLimits limits;
    // Called after each outcome has been written, with the number of outcomes so far
    // (a test uses it to stop a run at a known point).
    std::function<void(std::size_t outcomes)> afterOutcome;
    // The clock, for tests.
    std::function<std::chrono::system_clock::time_point()> now;
};

// "<data folder>/Journal".
std::filesystem::path JournalFolderOf(const std::filesystem::path& dataFolder);

class RunJournal {
public:
    // Prunes old journals, then creates a new journal in place.folder and writes the
    // plan (the run, every item, and a mark that the plan is complete), flushed to disk.
    RunJournal(const JournalPlace& place, RunKind kind, std::string method, std::vector<ItemIdentity> items,
               std::vector<std::pair<std::string, std::string>> settings = {});
    ~RunJournal();  // closes the file; a run not finished stays unfinished (it was cut short)
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Written and flushed to disk before item `number` (from 1) is acted on.
    void step(std::size_t number, std::vector<std::string> packages, std::vector<std::string> command);
    // The outcome of item `number` (from 1); a second outcome for the same item is ignored.
    void outcome(std::size_t number, ItemStatus status, std::string result, std::string reason = {},
                 std::string movedTo = {});
    // True when an outcome of item `number` is recorded.
    bool hasOutcome(std::size_t number) const;
    // The last record: counts, stopped or not. Nothing is recorded after it.
    void finish(bool stopped);

    const RunRecord& record() const { return run_; }
    // The journal file; empty when the records are in memory only.
    const std::filesystem::path& file() const { return run_.file; }
    // Why the records are (partly) in memory only; empty when all reached the file.
    const std::string& error() const { return error_; }

private:
    void write(const std::string& bytes, bool durable);
    std::string nowText() const;

    JournalPlace place_;
    RunRecord run_;
    std::unique_ptr<platform::AppendFile> file_;
    std::string error_;
    std::vector<bool> recorded_;
    std::size_t sinceSync_ = 0;
    std::chrono::steady_clock::time_point lastSync_;
};

// One journal file of the folder.
struct JournalFile {
    std::filesystem::path path;
    std::uint64_t number = 0;        // from the name "<number>-<UTC time>-<kind>.journal"
    std::int64_t startedUnix = 0;    // from the name
    std::string kind;                // from the name
    std::uint64_t bytes = 0;
};

// The journals of the folder, oldest (lowest number) first. Files of other names are left out.
std::vector<JournalFile> ListJournals(const std::filesystem::path& folder);

// Reads a journal file (at most 256 MiB) and asks the system whether a live process
// still writes it. nullopt with error when it cannot be read or is no journal.
struct ReadRun {
    RunRecord run;
    RunState state = RunState::Finished;
};
std::optional<ReadRun> ReadJournal(const std::filesystem::path& file, std::string* error = nullptr);

// The journals of runs that were cut short and have not been reported yet, oldest first.
std::vector<ReadRun> UnreportedInterruptions(const std::filesystem::path& folder);
// Marks an interrupted run as reported (a "noticed" record), so it is reported once.
bool MarkReported(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

// The one-line notice of an interrupted run: what it was, how far it got, where its
// journal is and how to show it.
std::string InterruptionNotice(const ReadRun& run);

// Removes journals by the limits (never the newest, never one still being written).
// Returns the files removed.
std::vector<std::filesystem::path> PruneJournals(const std::filesystem::path& folder, const PruneLimits& limits,
                                                 std::chrono::system_clock::time_point now);

}  // namespace tidyrex::journal
