#pragma once
// The tree of volumes and folders beside the folder list, loaded lazily.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace tidyrex::analyzer {

struct TreeNode {
    std::string text;          // a root's folder ("/", "/media/stick", "/home/ann"), or a folder's name
    bool hasChildren = false;  // may be set before the children are loaded
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::string rootPath;      // roots only: the root's folder with a trailing separator

    bool isRoot() const { return parent == nullptr; }
};

class FolderTree {
public:
    // The tree keeps a reference to volumes.
    explicit FolderTree(const platform::Volumes& volumes) : volumes_(volumes) {}

    // Replaces the roots: one per local fixed or removable volume, in the volumes'
    // order, then one per extra folder (the home folder) that is not a volume's root
    // already, each marked as having children without looking.
    void BuildRoots(const std::vector<std::string>& extraFolders = {});
    const std::vector<std::unique_ptr<TreeNode>>& roots() const { return roots_; }

    // Replaces node's children by its visible sub-folders (every call reloads them),
    // each marked as having children when it holds a visible sub-folder. Nothing is
    // loaded when the node's volume is not ready; an unreadable folder has no children.
    void ExpandNode(TreeNode& node);

    // The node's folder path with a trailing separator ("/home/ann/").
    static std::string NodePath(const TreeNode& node);

    // Finds the node of a folder path, expanding the nodes on the way (names compared
    // case-sensitively); nullptr when a part has no node. The path must start with a
    // root's path; the longest matching root is taken.
    TreeNode* SelectPath(std::string_view path);

private:
    const platform::Volumes& volumes_;
    std::vector<std::unique_ptr<TreeNode>> roots_;
};

}  // namespace tidyrex::analyzer
