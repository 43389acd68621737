/*
 * Keeps the on-disk journal of one destructive run and finds the journals of earlier runs.
 * RunJournal's constructor prunes the folder, picks the next free number, creates
 * "<number>-<compact UTC>-<kind>.journal" and writes the plan. step, outcome and finish then
 * append one line each through write, which on its first failure closes the file and leaves the
 * records in run_ only. ListJournals recovers number, start time and kind from file names.
 * ReadJournal, UnreportedInterruptions and MarkReported serve the start-up notice of runs cut
 * short, and PruneJournals applies the age and size limits.
 */
#include "core/journal/journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>


namespace tidyrex::journal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".journal";
// Upper bound on how much of one journal file ReadJournal and MarkReported will read.
constexpr std::uintmax_t kMaxJournalBytes = 256ull * 1024 * 1024;
// Outcomes reach the disk at least this often (they reach the system at once).
constexpr std::size_t kSyncEvery = 256;
// An outcome is synced when 256 have been written since the last sync or a second has passed,
// whichever comes first; steps, the plan and the finish line always sync.
constexpr auto kSyncInterval = std::chrono::seconds(1);

std::int64_t unixSeconds(std::chrono::system_clock::time_point t) {
    // duration_cast truncates, so any part of a second is dropped.
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// "20261216T213005Z" from "2026-12-16T21:30:05Z".
std::string compactTime(const std::string& utc) {
    std::string out;
    for (char c : utc)
        if (c != '-' && c != ':') out += c;
    return out;
}

std::optional<std::int64_t> fromCompact(std::string_view s) {
    // Rebuilds the 20-character "YYYY-MM-DDTHH:MM:SSZ" form from the 16-character one, taking the
    // 'T' with the hour and the 'Z' with the seconds, so that ParseUtcText checks every field.
    if (s.size() != 16) return std::nullopt;
    std::string full = std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" +
                       std::string(s.substr(6, 2)) + std::string(s.substr(8, 3)) + ":" + std::string(s.substr(11, 2)) +
                       ":" + std::string(s.substr(13, 3));
    return ParseUtcText(full);
}

// Whether the last line of a journal says that its run needs no notice: it finished, or
// its interruption was reported. Only the end is read: every start of the program asks
// this of every journal, and those of large runs are long.
bool endsSettled(const fs::path& file) {
    constexpr std::size_t kTail = 4096;  // a finished or noticed line is far shorter
    auto tail = platform::ReadFileTail(file, kTail);
    // A missing or empty tail, or one not ending in a newline, means the last line was cut, so the
    // run is not taken as settled.
    if (!tail || tail->empty() || tail->back() != '\n') return false;
    std::string_view text(tail->data(), tail->size() - 1);
    const std::size_t newline = text.rfind('\n');
    // With no earlier newline, a full 4096-byte tail may hold only the end of a longer line, and
    // false sends the file to a full parse instead. A shorter tail is the whole file, and its
    // single line is the one checked.
    if (newline == std::string_view::npos && tail->size() == kTail) return false;  // its start is not in the tail
    const std::string_view line = newline == std::string_view::npos ? text : text.substr(newline + 1);
    const std::string_view type = line.substr(0, line.find('\t'));
    return type == "finished" || type == "noticed";
}

std::optional<JournalFile> parseName(const fs::path& path) {
    std::string name = path.filename().string();
    // The name must end in ".journal" with something before it.
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::nullopt;
    std::string_view stem(name.data(), name.size() - kSuffix.size());
    // The compact time holds no '-', so the first two dashes split number, time and kind. For
    // example, "000012-<time>-clean.journal" gives number 12 and kind "clean".
    std::size_t a = stem.find('-');
    if (a == std::string_view::npos) return std::nullopt;
    std::size_t b = stem.find('-', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    JournalFile f;
    f.path = path;
    auto num = stem.substr(0, a);
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), f.number);
    // The number part must be all digits and not zero.
    if (ec != std::errc() || p != num.data() + num.size() || f.number == 0) return std::nullopt;
    auto t = fromCompact(stem.substr(a + 1, b - a - 1));
    if (!t) return std::nullopt;
    f.startedUnix = *t;
    f.kind = std::string(stem.substr(b + 1));
    // A kind that is not a known run kind rejects the file.
    if (!RunKindFromName(f.kind)) return std::nullopt;
    return f;
}

}  // namespace

fs::path JournalFolderOf(const fs::path& dataFolder) { return dataFolder / "Journal"; }

