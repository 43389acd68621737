// The listing read-ahead against plain FolderReader reads of the same folders.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_read_ahead.h"
#include "support/test_support.h"

namespace tidyrex::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// What a read gave: its outcome, the folder's identity and its entries in order.
std::string describe(bool ok, const FolderReader& r, bool withStatus = true) {
    std::string out = ok ? "ok " : (r.lastFailure() == ReadFailure::Gone ? "gone" : "unreadable");
    if (!ok) return out;
    out += std::to_string(r.inode()) + " [";
    for (std::size_t i = 0; i < r.count(); ++i) {
        out += std::string(r.name(i)) + ":" + std::to_string(static_cast<int>(r.kind(i))) + " ";
        if (!withStatus) continue;
        if (auto st = r.status(i)) out += std::to_string(st->inode) + " ";  // the folder is still open
    }
    return out + "]";
}

using Enter = std::function<bool(std::string_view)>;

// A depth-first walk as the scan makes it, through ahead when given: the transcript of
// every folder it enters. settle: the worker prepares all it may before the walk goes on.
void walkBelow(std::vector<std::unique_ptr<FolderReader>>& readers, std::size_t depth, const std::string& path,
               FolderReadAhead* ahead, const Enter& enter, std::string& out, bool settle = false) {
    FolderReader& r = *readers[depth];
    std::vector<std::size_t> children;
    for (std::size_t i = 0; i < r.count(); ++i)
        if (r.kind(i) == EntryKind::Folder && enter(r.name(i))) children.push_back(i);
    if (ahead) ahead->push(r, children);
    if (ahead && settle) ahead->waitIdle();
    for (std::size_t i : children) {
        if (readers.size() <= depth + 1) readers.push_back(std::make_unique<FolderReader>());
        const bool ok = ahead ? ahead->readChild(readers[depth + 1], r, i) : readers[depth + 1]->readChild(r, i);
        const std::string sub = path + std::string(r.name(i)) + "/";
        out += sub + " " + describe(ok, *readers[depth + 1]) + "\n";
        if (ok) walkBelow(readers, depth + 1, sub, ahead, enter, out, settle);
    }
    if (ahead) ahead->pop();
}

std::string walk(const fs::path& root, FolderReadAhead* ahead, const Enter& enter, bool settle = false) {
    std::vector<std::unique_ptr<FolderReader>> readers;
    readers.push_back(std::make_unique<FolderReader>());
    if (!readers[0]->read(root.string())) return "root unreadable";
    std::string out;
    walkBelow(readers, 0, "/", ahead, enter, out, settle);
    return out;
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

void deepTree(const fs::path& t) {
    fs::path p = t;
    for (int d = 0; d < 40; ++d) {
        WriteFile(p / ("f" + std::to_string(d)), "x");
        fs::create_directories(p / "side" / "leaf");
        p /= "d" + std::to_string(d);
    }
    fs::create_directories(p);
}

void wideTree(const fs::path& t) {
    for (int i = 0; i < 150; ++i) {
        const fs::path f = t / ("w" + std::to_string(i));
        fs::create_directories(f / "a" / "b");
        if (i % 3 == 0) WriteFile(f / "file", "x");
    }
}

void mixedTree(const fs::path& t) {
    wideTree(t / "wide");
    deepTree(t / "deep");
    fs::create_directories(t / "skipped" / "x" / "y");
    fs::create_directories(t / "target");
    WriteFile(t / "target" / "inside", "x");
    fs::create_directory_symlink("target", t / "link-to-folder");  // a link: never entered
    WriteFile(t / "file", "x");
}

TEST(FolderReadAhead, SameListingsAsPlainReads) {
    const Enter all = [](std::string_view) { return true; };
    const Enter notSkipped = [](std::string_view n) { return n != "skipped" && n != "side" && n.rfind("w1", 0) != 0; };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> build;
        std::size_t cap;
        Enter enter;
    };
    const Case cases[] = {
        {"a deep chain, one listing ahead at most", deepTree, 1, all},
        {"a deep chain", deepTree, 64, all},
        {"more folders than the cap", wideTree, 3, all},
        {"folders the walk will not enter are dropped", mixedTree, 8, notSkipped},
        {"a mixed tree, a large cap", mixedTree, 1000, all},
        {"an empty folder", [](const fs::path& t) { fs::create_directories(t); }, 4, all},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        c.build(tmp / "t");
        const std::string plain = walk(tmp / "t", nullptr, c.enter);
        const std::size_t before = openDescriptors();
        // Racing the worker, and with the worker ahead as far as it may go.
        for (bool settle : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (settle ? ", worker ahead" : ", racing"));
            {
                FolderReadAhead ahead(c.cap, true);
                EXPECT_EQ(walk(tmp / "t", &ahead, c.enter, settle), plain);
                EXPECT_LE(ahead.prepared(), c.cap);
                if (settle && plain.find('\n') != std::string::npos) {
                    EXPECT_GT(ahead.taken(), 0u);
                }
            }
            EXPECT_EQ(openDescriptors(), before);  // nothing left open
        }
    }
}

