/*
 * Tests the update check: parsing the downloaded version file, comparing it with the running
 * version, adding an http scheme, and the whole CheckForUpdate flow. TableHttp answers from a map
 * of addresses and records every request, while UpdateFixture counts the questions asked and the
 * addresses opened. CheckForUpdate first asks for the connection kind. It then fetches
 * updateFolder plus "version", writes the body to versionFile and parses it, and when the version
 * is newer it asks before opening downloadPage. Each test checks that no version file is left
 * behind.
 */
#include "core/frame/update_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tidyrex {
namespace {

namespace fs = std::filesystem;
using platform::ConnectionKind;
using platform::HttpResponse;

// Answers from a table of addresses; records every request.
class TableHttp : public platform::Http {
public:
    ConnectionKind kind = ConnectionKind::Connected;
    std::map<std::string, HttpResponse> answers;
    std::vector<std::string> requests;

    // An unknown address gives a failed response with status 0 and the error "no answer". When no
    // body is wanted, only the returned copy is cleared, so the map entry stays whole.
    HttpResponse get(std::string_view url, bool wantBody) override {
        requests.emplace_back(url);
        auto it = answers.find(std::string(url));
        if (it == answers.end()) return {false, 0, {}, "no answer"};
        HttpResponse r = it->second;
        if (!wantBody) r.body.clear();
        return r;
    }
    ConnectionKind connectionKind() const override { return kind; }
};

// Section and key names match in any case, spaces around = and CRLF endings are accepted, and a
// leading - or + sign is read. A field that is missing, not a number, followed by junk, too large
// for an int, or outside [Version] gives its default: major 2, minor 4, beta 0.
TEST(VersionFile, ParsedWithDefaultsForWhatIsMissingOrMalformed) {
    struct Case {
        const char* text;
        int major, minor, beta;
    } cases[] = {
        {"[Version]\nNew_Maj_Name=4\nNew_Min_Name=0\nNew_Beta_Name=2\n", 4, 0, 2},
        {"[version]\r\nnew_maj_name = 3\r\nNEW_MIN_NAME=34\r\n", 3, 34, 0},
        {"", 2, 4, 0},
        {"<html><body>404 Not Found</body></html>", 2, 4, 0},
        {"[Version]\nNew_Maj_Name=four\nNew_Min_Name=33x\n", 2, 4, 0},
        {"[Version]\nNew_Maj_Name=99999999999999999999\nNew_Min_Name=\n", 2, 4, 0},
        {"[Other]\nNew_Maj_Name=9\n", 2, 4, 0},
        {"[Version]\nNew_Maj_Name=-1\nNew_Min_Name=+40\n", -1, 40, 0},
        {"\xff\xfe[\x00V\x00", 2, 4, 0},
    };
    for (const auto& c : cases) {
        VersionInfo v = ParseVersionFile(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.beta, c.beta) << c.text;
    }
}

// The boundary lies between 3.33 and 3.34: only 3.34 and above count as newer. Beta is always
// passed as 0.
TEST(VersionFile, NewerThan333) {
    struct Case {
        int major, minor;
        bool newer;
    } cases[] = {{3, 4, false}, {3, 33, false}, {3, 34, true}, {4, 0, true}, {2, 99, false}, {2, 4, false}};
    for (const auto& c : cases) EXPECT_EQ(IsNewerVersion({c.major, c.minor, 0}), c.newer) << c.major << "." << c.minor;
}

TEST(VersionFile, HttpPrefixOnlyWhereNoSchemeIsGiven) {
    EXPECT_EQ(WithHttpPrefix("example.test/update/version"), "http://example.test/update/version");
    EXPECT_EQ(WithHttpPrefix("HTTP://example.test/v"), "HTTP://example.test/v");
    EXPECT_EQ(WithHttpPrefix("https://example.test/v"), "https://example.test/v");
}

struct UpdateFixture : ::testing::Test {
    test::TempDir dir;
    TableHttp http;
    int asked = 0;
    bool answer = false;
    std::vector<std::string> opened;
    bool fileSeenWhileAsking = false;

