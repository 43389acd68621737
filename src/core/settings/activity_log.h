#pragma once
// The activity log of the disk cleanup: one line per item a scan added or left alone,
// in a text file named by the log settings. Opened at the start of a scan, closed at
// its end; removals are not logged.
//
// Lines are appended through a buffer (a fresh file is first replaced atomically by the
// four header lines). Only a regular file is written: a FIFO or a device named as the
// log is refused without waiting on it. Line breaks inside names are written as the
// two characters \r and \n so that every item stays on one line. When a line cannot be
// written (disk full, a folder in the way) the log stops writing for the rest of the
// scan and remembers why: Incomplete() and Error() let the scan report it; the scan
// itself goes on.

#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings/options.h"
#include "platform/file_io.h"
#include "platform/locale.h"

namespace tidyrex {

// The third header line's text after "! ".
inline constexpr std::string_view kLogNotice =
    "Activity log of the disk cleanup: one line per item found (Added) or left alone (Ignored)";

// What OpenLog will do with the current settings and files.
struct LogPlan {
    bool enabled = false;         // false: no file is touched
    std::filesystem::path path;   // the file written
    bool fresh = false;           // true: truncated and started with the header; false: appended to
};

// Decides from the log settings: a missing `LogToFile` means logging on, no size limit,
// append mode. An existing `LogFileName` file is appended to (append mode, within the
// limit of `LogLimitSize` x 1000 bytes when `LogLimit_on`) or started afresh; when that
// value is missing or names no existing file, the default path is started afresh.
LogPlan PlanLog(const Options& options);

// The four header lines, each ending in CR LF.
std::string LogHeader();

class ActivityLog {
public:
    using Clock = std::function<platform::LocalDateTime()>;

    // Dates and times of the lines come from the locale's short date and long time of now().
    ActivityLog(const Options& options, const platform::Locale& locale, Clock now = {});
    ~ActivityLog();  // closes the file
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    // Reads the settings and opens the log as PlanLog says (closing one left open).
    // True when the log is open or logging is off; false when the file could not be
    // started or opened (Error() says why; the line writers then do nothing).
    bool OpenLog();
    // One line "date","time","Added",path,description,detail; nothing while the log is closed.
    void LogAdded(std::string_view path, std::string_view description, std::string_view detail);
    // One line "date","time","Ignored",path,reason,detail; nothing while the log is closed.
    void LogIgnored(std::string_view path, std::string_view reason, std::string_view detail);
    // Writes out what is buffered and closes the file, if it was opened. False when
    // something could not be written (Incomplete() is then true).
    bool CloseLog();

    bool IsOpen() const { return file_ != nullptr; }
    // True when logging was on but the log of this scan lacks lines: the file could not
    // be opened, or a line could not be written and the log stopped there.
    bool Incomplete() const { return incomplete_; }
    const std::string& Error() const { return error_; }
    // The file of the last OpenLog (empty while logging is off).
    const std::filesystem::path& Path() const { return path_; }

private:
    void writeLine(std::string_view kind, std::string_view path, std::string_view text, std::string_view detail);
    void fail(const std::string& what);
    bool flush();

    const Options& options_;
    const platform::Locale& locale_;
    Clock now_;
    std::unique_ptr<platform::AppendFile> file_;
    std::string buffer_;  // lines not yet written
    std::filesystem::path path_;
    bool incomplete_ = false;
    std::string error_;
    // The date and time texts of the last line, reused while the second is the same.
    platform::LocalDateTime lastStamp_{0, 0, 0, -1, -1, -1};
    std::string lastDate_, lastTime_;
};

// "Clear log": deletes the file named by `LogFileName`, or, when that value is missing,
// the default log file if it exists. True when a file was targeted and is gone
// afterwards (the caller then shows "Log file cleared successfully"); false when nothing
// was targeted or the deletion failed (error, when given, then says why). A folder at
// that path is never removed.
bool ClearLog(const Options& options, std::string* error = nullptr);

// "View log": the file to open for the path text of the Options dialog's log field. The
// path itself when its folder exists; otherwise the file of that name in the program
// folder (a relative path is taken below the program folder). Empty for an empty text.
std::filesystem::path ViewLogTarget(std::string_view fieldText, const std::filesystem::path& programFolder);

}  // namespace tidyrex
