/*
 * Encodes and decodes the journal's text format: a header, then one line per record. Each line is
 * a type followed by tab-separated key=value fields whose values are escaped so they hold no tab
 * or line break. RunLines, StepLine, OutcomeLine, FinishedLine and NoticedLine build the lines
 * RunJournal appends. ParseJournal reads them back into a RunRecord, counting cut or malformed
 * lines instead of failing. Summarize and StateOf derive counts and state from a record, and
 * UtcText and ParseUtcText convert the timestamps.
 */
#include "core/journal/journal_record.h"

#include <charconv>
#include <cstdio>

#include "core/text/format.h"

namespace tidyrex::journal {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

template <class T>
std::optional<T> number(std::string_view s) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be one number. Empty text, trailing characters, a value outside T's
    // range, or a minus sign for an unsigned T give nullopt.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    // Joined by single spaces, so a word holding a space would split in two on reading.
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Package names never hold a space.
std::vector<std::string> splitWords(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find(' ', i);
        if (j == std::string_view::npos) j = s.size();
        // Empty pieces are skipped: "a  b" gives {"a","b"} and "" gives no words.
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Command words may hold spaces: they are joined by the unit separator (escaped as
// "\x1f" in the file), which no command word holds.
std::string joinCommand(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += '\x1f';
        out += words[i];
    }
    return out;
}

std::vector<std::string> splitCommand(std::string_view s) {
    std::vector<std::string> out;
    // Empty text gives no words. Otherwise each separator splits and empty words are kept, so "a"
    // followed by one separator gives {"a",""}.
    if (s.empty()) return out;
    std::size_t i = 0;
    while (true) {
        std::size_t j = s.find('\x1f', i);
        if (j == std::string_view::npos) {
            out.emplace_back(s.substr(i));
            break;
        }
        out.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

const std::string* field(const Fields& f, std::string_view key) {
    // When a key appears twice, the first one wins.
    for (const auto& [k, v] : f)
        if (k == key) return &v;
    return nullptr;
}

std::string get(const Fields& f, std::string_view key) {
    const std::string* v = field(f, key);
    // A missing key reads as empty text.
    return v ? *v : std::string();
}

// A line without its end: its type and fields, or nullopt when malformed.
std::optional<std::pair<std::string, Fields>> splitLine(std::string_view line) {
    std::pair<std::string, Fields> out;
    std::size_t tab = line.find('\t');
    out.first = std::string(line.substr(0, tab));
    // An empty type, as on a line starting with a tab, rejects the line.
    if (out.first.empty()) return std::nullopt;
    while (tab != std::string_view::npos) {
        std::size_t start = tab + 1;
        tab = line.find('\t', start);
        std::string_view part = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        std::size_t eq = part.find('=');
        // Every field needs '=' after a non-empty key, so an empty field from a trailing tab, or a
        // field like "=x", rejects the whole line. For example, "outcome\tn=3\tstatus=done" gives
        // type "outcome" with fields n and status.
        if (eq == std::string_view::npos || eq == 0) return std::nullopt;
        auto value = UnescapeValue(part.substr(eq + 1));
        if (!value) return std::nullopt;
        out.second.emplace_back(std::string(part.substr(0, eq)), std::move(*value));
    }
    return out;
}

}  // namespace

std::string_view RunKindName(RunKind kind) {
    switch (kind) {
        case RunKind::Clean: return "clean";
        case RunKind::Duplicates: return "duplicates";
        case RunKind::Uninstall: return "uninstall";
        case RunKind::Startup: return "startup";
        case RunKind::Restore: return "restore";
    }
    // Reached only by a value outside the listed enumerators.
    return "clean";
}

std::optional<RunKind> RunKindFromName(std::string_view name) {
    // Goes through RunKindName, so parsing accepts exactly the names that are written.
    for (RunKind k : {RunKind::Clean, RunKind::Duplicates, RunKind::Uninstall, RunKind::Startup, RunKind::Restore})
        if (RunKindName(k) == name) return k;
    return std::nullopt;
}

std::string_view ItemStatusName(ItemStatus status) {
    switch (status) {
        case ItemStatus::Done: return "done";
        case ItemStatus::Skipped: return "skipped";
        case ItemStatus::Failed: return "failed";
    }
    return "failed";
}

std::string_view RunStateName(RunState state) {
    switch (state) {
        case RunState::Finished: return "finished";
        case RunState::Interrupted: return "interrupted";
        case RunState::Running: return "running";
    }
    return "interrupted";
}

const ItemOutcome* RunRecord::outcomeOf(std::size_t n) const {
    // The last record wins: an item is recorded once, but a repeat must not hide a later word.
    for (auto it = outcomes.rbegin(); it != outcomes.rend(); ++it)
        if (it->number == n) return &*it;
    return nullptr;
}

RunSummary Summarize(const RunRecord& run) {
    RunSummary s;
    s.planned = run.items.size();
    // Each planned item is counted once, by its last outcome, so done + skipped + failed +
    // notReached equals planned.
    for (std::size_t n = 1; n <= run.items.size(); ++n) {
        const ItemOutcome* o = run.outcomeOf(n);
        if (!o) {
            ++s.notReached;
            continue;
        }
        switch (o->status) {
            case ItemStatus::Done: ++s.done; break;
            case ItemStatus::Skipped: ++s.skipped; break;
            case ItemStatus::Failed: ++s.failed; break;
        }
        if (o->status != ItemStatus::Done) {
            // Items left behind carry their reason, or their result when no reason was given;
            // items not reached are not listed.
            std::string why = o->reason.empty() ? o->result : o->reason;
            s.leftBehind.emplace_back(run.items[n - 1].path, std::move(why));
        }
    }
    return s;
}

RunState StateOf(const RunRecord& run, bool heldByWriter) {
    if (run.finished) return RunState::Finished;
    return heldByWriter ? RunState::Running : RunState::Interrupted;
}

std::string EscapeValue(std::string_view value) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        auto u = static_cast<unsigned char>(c);
        // Tab, newline and carriage return get their own escapes, so no value can split a field or
        // a line. Other control bytes and 0x7F become \x with two lowercase hex digits; byte 0x1f
        // gives "\x1f" (high nibble 1, low nibble 15). Bytes from 0x80 up pass unchanged.
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += "\\x";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::optional<std::string> UnescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // EscapeValue never leaves a raw byte below 0x20, so one here rejects the value.
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end rejects the value.
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'x': {
                // Two characters must follow the 'x'. Uppercase hex digits are accepted, although
                // EscapeValue writes lowercase.
                if (i + 2 >= value.size()) return std::nullopt;
                unsigned v = 0;
                for (int k = 1; k <= 2; ++k) {
                    char d = value[i + k];
                    v <<= 4;
                    if (d >= '0' && d <= '9') v |= static_cast<unsigned>(d - '0');
                    else if (d >= 'a' && d <= 'f') v |= static_cast<unsigned>(d - 'a' + 10);
                    else if (d >= 'A' && d <= 'F') v |= static_cast<unsigned>(d - 'A' + 10);
                    else return std::nullopt;
                }
                out += static_cast<char>(v);
                // Skips the two digits; the loop's ++i then moves past the last one.
                i += 2;
                break;
            }
            // Any other escape letter rejects the value.
            default: return std::nullopt;
        }
    }
    return out;
}