RunJournal::RunJournal(const JournalPlace& place, RunKind kind, std::string method, std::vector<ItemIdentity> items,
                       std::vector<std::pair<std::string, std::string>> settings)
    : place_(place), lastSync_(std::chrono::steady_clock::now()) {
    run_.kind = kind;
    run_.method = std::move(method);
    run_.program = place.program;
    run_.started = nowText();
    run_.settings = std::move(settings);
    run_.items = std::move(items);
    run_.planComplete = true;
    // Holds one flag per item plus slot 0, so items are indexed by their number from 1; slot 0 is
    // never set.
    recorded_.assign(run_.items.size() + 1, false);
    // An empty folder means in-memory journaling, with no error.
    if (place_.folder.empty()) return;

    std::string err;
    std::error_code ec;
    fs::create_directories(place_.folder, ec);
    if (ec || !fs::is_directory(place_.folder, ec)) {
        error_ = "cannot create " + place_.folder.string() + (ec ? ": " + ec.message() : std::string());
        return;
    }
    auto now = place_.now ? place_.now() : std::chrono::system_clock::now();
    PruneJournals(place_.folder, place_.limits, now);
    // Numbering follows pruning, and the newest journal (the highest number) is never pruned, so
    // the new number stays above every existing one.
    std::uint64_t next = 1;
    for (const auto& f : ListJournals(place_.folder)) next = std::max(next, f.number + 1);
    // A name another process already took (exists set) moves on to the next number, for up to 100
    // tries. Any other creation failure ends the attempt with its error.
    for (int attempt = 0; attempt < 100 && !file_; ++attempt, ++next) {
        char num[32];
        // Zero-padded to six digits, so 7 gives "000007"; larger numbers simply take more digits.
        std::snprintf(num, sizeof num, "%06llu", static_cast<unsigned long long>(next));
        fs::path path = place_.folder / (std::string(num) + "-" + compactTime(run_.started) + "-" +
                                         std::string(RunKindName(kind)) + std::string(kSuffix));
        bool exists = false;
        file_ = platform::CreateAppendFile(path, &err, &exists);
        if (file_) {
            run_.file = path;
            run_.number = next;
        } else if (!exists) {
            error_ = err;
            return;
        }
    }
    if (!file_) {
        error_ = "no free journal name in " + place_.folder.string();
        return;
    }
    write(RunLines(run_), true);
    // write resets file_ when the plan could not be appended or synced.
    if (!file_) {
        // A plan cut short (a full disk) is no journal anyone could read: none is left.
        std::error_code removed;
        fs::remove(run_.file, removed);
        error_ = "the journal " + run_.file.string() + " could not be started; it is kept in memory only";
        run_.file.clear();
        run_.number = 0;
    }
}

RunJournal::~RunJournal() = default;

std::string RunJournal::nowText() const {
    return UtcText(unixSeconds(place_.now ? place_.now() : std::chrono::system_clock::now()));
}

void RunJournal::write(const std::string& bytes, bool durable) {
    if (!file_) return;
    bool ok = file_->append(bytes);
    if (ok && durable) ok = file_->sync();
    if (!ok) {
        error_ = "the journal " + run_.file.string() + " could not be written; the rest of it is kept in memory only";
        // With file_ gone, every later write returns at once, so error_ keeps this first failure
        // while the records still reach run_.
        file_.reset();
    }
}

void RunJournal::step(std::size_t number, std::vector<std::string> packages, std::vector<std::string> command) {
    // Ignored after finish and for numbers outside 1..items.size().
    if (run_.finished || number == 0 || number > run_.items.size()) return;
    ItemStep s{number, std::move(packages), std::move(command), nowText()};
    write(StepLine(s), true);
    // A step always syncs, which also carries earlier unsynced outcomes to disk, so the count
    // restarts.
    sinceSync_ = 0;
    run_.steps.push_back(std::move(s));
}

void RunJournal::outcome(std::size_t number, ItemStatus status, std::string result, std::string reason,
                         std::string movedTo) {
    // The flag makes a second outcome for the same item a no-op, even one with another status.
    if (run_.finished || number == 0 || number > run_.items.size() || recorded_[number]) return;
    recorded_[number] = true;
    ItemOutcome o{number, status, std::move(result), std::move(reason), std::move(movedTo), nowText()};
    const auto tick = std::chrono::steady_clock::now();
    // For example, after 255 unsynced outcomes the 256th syncs, and so does any outcome at least a
    // second after the last sync.
    bool durable = ++sinceSync_ >= kSyncEvery || tick - lastSync_ >= kSyncInterval;
    write(OutcomeLine(o), durable);
    if (durable) {
        sinceSync_ = 0;
        lastSync_ = tick;
    }
    run_.outcomes.push_back(std::move(o));
    // Called after the line is written and the outcome stored, with the count of outcomes so far.
    if (place_.afterOutcome) place_.afterOutcome(run_.outcomes.size());
}

// The bounds check covers numbers past the plan; number 0 is always false.
bool RunJournal::hasOutcome(std::size_t number) const { return number < recorded_.size() && recorded_[number]; }

void RunJournal::finish(bool stopped) {
    // A second finish does nothing.
    if (run_.finished) return;
    run_.stopped = stopped;
    run_.finishedAt = nowText();
    // The summary is taken before the run is marked finished, so it counts every outcome recorded
    // so far.
    write(FinishedLine(run_, Summarize(run_)), true);
    run_.finished = true;
    file_.reset();  // releases the lock: the run is over
}

