// A real package, built and installed here, removed through the path the screen uses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/uninstall/package_source.h"
#include "core/uninstall/removal_plan.h"
#include "support/test_support.h"

namespace tidyrex::uninstall {
namespace {

namespace fs = std::filesystem;

// Package names shared by every test process; the second depends on the first in two of the tests,
// and both are purged before and after each test.
constexpr const char* kFixture = "tidyrex-test-fixture";
constexpr const char* kFixtureUser = "tidyrex-test-fixture-user";

struct Ran {
    platform::ProcessOutcome outcome;
    std::string output;
};

// Each output chunk the tool produces is appended to r.output, so the result holds the whole
// output once RunTool returns.
Ran run(std::vector<std::string> argv) {
    Ran r;
    r.outcome = platform::RunTool({std::move(argv), true, [&](std::string_view c) { r.output += c; }});
    return r;
}

// dpkg takes one caller at a time: the test's own set-up waits while another holds the lock.
Ran runDpkg(const std::vector<std::string>& argv) {
    Ran r;
    // At most 120 tries, 500 ms apart, so a held lock is waited on for about a minute. Only a
    // failure whose output mentions "lock" is retried; success or any other failure returns at
    // once. After the last try, that try's result is returned even if it still failed.
    for (int attempt = 0; attempt < 120; ++attempt) {
        r = run(argv);
        if (r.outcome.succeeded() || r.output.find("lock") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return r;
}

// dpkg's state word for the package ("installed", "config-files", "not-installed").
std::string dpkgState(const std::string& name) {
    // The format has no trailing newline, so the output is the bare state word. dpkg-query fails
    // for a package it has never recorded, and that is reported as "not-installed".
    Ran r = run({"dpkg-query", "-W", "-f=${db:Status-Status}", name});
    return r.outcome.succeeded() ? r.output : "not-installed";
}

class RealPackage : public ::testing::Test {
protected:
    void SetUp() override {
        // The root check comes first, so a skipped test never takes the lock.
        if (::geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
        // The fixture package is shared by every test process: one test at a time.
        lock_ = ::open("/tmp/tidyrex-test-fixture.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        sys_ = platform::SystemPackageSystem();
        if (sys_.dpkgStatus.empty() || sys_.aptGetProgram.empty() || sys_.dpkgProgram.empty() ||
            !run({"dpkg-deb", "--version"}).outcome.succeeded())
            GTEST_SKIP() << "needs a Debian system with dpkg, dpkg-deb and apt-get";
        // Clears anything left installed by an earlier run that ended early, so install() starts
        // from nothing.
        purge();
    }
    void TearDown() override {
        // TearDown also runs after a skip. When the skip came before the package system was read,
        // sys_ has no dpkg program and no purge is tried.
        if (::geteuid() == 0 && !sys_.dpkgProgram.empty()) purge();
        if (lock_ >= 0) ::close(lock_);
    }
    // The dependent is listed before the package it needs. The result is ignored, since either
    // package may already be gone.
    static void purge() { runDpkg({"dpkg", "--purge", kFixtureUser, kFixture}); }

    // Builds and installs a package with one data file of the given size.
    void install(const std::string& name, const std::string& depends, std::size_t dataBytes) {
        fs::path root = dir_ / name;
        // Installed-Size is in KiB, rounded up by one: 20000 bytes gives 19 + 1 = 20 KiB, which
        // the first test expects back as 20480 bytes freed.
        std::string control = "Package: " + name +
                              "\nVersion: 1.0\nArchitecture: all\nMaintainer: Tidyrex Tests <tests@example.org>\n"
                              "Installed-Size: " +
                              std::to_string(dataBytes / 1024 + 1) + "\nSection: misc\nPriority: optional\n";
        if (!depends.empty()) control += "Depends: " + depends + "\n";
        // The continuation line of a control-file Description starts with a space.
        control += "Description: fixture of the uninstall tests\n removed again by the test\n";
        test::WriteFile(root / "DEBIAN/control", control);
        test::WriteFile(root / "usr/share" / name / "data.bin", std::string(dataBytes, 'd'));
        fs::path deb = dir_ / (name + ".deb");
        // --root-owner-group records root as the owner of the packaged files, whoever builds the
        // package.
        Ran built = run({"dpkg-deb", "--root-owner-group", "--build", root.string(), deb.string()});
        ASSERT_TRUE(built.outcome.succeeded()) << built.output;
        Ran installed = runDpkg({"dpkg", "-i", deb.string()});
        ASSERT_TRUE(installed.outcome.succeeded()) << installed.output;
        ASSERT_EQ(dpkgState(name), "installed");
    }

    // The entry as the inventory lists it.
    TMyUninstallList entryOf(const std::string& name) {
        // A fresh PackageSource reads the inventory as it is now, after the install. Only the key,
        // display name and version are carried into the entry.
        PackageSource source(sys_);
        for (const auto& e : source.Entries())
            if (e.KeyName == name) {
                TMyUninstallList r;
                r.KeyName = e.KeyName;
                r.DisplayName = e.DisplayName;
                r.DisplayVersion = e.DisplayVersion;
                return r;
            }
        // ADD_FAILURE does not stop the test, so an empty entry is returned and the following Plan
        // fails on it.
        ADD_FAILURE() << name << " is not in the inventory";
        return {};
    }

    test::TempDir dir_;
    platform::PackageSystem sys_;
    int lock_ = -1;
};

TEST_F(RealPackage, PlanShowsExactlyThePackageAndTheRemovalTakesItAway) {
    install(kFixture, "", 20000);
    PackageRemover remover(sys_);
    TMyUninstallList entry = entryOf(kFixture);
    RemovalPlan plan = remover.Plan(entry);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.names(), (std::vector<std::string>{kFixture}));
    EXPECT_EQ(plan.packages[0].version, "1.0");
    // (20000 / 1024 + 1) * 1024 = 20 * 1024 = 20480: bytes freed come from the Installed-Size in
    // KiB, not from the file's actual size.
    EXPECT_EQ(plan.bytesFreed, (20000u / 1024 + 1) * 1024);

    std::string live;
    RemovalSteps steps;
    int asked = 0;
    // Nothing changes between the plan and the run, so the recheck before the run must find the
    // same set and ask only once.
    steps.confirm = [&](const RemovalPlan& p, bool changed) {
        ++asked;
        EXPECT_FALSE(changed);
        EXPECT_EQ(p.names(), plan.names());
        return true;
    };
    steps.output = [&](std::string_view c) { live += c; };
    auto results = RemoveEntries({entry}, remover, steps);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, RemovalStatus::Removed) << results[0].message;
    EXPECT_EQ(asked, 1);
    EXPECT_NE(live.find(kFixture), std::string::npos) << live;  // the tool's output came through
    // A removal without purge can leave the package in "config-files", so the test only requires
    // that it is no longer "installed".
    EXPECT_NE(dpkgState(kFixture), "installed");
    EXPECT_FALSE(fs::exists(fs::path("/usr/share") / kFixture / "data.bin"));
}

TEST_F(RealPackage, ADependentPackageIsShownAndGoesWithIt) {
    install(kFixture, "", 1000);
    install(kFixtureUser, kFixture, 1000);
    PackageRemover remover(sys_);
    // Removing the dependent alone takes nothing else.
    EXPECT_EQ(remover.Plan(entryOf(kFixtureUser)).names(), (std::vector<std::string>{kFixtureUser}));
    RemovalPlan plan = remover.Plan(entryOf(kFixture));
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.names(), (std::vector<std::string>{kFixture, kFixtureUser}));
    // An empty output callback: no live output is wanted here.
    RemovalResult r = remover.Execute(plan, {});
    EXPECT_EQ(r.status, RemovalStatus::Removed) << r.message;
    EXPECT_NE(dpkgState(kFixture), "installed");
    EXPECT_NE(dpkgState(kFixtureUser), "installed");
}

TEST_F(RealPackage, DpkgRefusesASetThatLeavesADependentBehindAndSaysWhy) {
    install(kFixture, "", 1000);
    install(kFixtureUser, kFixture, 1000);
    PackageRemover remover(sys_);
    RemovalPlan plan = remover.Plan(entryOf(kFixture));
    ASSERT_TRUE(plan.ok) << plan.error;
    // A plan shown before the dependent was there: exactly that set is tried, never more.
    plan.packages = {{kFixture, "1.0", 0}};
    plan.command = {sys_.dpkgProgram.string(), "--remove", "--", kFixture};
    RemovalResult r = remover.Execute(plan, {});
    EXPECT_EQ(r.status, RemovalStatus::Failed);
    EXPECT_NE(r.message.find(kFixtureUser), std::string::npos) << r.message;
    // remaining lists what is still installed after the failed run.
    EXPECT_EQ(r.remaining, (std::vector<std::string>{kFixture}));
    EXPECT_EQ(dpkgState(kFixture), "installed");
    EXPECT_EQ(dpkgState(kFixtureUser), "installed");
}

}  // namespace
}  // namespace tidyrex::uninstall