std::string EncodeLine(std::string_view type, const Fields& fields) {
    std::string out(type);
    for (const auto& [k, v] : fields) {
        out += '\t';
        // Keys are written as they are; only values are escaped.
        out += k;
        out += '=';
        out += EscapeValue(v);
    }
    out += '\n';
    return out;
}

std::string RunLines(const RunRecord& run) {
    std::string out(kJournalHeader);
    Fields f{{"kind", std::string(RunKindName(run.kind))},
             {"method", run.method},
             {"program", run.program},
             {"started", run.started},
             {"items", std::to_string(run.items.size())}};
    // Each setting becomes a "set-" field, which ParseJournal strips back to the setting's name.
    for (const auto& s : run.settings) f.emplace_back("set-" + s.first, s.second);
    out += EncodeLine("run", f);
    for (std::size_t i = 0; i < run.items.size(); ++i) {
        const ItemIdentity& it = run.items[i];
        // Items are numbered from 1 in plan order, which ParseJournal requires on reading.
        Fields g{{"n", std::to_string(i + 1)}, {"path", it.path}, {"type", it.type}};
        // Optional facts are written only when present, so an absent field reads back as an empty
        // optional.
        if (it.device) g.emplace_back("dev", std::to_string(*it.device));
        if (it.inode) g.emplace_back("ino", std::to_string(*it.inode));
        if (it.size) g.emplace_back("size", std::to_string(*it.size));
        if (it.modifiedNs) g.emplace_back("mtime-ns", std::to_string(*it.modifiedNs));
        if (!it.name.empty()) g.emplace_back("name", it.name);
        if (!it.packages.empty()) g.emplace_back("packages", joinWords(it.packages));
        if (!it.detail.empty()) g.emplace_back("detail", it.detail);
        if (it.mode) g.emplace_back("mode", std::to_string(*it.mode));
        if (it.owner) g.emplace_back("uid", std::to_string(*it.owner));
        if (it.group) g.emplace_back("gid", std::to_string(*it.group));
        if (it.content) g.emplace_back("content", *it.content);
        out += EncodeLine("item", g);
    }
    // This closing count lets ParseJournal tell a complete plan from one cut short.
    out += EncodeLine("planned", {{"items", std::to_string(run.items.size())}});
    return out;
}