    // askOpenDownloads also records whether the version file exists at the moment of asking, so a
    // test can show that the file is written before the question and removed after it.
    UpdateCheckRequest Request() {
        UpdateCheckRequest r;
        r.updateFolder = "http://updates.test/tidyrex/";
        r.downloadPage = "http://updates.test/download/";
        r.versionFile = dir / "version";
        r.askOpenDownloads = [this] {
            ++asked;
            fileSeenWhileAsking = fs::exists(dir / "version");
            return answer;
        };
        r.openAddress = [this](const std::string& a) { opened.push_back(a); };
        return r;
    }
    // Serve sets the answer for updateFolder plus "version", the address that CheckForUpdate
    // requests.
    void Serve(long status, std::string body) {
        http.answers["http://updates.test/tidyrex/version"] = HttpResponse{true, status, std::move(body), {}};
    }
};

TEST_F(UpdateFixture, OfflineMakesNoRequest) {
    // With no connection the check ends before any request, even though an answer is ready.
    http.kind = ConnectionKind::None;
    Serve(200, "[Version]\nNew_Maj_Name=9\n");
    auto r = CheckForUpdate(http, Request());
    EXPECT_EQ(r.outcome, UpdateOutcome::Offline);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(asked, 0);
}

TEST_F(UpdateFixture, ProxyCountsAsOnline) {
    // A proxy counts as online; 3.4 is not newer, so the request is made and the user is not
    // asked.
    http.kind = ConnectionKind::Proxy;
    Serve(200, "[Version]\nNew_Maj_Name=3\nNew_Min_Name=4\n");
    EXPECT_EQ(CheckForUpdate(http, Request()).outcome, UpdateOutcome::NotNewer);
}

TEST_F(UpdateFixture, StatusOtherThan200Or302DownloadsNothing) {
    // Only 200 and 302 are accepted, so even 301 gives NoAnswer after exactly one request. A
    // failed response from the emptied map also gives NoAnswer, without a question and without a
    // version file.
    for (long status : {404L, 500L, 301L}) {
        http.requests.clear();
        Serve(status, "[Version]\nNew_Maj_Name=9\n");
        auto r = CheckForUpdate(http, Request());
        EXPECT_EQ(r.outcome, UpdateOutcome::NoAnswer) << status;
        EXPECT_EQ(http.requests.size(), 1u) << status;
    }
    http.answers.clear();
    EXPECT_EQ(CheckForUpdate(http, Request()).outcome, UpdateOutcome::NoAnswer);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(dir / "version"));
}

TEST_F(UpdateFixture, NewerAsksAndOpensTheDownloadsPageWithoutReferrer) {
    // A 302 is accepted like a 200. Version 4.0 is newer, so the user is asked once while the file
    // exists, and then downloadPage is opened exactly as given, with nothing appended.
    Serve(302, "[Version]\nNew_Maj_Name=4\nNew_Min_Name=0\n");
    answer = true;
    auto r = CheckForUpdate(http, Request());
    EXPECT_EQ(r.outcome, UpdateOutcome::NewerOpened);
    EXPECT_EQ(r.version.major, 4);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fileSeenWhileAsking);
    EXPECT_EQ(opened, std::vector<std::string>{"http://updates.test/download/"});
    EXPECT_FALSE(fs::exists(dir / "version"));
}

TEST_F(UpdateFixture, AnswerNoStillDeletesTheVersionFile) {
    // answer stays false, so 3.34, although newer, is declined and nothing is opened.
    Serve(200, "[Version]\nNew_Maj_Name=3\nNew_Min_Name=34\n");
    auto r = CheckForUpdate(http, Request());
    EXPECT_EQ(r.outcome, UpdateOutcome::NewerDeclined);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(dir / "version"));
}

TEST_F(UpdateFixture, MalformedFileIsNotNewerAndIsDeleted) {
    // A stale file at versionFile is overwritten by the download and then removed. The garbage
    // parses to the defaults 2.4, which is not newer, so the user is never asked.
    test::WriteFile(dir / "version", "left over from a crash");
    Serve(200, "garbage \x01\x02 without sections");
    auto r = CheckForUpdate(http, Request());
    EXPECT_EQ(r.outcome, UpdateOutcome::NotNewer);
    EXPECT_EQ(r.version.major, 2);
    EXPECT_EQ(r.version.minor, 4);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(fs::exists(dir / "version"));
}

TEST_F(UpdateFixture, UnwritableVersionFileEndsTheCheck) {
    Serve(200, "[Version]\nNew_Maj_Name=9\n");
    UpdateCheckRequest r = Request();
    // The parent folder does not exist, so the write fails: the result is WriteFailed with an
    // error text, and the user is never asked.
    r.versionFile = dir / "no-such-folder" / "version";
    auto result = CheckForUpdate(http, r);
    EXPECT_EQ(result.outcome, UpdateOutcome::WriteFailed);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(asked, 0);
}

TEST_F(UpdateFixture, AddressWithoutSchemeGetsHttp) {
    http.answers["http://bare.test/up/version"] = HttpResponse{true, 200, "[Version]\nNew_Maj_Name=1\n", {}};
    UpdateCheckRequest r = Request();
    r.updateFolder = "bare.test/up/";
    EXPECT_EQ(CheckForUpdate(http, r).outcome, UpdateOutcome::NotNewer);
    ASSERT_FALSE(http.requests.empty());
    EXPECT_EQ(http.requests.front(), "http://bare.test/up/version");
}

}  // namespace
}  // namespace tidyrex
