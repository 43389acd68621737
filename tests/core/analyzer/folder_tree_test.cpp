// The tree of volumes and folders: roots, lazy expansion, paths.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/analyzer/folder_tree.h"
#include "platform/memory/memory_volumes.h"
#include "support/test_support.h"

namespace tidyrex::analyzer {
namespace {

namespace fs = std::filesystem;
using platform::VolumeKind;
using test::TempDir;

// Collects the text of each node in order, so a whole level of the tree can be compared with one
// EXPECT_EQ.
std::vector<std::string> Texts(const std::vector<std::unique_ptr<TreeNode>>& nodes) {
    std::vector<std::string> out;
    for (auto& n : nodes) out.push_back(n->text);
    return out;
}

// Seven volumes are added, yet the expected roots are disk, empty-reader and usb. Only the Fixed
// and Removable kinds become roots, and a Removable volume that is not ready still does. The roots
// come out sorted by text, not in the order they were added.
TEST(FolderTree, RootsAreTheLocalFixedAndRemovableVolumesInOrder) {
    TempDir dir;
    platform::MemoryVolumes volumes;
    volumes.add(dir / "net", VolumeKind::Remote);
    volumes.add(dir / "usb", VolumeKind::Removable);
    volumes.add(dir / "cd", VolumeKind::CDROM);
    volumes.add(dir / "disk", VolumeKind::Fixed);
    volumes.add(dir / "ram", VolumeKind::RAM);
    volumes.add(dir / "odd", VolumeKind::Unknown);
    volumes.add(dir / "empty-reader", VolumeKind::Removable, /*ready=*/false);
    FolderTree tree(volumes);
    tree.BuildRoots();
    EXPECT_EQ(Texts(tree.roots()),
              (std::vector<std::string>{(dir / "disk").string(), (dir / "empty-reader").string(),
                                        (dir / "usb").string()}));
    for (auto& r : tree.roots()) {
        // Every root is marked as having children before anything is listed, so it can always be
        // opened.
        EXPECT_TRUE(r->hasChildren);
        EXPECT_TRUE(r->isRoot());
        EXPECT_EQ(FolderTree::NodePath(*r), r->text + "/");
    }
    // Building again replaces the roots.
    tree.BuildRoots();
    // Three roots after the second BuildRoots, not six, shows that the old roots are dropped
    // rather than added to.
    EXPECT_EQ(tree.roots().size(), 3u);
}

// A volume at "/" must not give the path "//": NodePath appends the separator only where the text
// does not already end in one.
TEST(FolderTree, SystemRootPathHasOneSeparator) {
    platform::MemoryVolumes volumes;
    volumes.add("/", VolumeKind::Fixed, true, true);
    FolderTree tree(volumes);
    tree.BuildRoots();
    ASSERT_EQ(tree.roots().size(), 1u);
    EXPECT_EQ(tree.roots()[0]->text, "/");
    EXPECT_EQ(FolderTree::NodePath(*tree.roots()[0]), "/");
}

// The fixture uses one Fixed volume at a temporary folder. It holds a (with a/deep/deeper), b
// (holding only a hidden folder), c (holding only a file), a hidden folder, a loose file and a
// symlink to a. Each test starts with the single root unexpanded.
class FolderTreeOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "a" / "deep" / "deeper");
        fs::create_directories(dir_ / "c");
        fs::create_directories(dir_ / "b" / ".only-hidden");
        fs::create_directories(dir_ / ".hidden" / "inside");
        test::WriteFile(dir_ / "file", "x");
        test::WriteFile(dir_ / "c" / "file", "x");
        fs::create_directory_symlink(dir_ / "a", dir_ / "link-to-a");
        volumes_.add(dir_.path(), VolumeKind::Fixed);
        tree_.BuildRoots();
        ASSERT_EQ(tree_.roots().size(), 1u);
    }
    TreeNode& root() { return *tree_.roots()[0]; }

    TempDir dir_;
    platform::MemoryVolumes volumes_;
    // tree_ is declared after volumes_, so volumes_ is constructed first and is already alive when
    // tree_ receives it.
    FolderTree tree_{volumes_};
};

