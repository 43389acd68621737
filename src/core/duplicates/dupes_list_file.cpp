/*
 * Saves and loads .dupes result lists. SaveDupesList writes each TDFL record as a quoted CSV line,
 * keeps it only if it splits back unchanged, then stores the file's present CRC-32. ParseDupesList
 * reverses this with number and readTime and stops at the first bad line. LoadDupesList checks
 * what kind of entry the file is, parses it, then uses MergeSameFiles to drop rows that reach an
 * already listed file.
 */
#include "core/duplicates/dupes_list_file.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "core/duplicates/folder_list.h"
#include "core/text/csv_line.h"
#include "core/text/encoding.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace tidyrex::duplicates {

std::vector<TDFL> FileRecords(const DupResults& results) {
    std::vector<TDFL> out;
    for (const auto& r : results.rows())
        if (r.kind == RowKind::File) out.push_back(r.record);
    return out;
}

namespace {

// Six unpadded decimal fields, year to second, in the order readTime reads them back.
void appendTime(std::vector<std::string>& f, const platform::LocalDateTime& t) {
    for (int v : {t.year, t.month, t.day, t.hour, t.minute, t.second}) f.push_back(std::to_string(v));
}

// Gives 0 when the path cannot be looked at, is not a regular file, is empty, or its read does not
// end with ReadStatus::Ok; otherwise the CRC-32 that hashFile reports.
std::uint32_t currentCrc(platform::ContentReader& reader, const std::string& path) {
    auto st = platform::StatEntry(path);
    if (!st || st->kind != platform::EntryKind::File || st->size == 0) return 0;
    auto r = reader.hashFile(path, st->size, false, false, {});
    return r.status == platform::ReadStatus::Ok ? r.digest.crc32 : 0;
}

// Parses the whole text as a decimal number. Empty text, trailing characters, a sign from_chars
// refuses (a '+', or a '-' for an unsigned T) or a value out of T's range all give nullopt; e.g.
// "12a" stops at 'a' and fails.
template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    if (text.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Expects month 1 to 12, which readTime has already checked. The leap rule is the Gregorian one:
// 2000 is leap (divisible by 400), 1900 is not (divisible by 100 only).
int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Reads six fields from `at` into t; the name of the first bad one on failure.
std::optional<std::string> readTime(const std::vector<std::string>& f, std::size_t at, platform::LocalDateTime& t,
                                    const char* what) {
    struct Part {
        const char* name;
        int* field;
        int lo, hi;
    };
    Part parts[] = {{"year", &t.year, 1, 9999},  {"month", &t.month, 1, 12},   {"day", &t.day, 1, 31},
                    {"hour", &t.hour, 0, 23},    {"minute", &t.minute, 0, 59}, {"second", &t.second, 0, 59}};
    // Order matters: year and month are stored in t before the day is read, so the day's upper
    // bound comes from daysIn. E.g. a non-leap year, month 2 and day "29" give "creation day "29"
    // is not valid". The caller must supply at least at + 6 fields.
    for (std::size_t k = 0; k < 6; ++k) {
        auto v = number<int>(f[at + k]);
        int hi = parts[k].hi;
        if (k == 2 && v) hi = daysIn(t.year, t.month);
        if (!v || *v < parts[k].lo || *v > hi)
            return std::string(what) + " " + parts[k].name + " \"" + f[at + k] + "\" is not valid";
        *parts[k].field = *v;
    }
    return std::nullopt;
}

}  // namespace

DupesSaveOutcome SaveDupesList(const std::filesystem::path& file, SearchMode mode, const DetectCriteria& criteria,
                               const std::vector<TDFL>& records, platform::ContentReader& reader) {
    DupesSaveOutcome out;
    std::vector<std::string> lines;
    std::vector<std::string> header{std::to_string(static_cast<int>(mode))};
    for (bool on : criteria.asArray()) header.push_back(on ? "-1" : "0");
    lines.push_back(JoinQuotedCsv(header));
    for (const auto& r : records) {
        // A line break or a NUL cannot be stored in a line; other names are checked by
        // reading the written line back, since the format has no escape.
        if (r.FullName.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            out.skipped.push_back(r.FullName);
            continue;
        }
        std::vector<std::string> f{r.FullName, std::to_string(r.Size)};
        appendTime(f, r.Created);
        appendTime(f, r.Modified);
        // A placeholder checksum for the round-trip test; the real CRC is computed only after the
        // line passes, so skipped files are never read.
        f.push_back("0");
        std::string line = JoinQuotedCsv(f);
        if (SplitQuotedCsv(line) != f) {
            out.skipped.push_back(r.FullName);
            continue;
        }
        f.back() = std::to_string(currentCrc(reader, r.FullName));
        lines.push_back(JoinQuotedCsv(f));
    }
    // ok reflects only this write, so a save that skipped paths still reports ok.
    out.ok = platform::WriteFileAtomic(file, JoinLinesCrLf(lines), &out.error);
    return out;
}

DupesLoadOutcome ParseDupesList(std::string_view bytes) {
    DupesLoadOutcome out;
    // Every error returns a copy of out with records cleared, keeping any mode and criteria the
    // header already set; errorLine counts blank lines too.
    auto fail = [&](std::size_t line, const std::string& why) {
        out.ok = false;
        out.errorLine = line;
        out.error = "line " + std::to_string(line) + ": " + why;
        out.records.clear();
        return out;
    };
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a BOM left by an editor
    std::vector<std::string> lines = SplitLines(bytes);
    bool header = true;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const std::size_t lineNo = n + 1;
        if (line.empty()) continue;  // a blank line holds nothing to read
        auto fields = SplitQuotedCsv(line);
        if (!fields) return fail(lineNo, "a quoted field is not closed");
        if (header) {
            header = false;
            // Fields after the ninth are not read; a mode number other than the three leaves
            // the mode alone, and a criterion is on only when its text reads as true.
            if (fields->size() < 9) return fail(lineNo, "not a duplicates list (the header has " +
                                                           std::to_string(fields->size()) + " fields, 9 expected)");
            auto mode = number<long long>((*fields)[0]);
            if (!mode) return fail(lineNo, "not a duplicates list (the search mode is not a number)");
            // FlagIsTrue makes "-1", any other non-zero integer or "True" on, and any other text
            // off.
            std::array<bool, 8> flags{};
            for (std::size_t k = 0; k < 8; ++k) flags[k] = FlagIsTrue((*fields)[k + 1]);
            if (*mode >= 0 && *mode <= 2) out.mode = static_cast<SearchMode>(*mode);
            out.criteria = DetectCriteria::fromArray(flags);
            continue;
        }
        const auto& f = *fields;
        // Fields after the fifteenth are not read.
        if (f.size() < 15) return fail(lineNo, "has " + std::to_string(f.size()) + " fields, 15 expected");
        TDFL r;
        r.FullName = f[0];
        if (r.FullName.empty()) return fail(lineNo, "the path is empty");
        // The system would act on the part before the NUL: another file.
        if (r.FullName.find('\0') != std::string::npos) return fail(lineNo, "the path holds a NUL byte");
        // A relative path would be taken from wherever the program runs.
        if (!std::filesystem::path(r.FullName).is_absolute())
            return fail(lineNo, "the path \"" + r.FullName + "\" is not a full path");
        // A negative, fractional or too large size fails the line; so does a checksum beyond the
        // std::uint32_t range.
        auto size = number<std::uint64_t>(f[1]);
        if (!size) return fail(lineNo, "size \"" + f[1] + "\" is not valid");
        r.Size = *size;
        if (auto why = readTime(f, 2, r.Created, "creation")) return fail(lineNo, *why);
        if (auto why = readTime(f, 8, r.Modified, "modification")) return fail(lineNo, *why);
        auto crc = number<std::uint32_t>(f[14]);
        if (!crc) return fail(lineNo, "checksum \"" + f[14] + "\" is not valid");
        r.Checksum = *crc;
        out.records.push_back(std::move(r));
    }
    // Blank-only input also ends here: ok, with no records and no mode or criteria.
    out.ok = true;
    return out;
}

