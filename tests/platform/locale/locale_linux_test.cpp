// The user's locale on Linux. C and POSIX always exist; German and US English are
// compiled into a folder of the build tree with localedef (LOCPATH points there), and
// their tests skip themselves where the system has no locale sources.

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/system.h"
#include "support/test_support.h"

// glibc's newlocale keeps the LOCPATH search list it builds; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\nleak:__argz_create_sep\n"; }

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;

const LocalDateTime kMorning{2009, 4, 9, 7, 5, 3};
const LocalDateTime kAfternoon{2026, 12, 31, 13, 0, 59};

fs::path localeCache() {
    if (const char* b = std::getenv("TIDYREX_BINARY_DIR")) return fs::path(b) / "test-locales";
    return fs::temp_directory_path() / ("tidyrex-test-locales-" + std::to_string(::getuid()));
}

// Compiles the locale once into the cache (a temporary name first, so that test
// processes running side by side never see half a locale). Empty when unavailable.
std::optional<fs::path> compiledLocale(const std::string& input, const std::string& name) {
    const fs::path dir = localeCache();
    if (fs::exists(dir / name / "LC_CTYPE")) return dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path tmp = dir / (name + ".tmp" + std::to_string(::getpid()));
    const std::string cmd = "localedef -i " + input + " -f UTF-8 '" + tmp.string() + "' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    if (!fs::exists(tmp / "LC_CTYPE")) {
        fs::remove_all(tmp, ec);
        return std::nullopt;
    }
    fs::rename(tmp, dir / name, ec);
    if (ec) fs::remove_all(tmp, ec);  // another process was first
    if (!fs::exists(dir / name / "LC_CTYPE")) return std::nullopt;
    return dir;
}

class SystemLocale : public testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    std::unique_ptr<Locale> make(const std::string& name) {
        lcAll_.emplace("LC_ALL", name);
        return MakeSystemLocale();
    }

    std::unique_ptr<Locale> makeCompiled(const std::string& input, const std::string& name) {
        auto dir = compiledLocale(input, name);
        if (!dir) return nullptr;
        locPath_.emplace("LOCPATH", dir->string());
        return make(name);
    }

    std::optional<test::ScopedEnv> locPath_, lcAll_;
};

TEST_F(SystemLocale, LocalesWithoutGroupingUseEnglishSeparators) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        auto loc = make(name);
        EXPECT_EQ(loc->thousandsSeparator(), ",") << name;
        EXPECT_EQ(loc->decimalSeparator(), ".") << name;
        EXPECT_EQ(loc->shortDate(kMorning), "04/09/09") << name;  // the C date format
        EXPECT_EQ(loc->longTime(kMorning), "07:05:03") << name;
        EXPECT_EQ(loc->longTime(kAfternoon), "13:00:59") << name;
    }
}

TEST_F(SystemLocale, CComparesByCodePoint) {
    auto loc = make("C");
    EXPECT_LT(loc->compare("B", "a"), 0);
    EXPECT_EQ(loc->compare("same", "same"), 0);
    EXPECT_LT(loc->compare("ab", "abc"), 0);
    EXPECT_EQ(loc->compareNoCase("ReadMe.TXT", "readme.txt"), 0);
    EXPECT_LT(loc->compareNoCase("B", "c"), 0);
    EXPECT_GT(loc->compareNoCase("b", "A"), 0);
}

TEST_F(SystemLocale, Utf8CaseFoldingBeyondAscii) {
    auto loc = make("C.UTF-8");
    EXPECT_EQ(loc->compareNoCase("\xC3\x84pfel \xC3\x96L", "\xC3\xA4pfel \xC3\xB6l"), 0);  // ÄPFEL ÖL / äpfel öl
    EXPECT_NE(loc->compare("\xC3\x84", "\xC3\xA4"), 0);
    // Bytes that are not UTF-8 stay distinct instead of collapsing into one character.
    EXPECT_NE(loc->compare("\xE9", "\xE8"), 0);
    EXPECT_NE(loc->compareNoCase("x\xFFy", "x\xFEy"), 0);
    EXPECT_EQ(loc->compare("caf\xE9", "caf\xE9"), 0);
}

TEST_F(SystemLocale, German) {
    auto loc = makeCompiled("de_DE", "de_DE.UTF-8");
    if (!loc) GTEST_SKIP() << "localedef cannot build de_DE here";
    EXPECT_EQ(loc->thousandsSeparator(), ".");
    EXPECT_EQ(loc->decimalSeparator(), ",");
    EXPECT_EQ(loc->shortDate(kMorning), "09.04.2009");
    EXPECT_EQ(loc->longTime(kMorning), "07:05:03");
    // "ä" sorts with "a", before "b" (by code point it would come after "z").
    EXPECT_LT(loc->compare("\xC3\xA4pfel", "birne"), 0);
    EXPECT_EQ(loc->compareNoCase("\xC3\x84PFEL", "\xC3\xA4pfel"), 0);
}

TEST_F(SystemLocale, UsEnglish) {
    auto loc = makeCompiled("en_US", "en_US.UTF-8");
    if (!loc) GTEST_SKIP() << "localedef cannot build en_US here";
    EXPECT_EQ(loc->thousandsSeparator(), ",");
    EXPECT_EQ(loc->decimalSeparator(), ".");
    EXPECT_EQ(loc->shortDate(kMorning), "04/09/2009");
    EXPECT_EQ(loc->longTime(kMorning), "07:05:03 AM");
    EXPECT_EQ(loc->longTime(kAfternoon), "01:00:59 PM");
    EXPECT_LT(loc->compare("apple", "Banana"), 0);  // dictionary order, not byte order
}

TEST_F(SystemLocale, KeepsItsSettingsWhenTheGlobalLocaleChanges) {
    auto loc = makeCompiled("de_DE", "de_DE.UTF-8");
    if (!loc) GTEST_SKIP() << "localedef cannot build de_DE here";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(loc->shortDate(kMorning), "09.04.2009");
    EXPECT_LT(loc->compare("\xC3\xA4pfel", "birne"), 0);
}

}  // namespace
}  // namespace tidyrex::platform
