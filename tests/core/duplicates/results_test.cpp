// The result list: grouping, check-mark rules, Auto select, buttons, regrouping,
// vanished files, exclusions taken from the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/duplicates/dup_match.h"
#include "core/duplicates/dup_results.h"
#include "support/test_support.h"

namespace tidyrex::duplicates {
namespace {

// Builds a record whose dates are fixed except the modification second. AutoSelect tests vary that
// second to pick the newest copy.
TDFL Rec(std::string path, std::uint64_t size, int modSecond = 0, std::uint32_t crc = 0) {
    TDFL t;
    t.FullName = std::move(path);
    t.Size = size;
    t.Modified = {2020, 5, 6, 7, 8, modSecond};
    t.Created = {2020, 1, 1, 0, 0, 0};
    t.Checksum = crc;
    return t;
}

const DetectCriteria kNameSize{.fileName = true, .fileSize = true};

// Every listed path exists unless it is in `gone`.
struct Disk {
    // The full paths that should report as missing.
    std::set<std::string> gone;
    // The lambda captures this, so it sees later changes to `gone`, as the vanished-files test
    // relies on. It must not outlive the Disk.
    ExistsFn fn() const {
        return [this](const std::string& p) { return !gone.count(p); };
    }
};

// The rows as text: "G1" for headers, the path for members, "*" when checked.
std::vector<std::string> Shape(const DupResults& r) {
    std::vector<std::string> out;
    for (const auto& row : r.rows()) {
        std::string s = row.kind == RowKind::Header ? "G" + std::to_string(row.groupNumber) : row.record.FullName;
        if (row.checked) s += "*";
        out.push_back(s);
    }
    return out;
}

// Groups are numbered by the first appearance of any member: /b/x comes first, so the x files form
// G1. Members keep their input order. GroupStarts() gives the header rows 0 and 4, and
// fileRowCount() counts the 5 members without headers.
TEST(DupResults, GroupsFollowTheFirstRecordAndMembersKeepListOrder) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/b/x", 1), Rec("/a/y", 2), Rec("/a/x", 1), Rec("/c/y", 2), Rec("/c/x", 1)}, SearchMode::UserSettings,
            kNameSize, nullptr, disk.fn());
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/b/x", "/a/x", "/c/x", "G2", "/a/y", "/c/y"}));
    EXPECT_EQ(r.GroupStarts(), (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(r.fileRowCount(), 5u);
}

// In G1 the modification seconds are 10, 30 and 20, so /2/a (30) stays unchecked and the other two
// are checked. In G2 both are 5, so the upper row /1/b is kept and /2/b is checked.
TEST(DupResults, AutoSelectKeepsTheLatestAndTheUpperAmongEquals) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/1/a", 1, 10), Rec("/2/a", 1, 30), Rec("/3/a", 1, 20), Rec("/1/b", 2, 5), Rec("/2/b", 2, 5)},
            SearchMode::UserSettings, kNameSize, nullptr, disk.fn());
    r.AutoSelect();
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/1/a*", "/2/a", "/3/a*", "G2", "/1/b", "/2/b*"}));
}

// A header is checked only while all its members are. Row 1 alone leaves G1 unchecked, and row 2
// as well checks it. Unselect(1) clears it again. SelectGroup(3) on G2's header checks the whole
// group. Invert flips the members, and the headers follow. Checking a header checks every member
// of its group.
TEST(DupResults, HeaderFollowsItsMembers) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/1/a", 1), Rec("/2/a", 1), Rec("/1/b", 2), Rec("/2/b", 2)}, SearchMode::UserSettings, kNameSize,
            nullptr, disk.fn());
    r.SetChecked(1, true);
    EXPECT_FALSE(r.rows()[0].checked);
    r.SetChecked(2, true);
    EXPECT_TRUE(r.rows()[0].checked);
    r.Unselect(1);
    EXPECT_FALSE(r.rows()[0].checked);
    r.SelectGroup(3);
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/1/a", "/2/a*", "G2*", "/1/b*", "/2/b*"}));
    r.Invert();
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/1/a*", "/2/a", "G2", "/1/b", "/2/b"}));
    r.SetChecked(0, true);  // a click on the header's box
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1*", "/1/a*", "/2/a*", "G2", "/1/b", "/2/b"}));
}

