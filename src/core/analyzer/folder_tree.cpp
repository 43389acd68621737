/*
 * Builds and lazily fills the folder tree. BuildRoots makes one root per fixed or removable volume
 * and one per extra folder. ExpandNode lists a node's visible sub-folders on demand, and
 * SelectPath walks a path down from the longest matching root, expanding each node it passes.
 * Nodes own their children through unique_ptr and point back to their parent, which NodePath
 * climbs to rebuild a folder path.
 */
#include "core/analyzer/folder_tree.h"

#include <algorithm>

#include "core/analyzer/path_text.h"
#include "core/analyzer/row_sort.h"
#include "platform/dir_walk.h"

namespace tidyrex::analyzer {

namespace {

// Visible sub-folders of folder, in name order; false when it cannot be listed or is empty.
bool visibleSubfolders(const std::string& folder, std::vector<std::string>& out, bool& anyEntry) {
    anyEntry = false;
    try {
        auto status = platform::ListFolder(PathOf(folder), [&](const platform::DirEntry& e) {
            // Hidden entries are skipped entirely: they count neither as an entry nor as a
            // sub-folder, so a folder holding only hidden items reads as empty to ExpandNode.
            if (e.hidden) return true;
            anyEntry = true;
            if (e.isFolder) out.push_back(e.name);
            return true;
        }, false);
        if (status != platform::ListStatus::Ok) return false;
    } catch (...) {
        return false;
    }
    // Case-folded CompareNames first, plain byte order breaking ties: "Docs" and "docs" compare
    // equal there, then "Docs" comes first because 'D' sorts before 'd'.
    std::sort(out.begin(), out.end(), [](const std::string& x, const std::string& y) {
        int c = CompareNames(x, y);
        return c != 0 ? c < 0 : x < y;
    });
    return true;
}

bool hasVisibleSubfolder(const std::string& folder) {
    bool found = false;
    try {
        platform::ListFolder(PathOf(folder), [&](const platform::DirEntry& e) {
            if (!e.hidden && e.isFolder) found = true;
            // Returning false once a visible sub-folder is seen stops the listing early; the
            // listing status is ignored, so a failed listing reads as no sub-folder.
            return !found;
        }, false);
    } catch (...) {
        return false;
    }
    return found;
}

}  // namespace

void FolderTree::BuildRoots(const std::vector<std::string>& extraFolders) {
    roots_.clear();
    std::vector<platform::Volume> volumes;
    try {
        volumes = volumes_.list();
    } catch (...) {
        volumes.clear();
    }
    auto addRoot = [this](std::string text) {
        std::string path = WithSeparator(text);
        // Duplicates are judged by the separator-ended path, so an extra folder "/" that is also a
        // volume's root is added once, keeping the first text given.
        for (const auto& r : roots_)
            if (r->rootPath == path) return;
        auto node = std::make_unique<TreeNode>();
        node->text = std::move(text);
        node->rootPath = std::move(path);
        node->hasChildren = true;
        roots_.push_back(std::move(node));
    };
    for (const auto& v : volumes)
        if (v.kind == platform::VolumeKind::Fixed || v.kind == platform::VolumeKind::Removable) addRoot(TextOf(v.root));
    for (const auto& f : extraFolders) {
        std::string text = f;
        // "/home/ann/" shows as "/home/ann"; "/" stays "/".
        while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();
        if (!text.empty()) addRoot(std::move(text));
    }
}

std::string FolderTree::NodePath(const TreeNode& node) {
    std::vector<const TreeNode*> chain;
    for (const TreeNode* n = &node; n; n = n->parent) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The root sets the whole prefix and each deeper node appends its name and a separator:
        // root "/home/ann/" with child "docs" and grandchild "x" gives "/home/ann/docs/x/".
        if ((*it)->isRoot()) path = (*it)->rootPath.empty() ? WithSeparator((*it)->text) : (*it)->rootPath;
        else path += (*it)->text + kSeparator;
    }
    return path;
}

void FolderTree::ExpandNode(TreeNode& node) {
    // Clearing first destroys every node below this one, so earlier pointers into this subtree
    // stop being valid; on a volume that is not ready the node keeps no children but keeps its
    // hasChildren mark.
    node.children.clear();
    std::string path = NodePath(node);
    try {
        auto v = volumes_.volumeOf(PathOf(path));
        if (v && !v->ready) return;
    } catch (...) {
        return;
    }
    std::vector<std::string> names;
    bool anyEntry = false;
    if (!visibleSubfolders(path, names, anyEntry) || !anyEntry) {
        node.hasChildren = false;
        return;
    }
    for (auto& name : names) {
        auto child = std::make_unique<TreeNode>();
        child->text = std::move(name);
        child->parent = &node;
        child->hasChildren = hasVisibleSubfolder(path + child->text + kSeparator);
        node.children.push_back(std::move(child));
    }
    // The mark follows what was loaded (a folder with files only has nothing to expand).
    node.hasChildren = !node.children.empty();
}

TreeNode* FolderTree::SelectPath(std::string_view pathText) {
    std::string path = WithSeparator(std::string(pathText));
    // The root: the one whose folder starts the path, the longest if volumes nest.
    TreeNode* node = nullptr;
    for (auto& r : roots_) {
        const std::string& rp = r->rootPath;
        // With roots "/" and "/media/stick/", the path "/media/stick/a" matches both as a prefix
        // and the longer root wins.
        if (path.compare(0, rp.size(), rp) == 0 && (!node || rp.size() > node->rootPath.size())) node = r.get();
    }
    if (!node) return nullptr;
    std::vector<std::string> parts;
    std::string part;
    // Splits the rest on either separator and drops empty parts, so a doubled separator yields no
    // empty name.
    for (std::size_t i = node->rootPath.size(); i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(path[i]);
        }
    }
    // Every node on the way is expanded, the returned one included, so its children are loaded
    // when the caller gets it; a missing name returns nullptr after the nodes above were already
    // reloaded.
    ExpandNode(*node);
    for (const auto& p : parts) {
        TreeNode* next = nullptr;
        for (auto& c : node->children)
            if (c->text == p) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        ExpandNode(*next);
        node = next;
    }
    return node;
}

}  // namespace tidyrex::analyzer