TEST_F(FolderTreeOnDisk, ExpandListsVisibleFoldersAndMarksThoseWithSubFolders) {
    tree_.ExpandNode(root());
    // Only a, b and c are listed, sorted: the hidden folder, the loose file and the symlink are
    // left out.
    ASSERT_EQ(Texts(root().children), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(root().children[0]->hasChildren);   // a/deep
    // hasChildren counts visible subfolders only, so b's one hidden folder and c's one file both
    // leave it false.
    EXPECT_FALSE(root().children[1]->hasChildren);  // only a hidden folder
    EXPECT_FALSE(root().children[2]->hasChildren);  // a file only
    EXPECT_EQ(root().children[0]->parent, &root());
    EXPECT_EQ(FolderTree::NodePath(*root().children[0]), (dir_ / "a").string() + "/");

    TreeNode& a = *root().children[0];
    tree_.ExpandNode(a);
    ASSERT_EQ(Texts(a.children), (std::vector<std::string>{"deep"}));
    EXPECT_TRUE(a.children[0]->hasChildren);
    EXPECT_EQ(FolderTree::NodePath(*a.children[0]), (dir_ / "a" / "deep").string() + "/");
}

TEST_F(FolderTreeOnDisk, ExpandingTwiceReloads) {
    tree_.ExpandNode(root());
    ASSERT_EQ(root().children.size(), 3u);
    fs::create_directories(dir_ / "new");
    fs::remove_all(dir_ / "c");
    // Expanding again rereads the disk and replaces the children: "new" appears, the removed "c"
    // is gone, and nothing is doubled.
    tree_.ExpandNode(root());
    EXPECT_EQ(Texts(root().children), (std::vector<std::string>{"a", "b", "new"}));
}

TEST_F(FolderTreeOnDisk, NodeWithoutVisibleEntriesHasNoChildren) {
    tree_.ExpandNode(root());
    TreeNode& b = *root().children[1];
    // Forced to true so the test can see ExpandNode clear it once the listing finds no visible
    // folder.
    b.hasChildren = true;
    tree_.ExpandNode(b);
    EXPECT_TRUE(b.children.empty());
    EXPECT_FALSE(b.hasChildren);
}

TEST_F(FolderTreeOnDisk, NotReadyVolumeLoadsNothing) {
    // Marking the volume not ready after BuildRoots makes ExpandNode list nothing, while
    // hasChildren keeps its value.
    volumes_.setReady(dir_.path(), false);
    tree_.ExpandNode(root());
    EXPECT_TRUE(root().children.empty());
    EXPECT_TRUE(root().hasChildren);  // unknown until the medium is back
}

TEST_F(FolderTreeOnDisk, UnreadableFolderHasNoChildren) {
    if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
    // With all permissions removed, a is expected to become a leaf with no children rather than an
    // error.
    fs::permissions(dir_ / "a", fs::perms::none);
    tree_.ExpandNode(root());
    TreeNode& a = *root().children[0];
    EXPECT_FALSE(a.hasChildren);
    tree_.ExpandNode(a);
    EXPECT_TRUE(a.children.empty());
    // Gives the owner full access back, so the folder and its contents can be removed after the
    // test.
    fs::permissions(dir_ / "a", fs::perms::owner_all);
}

TEST_F(FolderTreeOnDisk, SelectPathExpandsTheWay) {
    std::string deep = (dir_ / "a" / "deep").string();
    // With none, one or two trailing separators the same node is found, and its NodePath ends in
    // exactly one "/".
    for (const std::string& path : {deep, deep + "/", deep + "//"}) {
        TreeNode* n = tree_.SelectPath(path);
        ASSERT_NE(n, nullptr) << path;
        EXPECT_EQ(n->text, "deep");
        EXPECT_EQ(FolderTree::NodePath(*n), deep + "/");
        // The node itself was expanded too.
        EXPECT_EQ(Texts(n->children), (std::vector<std::string>{"deeper"}));
    }
    // Selecting the volume's own path returns the root itself and expands it, leaving its three
    // visible children.
    TreeNode* r = tree_.SelectPath(dir_.path().string());
    EXPECT_EQ(r, &root());
    EXPECT_EQ(root().children.size(), 3u);
}

TEST_F(FolderTreeOnDisk, SelectPathFindsNothingForMissingHiddenOrOtherCaseParts) {
    // Each of these gives nullptr: a missing part, a hidden folder, "A" for "a", a path through
    // the symlink, a file, and a path under no root.
    for (const fs::path& p : {dir_ / "a" / "missing", dir_ / ".hidden" / "inside", dir_ / "A" / "deep",
                              dir_ / "link-to-a" / "deep", dir_ / "file", fs::path("/not/on/a/root")}) {
        EXPECT_EQ(tree_.SelectPath(p.string()), nullptr) << p;
    }
}

// With nested volumes outer and outer/inner, a path below inner must hang from the inner root, the
// longer matching root.
TEST(FolderTree, SelectPathTakesTheLongestRoot) {
    TempDir dir;
    fs::create_directories(dir / "outer" / "inner" / "x");
    platform::MemoryVolumes volumes;
    volumes.add(dir / "outer", VolumeKind::Fixed);
    volumes.add(dir / "outer" / "inner", VolumeKind::Removable);
    volumes.add(dir / "outer2", VolumeKind::Fixed);
    FolderTree tree(volumes);
    tree.BuildRoots();
    TreeNode* n = tree.SelectPath((dir / "outer" / "inner" / "x").string());
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->parent, nullptr);
    EXPECT_EQ(n->parent->text, (dir / "outer" / "inner").string());
    EXPECT_TRUE(n->parent->isRoot());
}