// When the path cannot be looked at, the read below decides the outcome. These early errors carry
// no "line N:" prefix, and errorLine stays 0.
DupesLoadOutcome LoadDupesList(const std::filesystem::path& file) {
    DupesLoadOutcome failed;
    auto st = platform::StatTarget(file);
    if (st && st->kind != platform::EntryKind::File) {
        failed.error = st->kind == platform::EntryKind::Folder ? "is a folder, not a duplicates list"
                                                                : "is not a regular file";
        return failed;
    }
    // Only a regular file is opened: a FIFO in its place would block the load.
    auto bytes = platform::ReadRegularFile(file, UINTMAX_MAX);
    if (!bytes) {
        failed.error = "cannot read " + file.string();
        return failed;
    }
    DupesLoadOutcome out = ParseDupesList(*bytes);
    if (out.ok) out.merged = MergeSameFiles(out.records);
    return out;
}

// Keeps the first record for each (device, inode) pair, moving the records it keeps forward in
// place so their order holds. E.g. A, B, A2, where A2 is a hard link of A, leave A and B and
// return A2's path. A record whose lookup fails is kept and adds no identity.
std::vector<std::string> MergeSameFiles(std::vector<TDFL>& records) {
    struct IdHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
            return std::hash<std::uint64_t>{}(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
        }
    };
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdHash> seen;
    std::vector<std::string> dropped;
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto st = platform::StatEntry(records[i].FullName);
        if (st && !seen.insert({st->device, st->inode}).second) {
            dropped.push_back(std::move(records[i].FullName));
            continue;
        }
        if (out != i) records[out] = std::move(records[i]);
        ++out;
    }
    records.resize(out);
    return dropped;
}

// Month, day, hour, minute and second are zero padded to two digits and the year to four, month
// first: month 3 and day 7 start the name with "0307".
std::string ProposedListName(const platform::LocalDateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d-%02d%02d%02d.dupes", t.month, t.day, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace tidyrex::duplicates