// A folder that changes between its parent's listing and the walk entering it. Changed
// before the read-ahead got to it, it reads as a plain read would; changed after, the
// walk gets the folder as it was read (through the descriptor then opened), never what
// a link put in its place points to.
TEST(FolderReadAhead, FolderChangedBetweenListingAndEntering) {
    enum class When { BeforeAnnounced, AfterReadAhead };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;  // applied to t/sub
        When when;
    };
    auto removeIt = [](const fs::path& p) { fs::remove_all(p); };
    auto linkInstead = [](const fs::path& p) {
        fs::rename(p, p.parent_path() / "moved");
        fs::create_directory_symlink("elsewhere", p);
    };
    auto fileInstead = [](const fs::path& p) {
        fs::remove_all(p);
        WriteFile(p, "not a folder");
    };
    const Case cases[] = {
        {"removed", removeIt, When::BeforeAnnounced},
        {"swapped for a link", linkInstead, When::BeforeAnnounced},
        {"swapped for a file", fileInstead, When::BeforeAnnounced},
        {"removed after it was read ahead", removeIt, When::AfterReadAhead},
        {"swapped for a link after it was read ahead", linkInstead, When::AfterReadAhead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "t" / "sub" / "mine", "x");
        WriteFile(tmp / "t" / "elsewhere" / "not-mine", "x");
        FolderReader parent;
        ASSERT_TRUE(parent.read((tmp / "t").string()));
        std::size_t index = parent.count();
        for (std::size_t i = 0; i < parent.count(); ++i)
            if (parent.name(i) == "sub") index = i;
        ASSERT_LT(index, parent.count());
        FolderReader before;
        const std::string asItWas = describe(before.readChild(parent, index), before, false);

        FolderReadAhead ahead(4, true);
        if (c.when == When::BeforeAnnounced) c.change(tmp / "t" / "sub");
        ahead.push(parent, {index});
        ahead.waitIdle();
        if (c.when == When::AfterReadAhead) {
            EXPECT_EQ(ahead.prepared(), 1u);
            c.change(tmp / "t" / "sub");
        }
        auto child = std::make_unique<FolderReader>();
        const bool ok = ahead.readChild(child, parent, index);  // may put another reader in child
        const std::string got = describe(ok, *child, false);
        ahead.pop();
        FolderReader now;
        const std::string plainNow = describe(now.readChild(parent, index), now, false);
        if (c.when == When::BeforeAnnounced) EXPECT_EQ(got, plainNow);
        else EXPECT_EQ(got, asItWas);
        EXPECT_EQ(got.find("not-mine"), std::string::npos);
    }
}

// Stopped in the middle, the walk still gets every listing right (read in place from
// then on), and nothing read ahead stays open.
TEST(FolderReadAhead, StopInTheMiddleAndBoundedDescriptors) {
    TempDir tmp;
    wideTree(tmp / "t");
    const Enter all = [](std::string_view) { return true; };
    const std::string plain = walk(tmp / "t", nullptr, all);
    const std::size_t before = openDescriptors();
    std::string got;
    {
        std::vector<std::unique_ptr<FolderReader>> readers;
        readers.push_back(std::make_unique<FolderReader>());
        readers.push_back(std::make_unique<FolderReader>());
        const FolderReader& root = *readers[0];
        ASSERT_TRUE(readers[0]->read((tmp / "t").string()));
        std::vector<std::size_t> children;
        for (std::size_t i = 0; i < root.count(); ++i) children.push_back(i);
        constexpr std::size_t kCap = 5;
        FolderReadAhead ahead(kCap, true);
        ahead.push(root, children);
        ahead.waitIdle();
        EXPECT_EQ(ahead.prepared(), kCap);
        // The prepared listings hold their folders open, no more (the root and a spare aside).
        EXPECT_LE(openDescriptors(), before + kCap + 2);
        for (std::size_t k = 0; k < children.size(); ++k) {
            if (k == 2) ahead.stop();
            const bool ok = ahead.readChild(readers[1], root, children[k]);
            const std::string sub = "/" + std::string(root.name(children[k])) + "/";
            got += sub + " " + describe(ok, *readers[1]) + "\n";
            if (ok) walkBelow(readers, 1, sub, nullptr, all, got);
        }
        ahead.pop();
    }
    EXPECT_EQ(got, plain);
    EXPECT_EQ(openDescriptors(), before);
}

// A folder that cannot be read reads the same through the read-ahead: the walk sees
// the same failure, and goes on with the folders after it.
TEST(FolderReadAhead, UnreadableFolder) {
    TempDir tmp;
    WriteFile(tmp / "t" / "a" / "x", "x");
    WriteFile(tmp / "t" / "closed" / "inner" / "y", "x");
    WriteFile(tmp / "t" / "z" / "deeper" / "w", "x");
    fs::permissions(tmp / "t" / "closed", fs::perms::none);
    // Root reads every folder: compared as an ordinary user.
    const int result = test::RunUnprivileged(tmp.path(), [&] {
        const Enter all = [](std::string_view) { return true; };
        const std::string plain = walk(tmp / "t", nullptr, all);
        FolderReadAhead ahead(4, true);
        const std::string got = walk(tmp / "t", &ahead, all);
        if (plain.find("/closed/ unreadable") == std::string::npos) return 2;
        return got == plain ? 0 : 1;
    });
    fs::permissions(tmp / "t" / "closed", fs::perms::owner_all);
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace tidyrex::platform