TEST(DupResults, ButtonStateFollowsTheCheckedRows) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/1/a", 1), Rec("/2/a", 1)}, SearchMode::UserSettings, kNameSize, nullptr, disk.fn());
    struct Step {
        const char* name;
        std::function<void()> act;
        ButtonState expect;
    };
    // With nothing checked, the first, third and fourth flags are off. Once a row is checked, all
    // six are on. With everything checked, the second and fourth go off. The last two are on in
    // every step.
    const Step steps[] = {
        {"none", [&] { r.UnselectAll(); }, {false, true, false, false, true, true}},
        {"some", [&] { r.Select(1); }, {true, true, true, true, true, true}},
        {"all", [&] { r.SelectAll(); }, {true, false, true, false, true, true}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(r.Buttons(), s.expect);
    }
}

// Removing /1/a leaves G1 with one file, so that group is dropped and G2 is renumbered G1.
// Removing the group at row 0 then empties the list.
TEST(DupResults, RemovingAMemberOfAPairDropsTheGroupAndRenumbers) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/1/a", 1), Rec("/2/a", 1), Rec("/1/b", 2), Rec("/2/b", 2), Rec("/3/b", 2)}, SearchMode::UserSettings,
            kNameSize, nullptr, disk.fn());
    r.RemoveFromList(1, disk.fn());
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/1/b", "/2/b", "/3/b"}));
    r.RemoveGroupFromList(0, disk.fn());
    EXPECT_TRUE(r.rows().empty());
}

// /2/a and /3/b vanish. VanishedCheck returns the count, 2, and passes it to the callback. When
// the callback declines, the rows stay and are marked missing; /2/a is row 2. When it accepts,
// they are removed: G1 shrinks to one file and goes, and G2 keeps /1/b and /2/b as the new G1.
TEST(DupResults, VanishedFilesAreMarkedAndRegroupedUnlessDeclined) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/1/a", 1), Rec("/2/a", 1), Rec("/1/b", 2), Rec("/2/b", 2), Rec("/3/b", 2)}, SearchMode::UserSettings,
            kNameSize, nullptr, disk.fn());
    disk.gone = {"/2/a", "/3/b"};
    std::size_t asked = 0;
    EXPECT_EQ(r.VanishedCheck([&](std::size_t n) { asked = n; return false; }, disk.fn()), 2u);
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(r.fileRowCount(), 5u);  // declined: the grey rows stay
    EXPECT_TRUE(r.rows()[2].missing);
    r.VanishedCheck([](std::size_t) { return true; }, disk.fn());
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/1/b", "/2/b"}));
}

TEST(DupResults, FolderExclusionsTakeEveryRowInAndBelowTheFolder) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/d/a", 1), Rec("/d/b", 2), Rec("/e/a", 1), Rec("/d/sub/b", 2), Rec("/f/b", 2), Rec("/g/a", 1)},
            SearchMode::UserSettings, DetectCriteria{.fileSize = true}, nullptr, disk.fn());
    r.Select(1);  // /d/a
    r.Select(5);  // /d/b
    auto masks = r.TakeFolderExclusions(std::nullopt, disk.fn());
    EXPECT_EQ(masks, (std::vector<std::string>{"/d/*"}));
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/e/a", "/g/a"}));
}

TEST(DupResults, FileExclusionsOfEveryRowLeaveAnEmptyList) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/1/a", 1), Rec("/2/a", 1)}, SearchMode::UserSettings, kNameSize, nullptr, disk.fn());
    r.SelectAll();
    auto entries = r.TakeFileExclusions(std::nullopt, disk.fn());
    // The entries come out in reverse row order, and taking every row empties the list.
    EXPECT_EQ(entries, (std::vector<std::string>{"/2/a", "/1/a"}));
    EXPECT_TRUE(r.rows().empty());

    test::TempDir d;
    ASSERT_TRUE(AppendDupeExclusions(d.path(), entries));
    // The entry holding a line break is not written, yet the call still returns true. The second
    // call appends to the file instead of replacing it.
    ASSERT_TRUE(AppendDupeExclusions(d.path(), {"/x/*", "bad\nline"}));
    EXPECT_EQ(test::ReadFile(d / "udupes_ex.ini"), "/2/a\r\n/1/a\r\n/x/*\r\n");
}