std::vector<JournalFile> ListJournals(const fs::path& folder) {
    std::vector<JournalFile> out;
    std::error_code ec;
    // An error opening or advancing the folder ends the listing quietly, so a missing folder gives
    // an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto f = parseName(it->path());
        // The name is checked first, so unrelated files cost no status query.
        if (!f) continue;
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        f->bytes = it->file_size(sec);
        out.push_back(std::move(*f));
    }
    // Order by number is what the constructor relies on for the next number and PruneJournals for
    // age order.
    std::sort(out.begin(), out.end(), [](const JournalFile& a, const JournalFile& b) { return a.number < b.number; });
    return out;
}

std::optional<ReadRun> ReadJournal(const fs::path& file, std::string* error) {
    bool tooLarge = false;
    auto bytes = platform::ReadRegularFile(file, kMaxJournalBytes, &tooLarge);
    if (!bytes) {
        if (error) *error = file.string() + (tooLarge ? ": too large to read" : ": cannot be read");
        return std::nullopt;
    }
    auto run = ParseJournal(*bytes);
    if (!run) {
        if (error) *error = file.string() + ": not a journal";
        return std::nullopt;
    }
    ReadRun r;
    r.run = std::move(*run);
    r.run.file = file;
    if (auto f = parseName(file)) r.run.number = f->number;
    // Only an unfinished run is checked for a live writer: held means Running, otherwise
    // Interrupted.
    r.state = StateOf(r.run, !r.run.finished && platform::IsHeldByWriter(file));
    return r;
}

std::vector<ReadRun> UnreportedInterruptions(const fs::path& folder) {
    std::vector<ReadRun> out;
    for (const auto& f : ListJournals(folder)) {
        // The tail check skips finished and already noticed runs without reading them whole.
        if (endsSettled(f.path)) continue;
        auto r = ReadJournal(f.path);
        // Runs still being written, and those with a noticed line anywhere, are left out.
        if (r && r->state == RunState::Interrupted && r->run.noticedAt.empty()) out.push_back(std::move(*r));
    }
    return out;
}

bool MarkReported(const fs::path& file, std::chrono::system_clock::time_point now) {
    // A crash may have cut the last line: the mark starts a line of its own.
    auto bytes = platform::ReadRegularFile(file, kMaxJournalBytes);
    if (!bytes) return false;
    std::string line = NoticedLine(UtcText(unixSeconds(now)));
    // For example, a file ending in a half-written outcome line gets "\nnoticed\tat=..." appended.
    // The mark then stands on its own line, and the cut text counts as one unread line.
    if (!bytes->empty() && bytes->back() != '\n') line = "\n" + line;
    return platform::AppendToFile(file, line);
}

std::string InterruptionNotice(const ReadRun& r) {
    const RunSummary s = Summarize(r.run);
    std::string what = std::string(RunKindName(r.run.kind));
    // handled is done + skipped + failed. For example, 10 planned with 4 done and 1 failed reads
    // "5 of 10 items were handled, 5 not".
    std::string text = "a " + what + " run started " + r.run.started + " was interrupted: " +
                       std::to_string(s.done + s.skipped + s.failed) + " of " + std::to_string(s.planned) +
                       " items were handled, " + (s.interrupted ? std::to_string(s.interrupted) + " interrupted, " : "") +
                       std::to_string(s.notReached) + " not";
    if (!r.run.planComplete) text += " (its plan was not completely written)";
    text += "; its journal is " + r.run.file.string() + " (tidyrex-cli journal show " + std::to_string(r.run.number) +
            ")";
    return text;
}

std::vector<fs::path> PruneJournals(const fs::path& folder, const PruneLimits& limits,
                                    std::chrono::system_clock::time_point now) {
    std::vector<fs::path> removed;
    auto files = ListJournals(folder);
    // With fewer than two journals, the only one is the newest, and it stays.
    if (files.size() < 2) return removed;
    // For example, 90 days puts the cutoff 7,776,000 seconds before now.
    const std::int64_t cutoff = unixSeconds(now) - limits.maxAgeDays * 86400;
    std::uint64_t total = 0;
    for (const auto& f : files) total += f.bytes;
    auto drop = [&](const JournalFile& f) {
        // Files held by a writer, or that fail to be removed, stay, and total only shrinks by what
        // was really removed.
        if (platform::IsHeldByWriter(f.path)) return false;  // a run in progress elsewhere
        std::error_code ec;
        if (!fs::remove(f.path, ec) || ec) return false;
        total -= f.bytes;
        removed.push_back(f.path);
        return true;
    };
    std::vector<bool> gone(files.size(), false);
    // The newest stays: it explains the last run.
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        if (files[i].startedUnix < cutoff) gone[i] = drop(files[i]);
    // Removes the oldest first while over the size limit, skipping those already gone. For
    // example, 15, 5 and 2 MiB against 20 MiB removes only the 15 MiB file. Both passes stop
    // before the last index, which is the newest.
    for (std::size_t i = 0; i + 1 < files.size() && total > limits.maxTotalBytes; ++i)
        if (!gone[i]) gone[i] = drop(files[i]);
    return removed;
}

}  // namespace tidyrex::journal