TEST(FolderTree, HomeFolderIsARootAfterTheVolumes) {
    TempDir dir;
    fs::create_directories(dir / "disk" / "home" / "ann" / "Music");
    platform::MemoryVolumes volumes;
    volumes.add(dir / "disk", VolumeKind::Fixed);
    volumes.add(dir / "cd", VolumeKind::CDROM);
    FolderTree tree(volumes);
    std::string home = (dir / "disk" / "home" / "ann").string();
    // A folder that is a volume's root already (or given twice) is one root.
    tree.BuildRoots({home + "/", (dir / "disk").string(), home, ""});
    // Of the four entries, home+"/" and home name one folder, the disk entry is already a volume
    // root and "" adds nothing. So one home root follows the Fixed disk, and the CDROM volume
    // gives no root.
    EXPECT_EQ(Texts(tree.roots()), (std::vector<std::string>{(dir / "disk").string(), home}));
    const TreeNode& h = *tree.roots()[1];
    EXPECT_TRUE(h.isRoot());
    EXPECT_TRUE(h.hasChildren);
    EXPECT_EQ(FolderTree::NodePath(h), home + "/");
    // A folder below the home folder is found below its root, the longer one.
    TreeNode* music = tree.SelectPath(home + "/Music");
    ASSERT_NE(music, nullptr);
    // Music also lies under the disk root, yet its parent is the home root, the longer of the two
    // roots that contain it.
    EXPECT_EQ(music->parent, tree.roots()[1].get());
    // Without volumes the home folder is the only root.
    platform::MemoryVolumes none;
    // With no volumes at all, the home folder alone becomes a root.
    FolderTree homeOnly(none);
    homeOnly.BuildRoots({home});
    EXPECT_EQ(Texts(homeOnly.roots()), (std::vector<std::string>{home}));
}

}  // namespace
}  // namespace tidyrex::analyzer