// An exclusion matches exactly the chosen file or folder, whatever wildcard characters
// its name holds; a path with a line break is refused and its row stays.
TEST(DupResults, ExclusionsMatchExactlyTheChosenItem) {
    Disk disk;
    DupResults r;
    r.Build({Rec("/d[1]/odd[1].tmp", 1), Rec("/d1/odd1.tmp", 1), Rec("/n\nl/a", 2), Rec("/m/a", 2)},
            SearchMode::UserSettings, DetectCriteria{.fileSize = true}, nullptr, disk.fn());
    auto selectNamed = [](DupResults& res, std::initializer_list<std::string> names) {
        for (std::size_t i = 0; i < res.rows().size(); ++i)
            if (res.rows()[i].kind == RowKind::File &&
                std::find(names.begin(), names.end(), res.rows()[i].record.FullName) != names.end())
                res.Select(i);
    };
    std::vector<std::string> refused;
    selectNamed(r, {"/d[1]/odd[1].tmp"});
    auto entries = r.TakeFileExclusions(std::nullopt, disk.fn(), &refused);
    // Each '[' is written as "[[]", so the brackets in the name match only themselves. The entry
    // therefore excludes /d[1]/odd[1].tmp but not /d1/odd1.tmp.
    ASSERT_EQ(entries, (std::vector<std::string>{"/d[[]1]/odd[[]1].tmp"}));
    ExclusionSet set(entries);
    EXPECT_TRUE(set.excludedPath("/d[1]/odd[1].tmp"));
    EXPECT_FALSE(set.excludedPath("/d1/odd1.tmp"));
    EXPECT_TRUE(refused.empty());

    DupResults f;
    f.Build({Rec("/d[1]/odd[1].tmp", 1), Rec("/d1/odd1.tmp", 1), Rec("/n\nl/a", 2), Rec("/m/a", 2)},
            SearchMode::UserSettings, DetectCriteria{.fileSize = true}, nullptr, disk.fn());
    selectNamed(f, {"/d[1]/odd[1].tmp", "/n\nl/a"});
    auto masks = f.TakeFolderExclusions(std::nullopt, disk.fn(), &refused);
    EXPECT_EQ(masks, (std::vector<std::string>{"/d[[]1]/*"}));
    // The folder holding a line break is refused, reported with a trailing slash, and gets no
    // mask. `refused` is reused here and was empty after the file exclusions.
    EXPECT_EQ(refused, (std::vector<std::string>{"/n\nl/"}));
    ExclusionSet folders(masks);
    EXPECT_TRUE(folders.excludedPath("/d[1]/x"));
    EXPECT_FALSE(folders.excludedPath("/d1/x"));
    // The row under the refused folder stays, as does the one the mask does not reach.
    std::vector<std::string> left;
    for (const auto& row : f.rows())
        if (row.kind == RowKind::File) left.push_back(row.record.FullName);
    EXPECT_NE(std::find(left.begin(), left.end(), "/n\nl/a"), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), "/d[1]/odd[1].tmp"), left.end());
}

// All four records share size 5 and CRC 77, but their strong hashes form two pairs, so the content
// criterion gives two groups. Group order and member order follow the input b, a, e, c.
TEST(DupResults, CollidingChecksumsOfAFreshSearchStayApart) {
    Disk disk;
    DupResults r;
    TDFL a = Rec("/1/a", 5, 0, 77), b = Rec("/2/a", 5, 0, 77), c = Rec("/3/a", 5, 0, 77), e = Rec("/4/a", 5, 0, 77);
    a.strong = b.strong = StrongHash{1, 2};
    c.strong = e.strong = StrongHash{3, 4};
    r.Build({b, a, e, c}, SearchMode::UserSettings, DetectCriteria{.content = true}, nullptr, disk.fn());
    EXPECT_EQ(Shape(r), (std::vector<std::string>{"G1", "/2/a", "/1/a", "G2", "/4/a", "/3/a"}));
}

}  // namespace
}  // namespace tidyrex::duplicates
