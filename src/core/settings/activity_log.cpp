/*
 * Turns the log settings into a LogPlan and writes the scan's activity log by it. OpenLog checks
 * that the target is a regular file, writes the header atomically for a fresh start, then opens
 * the file for appending. LogAdded and LogIgnored format quoted CSV lines into a buffer that is
 * written every 64 KiB and at CloseLog. Any failure goes through fail, which keeps the first
 * message and drops the file and the buffer, so later writes do nothing. ClearLog and
 * ViewLogTarget serve the dialog's buttons and do not touch an open log.
 */
#include "core/settings/activity_log.h"

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "core/text/csv_line.h"
#include "core/text/format.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace tidyrex {

namespace fs = std::filesystem;

namespace {

// A file (or a link to one) at that path; a folder does not count.
bool fileExists(const fs::path& p) {
    std::error_code ec;
    // Using the error_code overload means a path that cannot be examined counts as no file,
    // without throwing.
    const auto st = fs::status(p, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

// Compares down to the second. lastStamp_ starts with hour -1, so the first line always formats
// its texts.
bool sameStamp(const platform::LocalDateTime& a, const platform::LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

std::string errnoText() {
    // errno is read before anything else can change it. The suffix is empty when errno is 0, which
    // is why flush clears errno first.
    const int e = errno;
    return e ? ": " + std::generic_category().message(e) : std::string();
}

}  // namespace

LogPlan PlanLog(const Options& options) {
    LogPlan plan;
    bool limitOn = false, append = true;
    // Only a stored LogToFile makes the limit and mode settings count; without it, the defaults
    // are no limit and append.
    if (const auto stored = options.LogToFileStored()) {
        plan.enabled = *stored;
        limitOn = options.LogLimit_on();
        append = !options.LogOverwrites();
    } else {
        plan.enabled = true;
    }
    if (!plan.enabled) return plan;

    const auto name = options.LogFileName();
    if (name && !name->empty() && fileExists(fs::path(*name))) {
        plan.path = fs::path(*name);
        if (!append) {
            plan.fresh = true;
        } else if (limitOn) {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(plan.path, ec);
            // The limit is in units of 1000 bytes. For example, 512 gives 512000: a 600000-byte
            // file starts afresh, while a 400000-byte one is appended to. A negative limit always
            // starts afresh, and a size error leaves the file appended to.
            const std::int64_t limit = std::int64_t{options.LogLimitSize()} * 1000;
            plan.fresh = !ec && (limit < 0 || size > static_cast<std::uintmax_t>(limit));
        }
        return plan;
    }
    // A missing or empty name, or one naming no existing file, always starts the default file
    // afresh, even if that file exists.
    plan.path = options.DefaultLogFileName();
    plan.fresh = true;
    return plan;
}

std::string LogHeader() {
    std::string h = "!\r\n! Pelmora Tidyrex\r\n! ";
    h += kLogNotice;
    h += "\r\n!\r\n";
    return h;
}

ActivityLog::ActivityLog(const Options& options, const platform::Locale& locale, Clock now)
    : options_(options), locale_(locale), now_(now ? std::move(now) : Clock(&NowLocal)) {}

ActivityLog::~ActivityLog() { CloseLog(); }

bool ActivityLog::OpenLog() {
    // Closing first writes out a log left open by an earlier scan. The reset that follows makes
    // Error and Incomplete describe this open only.
    CloseLog();
    incomplete_ = false;
    error_.clear();
    path_.clear();
    const LogPlan plan = PlanLog(options_);
    // With logging off, path_ stays empty, which is how Path() signals it.
    if (!plan.enabled) return true;
    path_ = plan.path;

    // A FIFO or a device in the log's place would be replaced by the fresh start, or
    // block the scan on its open.
    if (auto st = platform::StatTarget(path_); st && st->kind != platform::EntryKind::File) {
        fail("cannot open the log " + path_.string() + ": not a regular file");
        return false;
    }
    if (plan.fresh) {
        std::error_code ec;
        // Errors creating the folder are ignored here; the atomic write below reports the failure.
        if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
        std::string why;
        if (!platform::WriteFileAtomic(path_, LogHeader(), &why)) {
            fail("cannot start the log " + path_.string() + (why.empty() ? "" : " (" + why + ")"));
            return false;
        }
    }
    std::string why;
    // In the fresh case this appends after the header just written.
    file_ = platform::OpenAppendFile(path_, &why);
    if (!file_) {
        fail(why);
        return false;
    }
    return true;
}

void ActivityLog::LogAdded(std::string_view path, std::string_view description, std::string_view detail) {
    writeLine("Added", path, description, detail);
}

void ActivityLog::LogIgnored(std::string_view path, std::string_view reason, std::string_view detail) {
    writeLine("Ignored", path, reason, detail);
}

void ActivityLog::writeLine(std::string_view kind, std::string_view path, std::string_view text,
                            std::string_view detail) {
    if (!file_) return;
    const platform::LocalDateTime now = now_();
    // The locale texts are formatted again only when the second changes, so many lines in one
    // second share them.
    if (!sameStamp(now, lastStamp_)) {
        lastStamp_ = now;
        lastDate_ = locale_.shortDate(now);
        lastTime_ = locale_.longTime(now);
    }
    buffer_ += JoinQuotedCsv({EscapeLineBreaks(lastDate_), EscapeLineBreaks(lastTime_), std::string(kind),
                              EscapeLineBreaks(path), EscapeLineBreaks(text), EscapeLineBreaks(detail)});
    buffer_ += "\r\n";
    constexpr std::size_t kBuffered = 1 << 16;
    // The buffer is written once it reaches 65536 bytes; anything smaller waits for the next line
    // or for CloseLog.
    if (buffer_.size() >= kBuffered) flush();
}

bool ActivityLog::flush() {
    if (!file_ || buffer_.empty()) return true;
    // Cleared so that errnoText reports only an error set by this append.
    errno = 0;
    const bool ok = file_->append(buffer_);
    buffer_.clear();
    if (!ok) fail("cannot write to the log " + path_.string() + errnoText());
    return ok;
}

bool ActivityLog::CloseLog() {
    // A failed open leaves no file, yet CloseLog still returns false through incomplete_.
    if (!file_) return !incomplete_;
    if (!flush()) return false;
    file_.reset();
    return !incomplete_;
}

void ActivityLog::fail(const std::string& what) {
    // Keep the first reason: later ones follow from it.
    if (!incomplete_) error_ = what;
    incomplete_ = true;
    // Dropping the file makes writeLine return early for the rest of the scan.
    file_.reset();
    buffer_.clear();
}

bool ClearLog(const Options& options, std::string* error) {
    fs::path target;
    // A configured name is targeted even when no file is there; removal is then skipped, the final
    // check finds nothing, and the result is true.
    if (auto name = options.LogFileName(); name && !name->empty()) {
        target = fs::path(*name);
    } else {
        target = options.DefaultLogFileName();
        std::error_code ec;
        // A missing default file returns false and leaves error untouched.
        if (!fs::exists(fs::symlink_status(target, ec))) return false;  // nothing to clear
    }
    std::error_code ec;
    // symlink_status makes a link count as itself, so the link is removed and never its target.
    const auto st = fs::symlink_status(target, ec);
    if (fs::is_directory(st)) {
        if (error) *error = target.string() + " is a folder";
        return false;
    }
    if (fs::exists(st) && !fs::remove(target, ec)) {
        if (error) *error = "cannot delete " + target.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    // Checked again so the result reflects the path's state after the removal.
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (error) *error = "cannot delete " + target.string();
        return false;
    }
    return true;
}

// Examples: "/var/x/log.txt" with /var/x existing is returned unchanged; with /var/x missing it
// becomes programFolder/log.txt. "logs/a.txt", where logs is not a folder, becomes
// programFolder/logs/a.txt. "a.txt" has no parent path and becomes programFolder/a.txt.
fs::path ViewLogTarget(std::string_view fieldText, const fs::path& programFolder) {
    if (fieldText.empty()) return {};
    const fs::path p(fieldText);
    std::error_code ec;
    if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec)) return p;
    if (p.is_absolute()) return programFolder / p.filename();
    return programFolder / p;
}

}  // namespace tidyrex