std::string StepLine(const ItemStep& s) {
    return EncodeLine("step", {{"n", std::to_string(s.number)},
                               {"packages", joinWords(s.packages)},
                               {"command", joinCommand(s.command)},
                               {"at", s.at}});
}

std::string OutcomeLine(const ItemOutcome& o) {
    Fields f{{"n", std::to_string(o.number)}, {"status", std::string(ItemStatusName(o.status))}, {"result", o.result}};
    // reason and to appear only when set; get reads a missing one as empty, so the round trip
    // keeps them.
    if (!o.reason.empty()) f.emplace_back("reason", o.reason);
    if (!o.movedTo.empty()) f.emplace_back("to", o.movedTo);
    f.emplace_back("at", o.at);
    return EncodeLine("outcome", f);
}

std::string FinishedLine(const RunRecord& run, const RunSummary& s) {
    return EncodeLine("finished", {{"at", run.finishedAt},
                                   {"stopped", run.stopped ? "1" : "0"},
                                   {"done", std::to_string(s.done)},
                                   {"skipped", std::to_string(s.skipped)},
                                   {"failed", std::to_string(s.failed)},
                                   {"not-reached", std::to_string(s.notReached)}});
}

std::string NoticedLine(std::string_view at) { return EncodeLine("noticed", {{"at", std::string(at)}}); }

