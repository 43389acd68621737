/*
 * Tests for ActivityLog, which writes one quoted, comma-separated line per scan item after a fixed
 * header, and for PlanLog, ClearLog and ViewLogTarget. The fixture puts an in-memory registry
 * behind Options, with a data folder inside a temporary folder that does not yet exist. Tests
 * store log settings through Options and then drive OpenLog, LogAdded or LogIgnored, and CloseLog
 * in that order, comparing the file afterwards. The settings decide whether logging runs, whether
 * it appends or starts afresh, the size limit and the file used. Failures show in the return
 * values, Incomplete and Error.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "core/settings/activity_log.h"
#include "core/text/encoding.h"
#include "platform/memory/fixed_locale.h"
#include "platform/memory/memory_registry.h"
#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Written whenever the log starts afresh. It is four CRLF lines, so the first entry is the fifth
// line.
const std::string kHeader =
    "!\r\n! Pelmora Tidyrex\r\n! Activity log of the disk cleanup: one line per item found (Added) or left "
    "alone (Ignored)\r\n!\r\n";

class ActivityLogTest : public testing::Test {
protected:
    // The data folder is only named here. Tests that need it rely on OpenLog creating it.
    ActivityLogTest() : options_(registry_, dir_ / "data") {}

    fs::path defaultLog() const { return dir_ / "data" / "sweeprx.log"; }

    // The log settings as the Options dialog stores them.
    void storeSettings(bool on, int mode, bool limitOn, int limitSize) {
        // An ASSERT in a helper only leaves the helper, so the calling test keeps running after a
        // failed store.
        ASSERT_TRUE(options_.setBool("LogToFile", on));
        ASSERT_TRUE(options_.setInteger("LogMode", mode));
        ASSERT_TRUE(options_.setBool("LogLimit_on", limitOn));
        ASSERT_TRUE(options_.setInteger("LogLimitSize", limitSize));
    }

    // One scan that logs one added file.
    void scan(const std::string& path = "/home/u/a.tmp") {
        // The third argument supplies the clock. A fixed time makes every line equal to line().
        ActivityLog log(options_, locale_, [] { return platform::LocalDateTime{2009, 4, 9, 7, 5, 3}; });
        ASSERT_TRUE(log.OpenLog()) << log.Error();
        log.LogAdded(path, "Temporary file", "1,234 b");
        EXPECT_TRUE(log.CloseLog()) << log.Error();
    }

    static std::string line(const std::string& path = "/home/u/a.tmp") {
        // The fields are date (day first), time, kind, path, description and size, each quoted and
        // ended by CRLF.
        return "\"09/04/2009\",\"07:05:03\",\"Added\",\"" + path + "\",\"Temporary file\",\"1,234 b\"\r\n";
    }

    test::TempDir dir_;
    platform::MemoryRegistry registry_;
    Options options_;
    platform::FixedLocale locale_;
};

TEST_F(ActivityLogTest, LinesAfterTheHeader) {
    int tick = 0;
    // The clock moves one second per call, 58 then 59, which shows it is read once per line.
    ActivityLog log(options_, locale_, [&] { return platform::LocalDateTime{2009, 4, 9, 23, 59, 58 + tick++}; });
    ASSERT_TRUE(log.OpenLog());
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.Path(), defaultLog());
    // A comma and a space in the path stay inside the quotes without escaping.
    log.LogAdded("/home/u/a b, c.tmp", "Temporary file", "1,234 b");
    log.LogIgnored("/home/u/keep/", "Empty folder exclusion", "Dir");
    ASSERT_TRUE(log.CloseLog());
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.Incomplete());
    EXPECT_EQ(ReadFile(defaultLog()),
              kHeader +
                  "\"09/04/2009\",\"23:59:58\",\"Added\",\"/home/u/a b, c.tmp\",\"Temporary file\",\"1,234 b\"\r\n"
                  "\"09/04/2009\",\"23:59:59\",\"Ignored\",\"/home/u/keep/\",\"Empty folder exclusion\",\"Dir\"\r\n");
}

// Lines before OpenLog do not even create the file. Lines after CloseLog are dropped, so only the
// header remains.
TEST_F(ActivityLogTest, LinesOutsideAnOpenLogAreDropped) {
    ActivityLog log(options_, locale_);
    log.LogAdded("/before/open", "x", "1 b");
    EXPECT_FALSE(fs::exists(defaultLog()));
    ASSERT_TRUE(log.OpenLog());
    ASSERT_TRUE(log.CloseLog());
    log.LogIgnored("/after/close", "Exclusion", "Dir");
    EXPECT_EQ(ReadFile(defaultLog()), kHeader);
    EXPECT_TRUE(log.CloseLog());  // closing twice is harmless
}

TEST_F(ActivityLogTest, LineBreaksInNamesStayOnOneLine) {
    scan("/home/u/two\nlines\r.tmp");
    const auto lines = SplitLines(ReadFile(defaultLog()));
    ASSERT_EQ(lines.size(), 5u);
    // A LF and a CR in the name are written as backslash-n and backslash-r, so the file keeps five
    // lines. The split drops line ends, hence the added CRLF.
    EXPECT_EQ(lines[4] + "\r\n", line("/home/u/two\\nlines\\r.tmp"));
}

TEST_F(ActivityLogTest, MissingLogToFileMeansAppendWithoutLimit) {
    // The other values say overwrite and a tiny limit; without LogToFile they do not count.
    ASSERT_TRUE(options_.setInteger("LogMode", 2));
    ASSERT_TRUE(options_.setBool("LogLimit_on", true));
    ASSERT_TRUE(options_.setInteger("LogLimitSize", 1));
    // The stored name is still used even though LogToFile is missing.
    const fs::path file = dir_ / "my.log";
    const std::string old(5000, 'x');
    WriteFile(file, old);
    ASSERT_TRUE(options_.setString("LogFileName", file.string()));
    scan();
    // The 5000-byte file is appended to despite the 1 KB limit.
    EXPECT_EQ(ReadFile(file), old + line());
    EXPECT_FALSE(fs::exists(defaultLog()));
}

// With logging off, OpenLog still reports success but opens nothing, no failure is recorded and
// the old file is untouched.
TEST_F(ActivityLogTest, LoggingOffLeavesEverythingUntouched) {
    storeSettings(false, 1, false, 512);
    WriteFile(defaultLog(), "old");
    ASSERT_TRUE(options_.setString("LogFileName", defaultLog().string()));
    ActivityLog log(options_, locale_);
    EXPECT_TRUE(log.OpenLog());
    EXPECT_FALSE(log.IsOpen());
    log.LogAdded("/x", "y", "1 b");
    EXPECT_TRUE(log.CloseLog());
    EXPECT_FALSE(log.Incomplete());
    EXPECT_EQ(ReadFile(defaultLog()), "old");
}

// The limit counts thousands of bytes: 512 means 512000, so a file of exactly that size is
// appended to and one byte more starts afresh. With a limit of 0, an empty file is appended to and
// a 1-byte file starts afresh. With the limit off, size never matters.
TEST_F(ActivityLogTest, AppendModeAndSizeLimit) {
    struct Case {
        bool limitOn;
        int limitSize;
        std::size_t oldSize;
        bool fresh;
    };
    const Case cases[] = {
        {true, 512, 512000, false},   // exactly at the limit: appended to
        {true, 512, 512001, true},    // one byte over: started afresh
        {true, 512, 700000, true},
        {true, 512, 0, false},
        {false, 512, 700000, false},  // no limit
        {true, 0, 1, true},
        {true, 0, 0, false},
    };
    const fs::path file = dir_ / "logs" / "scan.log";
    for (const auto& c : cases) {
        storeSettings(true, 1, c.limitOn, c.limitSize);
        ASSERT_TRUE(options_.setString("LogFileName", file.string()));
        const std::string old(c.oldSize, 'o');
        // Each case rewrites the file first, so no case depends on the one before.
        WriteFile(file, old);
        scan();
        EXPECT_EQ(ReadFile(file), (c.fresh ? kHeader : old) + line())
            << "limit " << c.limitOn << " " << c.limitSize << ", size " << c.oldSize;
    }
}

TEST_F(ActivityLogTest, OverwriteModeStartsEveryScanWithTheHeader) {
    // Every LogMode except 1 starts afresh, so two scans leave a single line.
    for (int mode : {2, 3, 0, -1}) {
        storeSettings(true, mode, false, 512);
        ASSERT_TRUE(options_.setString("LogFileName", defaultLog().string()));
        WriteFile(defaultLog(), "previous scan\r\n");
        scan();
        scan();
        EXPECT_EQ(ReadFile(defaultLog()), kHeader + line()) << "LogMode " << mode;
    }
}

// Dotfile managers keep the log as a link: starting afresh rewrites the file it names.
TEST_F(ActivityLogTest, ALogThatIsALinkStaysALink) {
    storeSettings(true, 2, false, 512);
    const fs::path target = dir_ / "kept" / "tidyrex.log";
    const fs::path link = dir_ / "tidyrex.log";
    fs::create_directories(target.parent_path());
    WriteFile(target, "previous scan\r\n");
    fs::create_symlink(target, link);
    ASSERT_TRUE(options_.setString("LogFileName", link.string()));
    // Starting afresh rewrites the file the link names, and the link itself remains a link.
    scan();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), kHeader + line());
}

TEST_F(ActivityLogTest, ANamedFileThatDoesNotExistSendsTheLogToTheDefaultPath) {
    storeSettings(true, 1, false, 512);
    WriteFile(defaultLog(), "older default log\r\n");
    // A name whose folder is missing, or that is itself a folder, sends the log to the default
    // path. That path starts afresh even in append mode, and no regular file appears at the named
    // place.
    for (const fs::path& named : {dir_ / "nowhere" / "gone.log", dir_ / "a-folder"}) {
        if (named.filename() == "a-folder") fs::create_directories(named);
        ASSERT_TRUE(options_.setString("LogFileName", named.string()));
        scan();
        EXPECT_EQ(ReadFile(defaultLog()), kHeader + line()) << named;
        EXPECT_FALSE(fs::is_regular_file(named));
    }
}

TEST_F(ActivityLogTest, MissingLogFileNameStartsTheDefaultPathAfresh) {
    storeSettings(true, 1, false, 512);
    // With no name stored, every scan starts the default file afresh, even in append mode.
    scan();
    scan();
    EXPECT_EQ(ReadFile(defaultLog()), kHeader + line());
    // Once the name is stored, the same file is appended to.
    ASSERT_TRUE(options_.setString("LogFileName", defaultLog().string()));
    scan();
    EXPECT_EQ(ReadFile(defaultLog()), kHeader + line() + line());
}

TEST_F(ActivityLogTest, MissingDataFolderIsCreated) {
    ASSERT_FALSE(fs::exists(dir_ / "data"));
    // Opening the log creates the missing data folder.
    scan();
    EXPECT_EQ(ReadFile(defaultLog()), kHeader + line());
}

TEST_F(ActivityLogTest, ALogThatCannotBeStartedIsReportedAndSkipped) {
    // A file in place of the data folder makes the default log impossible to create.
    WriteFile(dir_ / "data", "a file where the data folder should be");
    ActivityLog log(options_, locale_);
    EXPECT_FALSE(log.OpenLog());
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(log.Incomplete());
    EXPECT_NE(log.Error().find("sweeprx.log"), std::string::npos) << log.Error();
    log.LogAdded("/x", "y", "1 b");  // does nothing, does not crash
    EXPECT_FALSE(log.CloseLog());
    // The next scan starts clean.
    fs::remove(dir_ / "data");
    // A later OpenLog on the same object clears the recorded failure.
    EXPECT_TRUE(log.OpenLog());
    EXPECT_FALSE(log.Incomplete());
    EXPECT_TRUE(log.CloseLog());
}

TEST_F(ActivityLogTest, AWriteThatFailsStopsTheLogAndIsRemembered) {
    storeSettings(true, 1, false, 512);
    ASSERT_TRUE(options_.setString("LogFileName", (dir_ / "small.log").string()));
    WriteFile(dir_ / "small.log", "");
    ActivityLog log(options_, locale_);
    ASSERT_TRUE(log.OpenLog());
    {
        // The limit is lifted when this block ends, so the checks after it run without it. The
        // 2000 lines exceed 4096 bytes.
        test::ScopedFileSizeLimit small(4096);  // every later write fails as on a full disk
        ASSERT_TRUE(small.ok());
        for (int i = 0; i < 2000; ++i)
            log.LogAdded("/home/u/file" + std::to_string(i) + ".tmp", "Temporary file", "1 b");
        // The failure is reported at close, and the log is left closed with Incomplete set.
        EXPECT_FALSE(log.CloseLog());
    }
    EXPECT_TRUE(log.Incomplete());
    EXPECT_FALSE(log.IsOpen());
    EXPECT_NE(log.Error().find("small.log"), std::string::npos) << log.Error();
    log.LogAdded("/later", "x", "1 b");  // stays stopped
    EXPECT_FALSE(log.CloseLog());
}

// A log named by the settings that is no regular file is refused at once: the open of a
// FIFO without a reader would wait forever, and a fresh start would replace a device.
TEST_F(ActivityLogTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        std::string path;
        int mode;  // LogMode: 1 append, 0 start afresh
    } cases[] = {
        {"a FIFO, appended to", (dir_ / "log.fifo").string(), 1},
        {"a FIFO, started afresh", (dir_ / "log.fifo").string(), 0},
        {"a link to a FIFO", (dir_ / "link.log").string(), 1},
        {"/dev/null, started afresh", "/dev/null", 0},
        {"/dev/full, appended to", "/dev/full", 1},
    };
    // Nothing ever opens the FIFO for reading, so a plain open for writing would block.
    ASSERT_EQ(::mkfifo((dir_ / "log.fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "log.fifo", dir_ / "link.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = fs::status(c.path).type();
        storeSettings(true, c.mode, false, 512);
        ASSERT_TRUE(options_.setString("LogFileName", c.path));
        ActivityLog log(options_, locale_);
        // The open runs on another thread with a five-second wait, so an open that blocks fails
        // the test instead of hanging it.
        auto opened = std::async(std::launch::async, [&] { return log.OpenLog(); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Release the waiting open so that the test ends, then fail.
            int reader = ::open((dir_ / "log.fifo").c_str(), O_RDONLY | O_NONBLOCK);
            // A non-blocking reader lets the blocked open for writing complete.
            opened.wait();
            ::close(reader);
            ADD_FAILURE() << "the open of the log waited";
            continue;
        }
        EXPECT_FALSE(opened.get());
        EXPECT_TRUE(log.Incomplete());
        EXPECT_NE(log.Error().find(c.path), std::string::npos) << log.Error();
        EXPECT_NE(log.Error().find("not a regular file"), std::string::npos) << log.Error();
        EXPECT_EQ(fs::status(c.path).type(), before);  // nothing replaced
        log.LogAdded("/x", "y", "1 b");
        EXPECT_FALSE(log.CloseLog());
    }
    // Refusing a link to a FIFO leaves the link in place.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.log"));
}

TEST_F(ActivityLogTest, PlanFollowsTheSettings) {
    // With nothing stored, the plan is enabled, starts afresh and uses the default path. LogToFile
    // false disables it.
    EXPECT_TRUE(PlanLog(options_).enabled);
    EXPECT_TRUE(PlanLog(options_).fresh);
    EXPECT_EQ(PlanLog(options_).path, defaultLog());
    storeSettings(false, 1, true, 512);
    EXPECT_FALSE(PlanLog(options_).enabled);
}

class ClearLogTest : public ActivityLogTest {};

TEST_F(ClearLogTest, Cases) {
    // One error string is reused across the calls below.
    std::string error;
    // Nothing stored, no default file: nothing targeted, nothing to report.
    EXPECT_FALSE(ClearLog(options_, &error));
    // Nothing stored, the default file exists: deleted.
    WriteFile(defaultLog(), "x");
    EXPECT_TRUE(ClearLog(options_, &error)) << error;
    EXPECT_FALSE(fs::exists(defaultLog()));
    // A stored name is deleted; the default file is left alone.
    const fs::path named = dir_ / "named.log";
    WriteFile(named, "x");
    WriteFile(defaultLog(), "x");
    ASSERT_TRUE(options_.setString("LogFileName", named.string()));
    EXPECT_TRUE(ClearLog(options_, &error)) << error;
    EXPECT_FALSE(fs::exists(named));
    EXPECT_TRUE(fs::exists(defaultLog()));
    // A stored name whose file is already gone is cleared as well.
    EXPECT_TRUE(ClearLog(options_, &error)) << error;
}

// A folder under the log name is never removed. The call returns false and fills in the error.
TEST_F(ClearLogTest, AFolderIsNeverRemoved) {
    const fs::path folder = dir_ / "folder.log";
    fs::create_directories(folder);
    ASSERT_TRUE(options_.setString("LogFileName", folder.string()));
    std::string error;
    EXPECT_FALSE(ClearLog(options_, &error));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(error.empty());
}

// The link itself is deleted and the file it names keeps its contents. The error argument may be
// left out.
TEST_F(ClearLogTest, ALinkIsRemovedNotItsTarget) {
    const fs::path target = dir_ / "target.log";
    const fs::path link = dir_ / "link.log";
    WriteFile(target, "keep");
    fs::create_symlink(target, link);
    ASSERT_TRUE(options_.setString("LogFileName", link.string()));
    EXPECT_TRUE(ClearLog(options_));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(ReadFile(target), "keep");
}

TEST_F(ClearLogTest, UndeletableFileIsNotReportedAsCleared) {
    // Root ignores folder permissions, so the refused delete could not be shown.
    if (test::RunningAsRoot()) GTEST_SKIP() << "root may delete anything";
    const fs::path locked = dir_ / "locked";
    WriteFile(locked / "sweeprx.log", "x");
    // With read and execute only, the folder's entries cannot be removed.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(options_.setString("LogFileName", (locked / "sweeprx.log").string()));
    std::string error;
    EXPECT_FALSE(ClearLog(options_, &error));
    EXPECT_FALSE(error.empty());
    // Full permissions are restored so the file can be checked and the temporary folder removed.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(locked / "sweeprx.log"));
}

// If the folder of the field exists, the field is used as it stands. An absolute path with a
// missing folder keeps only its file name under the program folder, while a relative path is
// joined whole onto the program folder. An empty field gives an empty path.
TEST(ViewLogTarget, FolderOfThePathDecides) {
    test::TempDir dir;
    const fs::path program = dir / "program";
    struct Case {
        std::string field;
        fs::path expected;
    };
    const Case cases[] = {
        {(dir / "sweeprx.log").string(), dir / "sweeprx.log"},              // folder exists
        {(dir / "missing" / "sweeprx.log").string(), program / "sweeprx.log"},
        {"sweeprx.log", program / "sweeprx.log"},                          // no folder part
        {"no-such-folder/x.log", program / "no-such-folder/x.log"},
        {"", fs::path()},
    };
    for (const auto& c : cases) EXPECT_EQ(ViewLogTarget(c.field, program), c.expected) << c.field;
}

}  // namespace
}  // namespace tidyrex
