#pragma once
// What a journal holds: the run, its plan (every item with what identifies it), the
// step taken right before an item is acted on (uninstall: the exact package set), the
// outcome of each item, and the end of the run. A journal file is plain text, one
// record per line, so that it can be read with any pager after a crash; the same
// records are kept in memory while a run goes on.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidyrex::journal {

// Restore: an undo of another run (its setting "undoes" is that run's number).
enum class RunKind { Clean, Duplicates, Uninstall, Startup, Restore };
// "clean", "duplicates", "uninstall", "startup", "restore".
std::string_view RunKindName(RunKind kind);
std::optional<RunKind> RunKindFromName(std::string_view name);

// What identifies one item of the plan. Numbers that do not apply stay empty.
struct ItemIdentity {
    std::string path;  // the file or folder; uninstall: the entry's key; startup: the launcher or value
    std::string type;  // "file", "folder", "link", "package", "launcher", "registry value", "disabled entry"
    std::optional<std::uint64_t> device, inode, size;
    std::optional<std::int64_t> modifiedNs;  // nanoseconds since 1970 (UTC)
    std::string name;                        // uninstall: the program's name; startup: the entry's name
    std::vector<std::string> packages;       // uninstall: the packages of the entry known at planning
    std::string detail;                      // anything else worth knowing (a location, a version)
    // What an undo needs to make the item again where the removal keeps nothing: its
    // permission bits and owner (a copy replaced by a link), its bytes (a small
    // startup launcher deleted for good).
    std::optional<std::uint32_t> mode, owner, group;
    std::optional<std::string> content;
};

// The result of one item: done (removed, trashed, moved, or already gone), skipped on
// purpose (changed, in use, protected, declined), or failed while trying.
enum class ItemStatus { Done, Skipped, Failed };
std::string_view ItemStatusName(ItemStatus status);

struct ItemOutcome {
    std::size_t number = 0;  // the item's number in the plan, from 1
    ItemStatus status = ItemStatus::Done;
    std::string result;      // what happened, one word: "removed", "trashed", "in-use" ...
    std::string reason;      // why it was not done; empty when done
    std::string movedTo;     // the trash or holding-folder place
    std::string at;          // UTC time
};

// Written (and flushed to disk) right before an item is acted on, when what will be
// done is only known then (uninstall: the package set the user agreed to).
struct ItemStep {
    std::size_t number = 0;
    std::vector<std::string> packages;
    std::vector<std::string> command;
    std::string at;
};

enum class RunState { Finished, Interrupted, Running };
std::string_view RunStateName(RunState state);

struct RunRecord {
    std::filesystem::path file;  // empty while only in memory
    std::uint64_t number = 0;    // the journal's number (from its file name)
    RunKind kind = RunKind::Clean;
    std::string method;          // "trash", "delete", "folder", "secure", "package", "startup-delete"
    std::string program;         // "tidyrex-cli" or "tidyrex"
    std::string started;         // UTC, "2026-12-16T21:30:05Z"
    std::vector<std::pair<std::string, std::string>> settings;  // e.g. the holding folder
    std::vector<ItemIdentity> items;  // item n is items[n - 1]
    bool planComplete = false;        // the whole plan reached the file before anything was done
    std::vector<ItemStep> steps;
    std::vector<ItemOutcome> outcomes;  // in the order they happened
    bool finished = false;
    bool stopped = false;               // the user stopped the run (a normal end)
    std::string finishedAt;
    std::string noticedAt;              // when an interrupted run was reported
    std::size_t unreadLines = 0;        // lines that could not be read (a line cut by a crash)

    // The outcome of item n, or nullptr when none was recorded.
    const ItemOutcome* outcomeOf(std::size_t number) const;
};

// Counts of a run, from its records.
struct RunSummary {
    std::size_t planned = 0, done = 0, skipped = 0, failed = 0;
    std::size_t notReached = 0;  // no outcome recorded
    // Items that were not done (skipped or failed), in plan order, with why (the
    // reason, or the result word when there is none).
    std::vector<std::pair<std::string, std::string>> leftBehind;
};
RunSummary Summarize(const RunRecord& run);

// The state of a run read back: finished, running (held by a live writer), or
// interrupted. heldByWriter is asked only for an unfinished run.
RunState StateOf(const RunRecord& run, bool heldByWriter);

// One record as a line: "<type>\t<key>=<value>\t...\n". Values escape "\\", tabs,
// line breaks and other control characters ("\t", "\n", "\r", "\xHH"); other bytes
// (UTF-8 or not) stay as they are.
std::string EncodeLine(std::string_view type, const std::vector<std::pair<std::string, std::string>>& fields);
std::string EscapeValue(std::string_view value);
// The value back; nullopt for a malformed escape.
std::optional<std::string> UnescapeValue(std::string_view value);

// The first line of every journal file.
inline constexpr std::string_view kJournalHeader = "tidyrex-journal\tversion=1\n";

// Lines of the records (header included) for the parts of a run.
std::string RunLines(const RunRecord& run);  // header, run, every item, "planned"
std::string StepLine(const ItemStep& step);
std::string OutcomeLine(const ItemOutcome& outcome);
std::string FinishedLine(const RunRecord& run, const RunSummary& summary);
std::string NoticedLine(std::string_view at);

// Reads a journal's text. Unknown records are passed over; a line that cannot be read
// (the last one may be cut by a crash) is counted in unreadLines. nullopt when the text
// is not a journal at all (no header line).
std::optional<RunRecord> ParseJournal(std::string_view text);

// UTC time as "2026-12-16T21:30:05Z" for seconds since 1970, and back (nullopt when malformed).
std::string UtcText(std::int64_t unixSeconds);
std::optional<std::int64_t> ParseUtcText(std::string_view text);

}  // namespace tidyrex::journal