std::optional<RunRecord> ParseJournal(std::string_view text) {
    // Text that does not start with the header is not a journal.
    if (text.substr(0, kJournalHeader.size()) != kJournalHeader) return std::nullopt;
    RunRecord run;
    std::size_t pos = kJournalHeader.size();
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line with no newline was cut short: it is counted once and reading ends.
        if (end == std::string_view::npos) {  // cut by a crash
            ++run.unreadLines;
            break;
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines are skipped, and lines of unknown type below are ignored without being
        // counted.
        if (line.empty()) continue;
        auto parsed = splitLine(line);
        if (!parsed) {
            ++run.unreadLines;
            continue;
        }
        const auto& [type, f] = *parsed;
        if (type == "run") {
            // An unknown kind leaves the record's kind as it was.
            if (auto k = RunKindFromName(get(f, "kind"))) run.kind = *k;
            run.method = get(f, "method");
            run.program = get(f, "program");
            run.started = get(f, "started");
            for (const auto& [k, v] : f)
                if (k.rfind("set-", 0) == 0) run.settings.emplace_back(k.substr(4), v);
        } else if (type == "item") {
            // The item number must be exactly one more than the items read so far; any other
            // number makes the line unread.
            auto n = number<std::size_t>(get(f, "n"));
            // Items are written in order; one out of order means the file was tampered with.
            if (!n || *n != run.items.size() + 1) {
                ++run.unreadLines;
                continue;
            }
            ItemIdentity it;
            it.path = get(f, "path");
            it.type = get(f, "type");
            if (auto v = field(f, "dev")) it.device = number<std::uint64_t>(*v);
            if (auto v = field(f, "ino")) it.inode = number<std::uint64_t>(*v);
            if (auto v = field(f, "size")) it.size = number<std::uint64_t>(*v);
            if (auto v = field(f, "mtime-ns")) it.modifiedNs = number<std::int64_t>(*v);
            it.name = get(f, "name");
            it.packages = splitWords(get(f, "packages"));
            it.detail = get(f, "detail");
            if (auto v = field(f, "mode")) it.mode = number<std::uint32_t>(*v);
            if (auto v = field(f, "uid")) it.owner = number<std::uint32_t>(*v);
            if (auto v = field(f, "gid")) it.group = number<std::uint32_t>(*v);
            if (auto v = field(f, "content")) it.content = *v;
            run.items.push_back(std::move(it));
        } else if (type == "planned") {
            // For example, three items read followed by "items=3" makes the plan complete, while
            // "items=4" after three items does not.
            run.planComplete = number<std::size_t>(get(f, "items")) == run.items.size();
        } else if (type == "step") {
            ItemStep s;
            // A bad step number becomes 0 instead of dropping the line.
            s.number = number<std::size_t>(get(f, "n")).value_or(0);
            s.packages = splitWords(get(f, "packages"));
            s.command = splitCommand(get(f, "command"));
            s.at = get(f, "at");
            run.steps.push_back(std::move(s));
        } else if (type == "outcome") {
            ItemOutcome o;
            auto n = number<std::size_t>(get(f, "n"));
            // An outcome numbered 0 or beyond the items read so far counts as unread.
            if (!n || *n == 0 || *n > run.items.size()) {
                ++run.unreadLines;
                continue;
            }
            o.number = *n;
            std::string st = get(f, "status");
            // Any status other than "done" or "skipped" reads as Failed.
            o.status = st == "done" ? ItemStatus::Done : st == "skipped" ? ItemStatus::Skipped : ItemStatus::Failed;
            o.result = get(f, "result");
            o.reason = get(f, "reason");
            o.movedTo = get(f, "to");
            o.at = get(f, "at");
            run.outcomes.push_back(std::move(o));
        } else if (type == "finished") {
            run.finished = true;
            run.stopped = get(f, "stopped") == "1";
            run.finishedAt = get(f, "at");
        } else if (type == "noticed") {
            run.noticedAt = get(f, "at");
        }
    }
    return run;
}

std::string UtcText(std::int64_t t) {
    const platform::LocalDateTime c = CivilOfSeconds(t);
    char buf[40];
    // The 40-byte buffer holds the 20-character text with room left for wider field values.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

std::optional<std::int64_t> ParseUtcText(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    auto y = number<int>(s.substr(0, 4)), mo = number<int>(s.substr(5, 2)), d = number<int>(s.substr(8, 2));
    auto h = number<int>(s.substr(11, 2)), mi = number<int>(s.substr(14, 2)), se = number<int>(s.substr(17, 2));
    // The day is checked only against 31, whatever the month, and a seconds value of 60 is
    // allowed.
    if (!y || !mo || !d || !h || !mi || !se || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 ||
        *se > 60)
        return std::nullopt;
    // For example, "...T01:02:03Z" adds 3600 + 120 + 3 = 3723 seconds to the day count times
    // 86400.
    return DaysFromCivil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + *se;
}

}  // namespace tidyrex::journal
