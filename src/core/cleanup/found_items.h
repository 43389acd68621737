#pragma once
// The found items of the last scan (`MyTemps`): an ordered list of records, each
// identified by its name and folder (compared exactly). Folder and description texts
// are stored once and shared by the items that carry them, and an index keeps the
// identity test at constant cost, so lists of millions of items stay small and fast.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cleanup/removal.h"
#include "core/settings/options.h"
#include "platform/locale.h"

namespace tidyrex::cleanup {

// One found item as callers see it.
struct TMyTempList {
    std::string name;         // a folder item's name ends with "/"
    std::string folder;       // full path of the holding folder, ending with "/"
    std::string description;  // the kind of junk (its group)
    std::uint64_t size = 0;   // a folder item: total size of the files below it
    double created = 0;       // local date value (days since 1899-12-30)
    double modified = -1;     // -1: the item carries no modification date
    bool selected = false;
    ItemStamp stamp;          // what it looked like when found (checked before removal)
};

enum class SortKey { Name, Folder, Description, Size };

class MyTemps {
public:
    MyTemps();
    ~MyTemps();
    MyTemps(const MyTemps&) = delete;
    MyTemps& operator=(const MyTemps&) = delete;

    // Appends an unselected item and returns its position. Does not test identity
    // (the scan does, with FindItem).
    std::size_t AddItem(std::string_view name, std::string_view folder, std::string_view description,
                        std::uint64_t size, double created, double modified, const ItemStamp& stamp = {});
    std::size_t ItemCount() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TMyTempList ItemAt(std::size_t i) const;
    void DeleteItem(std::size_t i);
    void ClearItems();

    // Cheap field access for list views.
    std::string_view Name(std::size_t i) const { return items_[i].name; }
    std::string_view Folder(std::size_t i) const { return *folders_[items_[i].folder]; }
    std::string_view Description(std::size_t i) const { return *descriptions_[items_[i].description]; }
    std::uint64_t Size(std::size_t i) const { return items_[i].size; }
    double Created(std::size_t i) const { return items_[i].created; }
    double Modified(std::size_t i) const { return items_[i].modified; }
    bool Selected(std::size_t i) const { return items_[i].selected; }
    bool IsFolder(std::size_t i) const { return !items_[i].name.empty() && items_[i].name.back() == '/'; }
    const ItemStamp& Stamp(std::size_t i) const { return items_[i].stamp; }
    // The scan target or search folder the item was found under ("" when not known).
    std::string_view Root(std::size_t i) const { return *roots_[items_[i].root]; }
    // The root of the items added from now on (the scan's walkers set it as they start).
    void SetCurrentRoot(std::string_view root) { currentRoot_ = intern(rootIds_, roots_, root); }
    // folder + name (a folder item without its trailing "/"), as the removal takes it.
    std::string FullPath(std::size_t i) const;

    // Position of the item with that identity, or nullopt.
    std::optional<std::size_t> FindItem(std::string_view name, std::string_view folder) const;
    // False when no such item exists.
    bool SetSelected(std::string_view name, std::string_view folder, bool value);
    void SetSelectedAt(std::size_t i, bool value) { items_[i].selected = value; }
    std::size_t SelectedCount() const;

    // The selection when the results open: with `AutoCheckFF` missing it is written as
    // true; when it is true every item is selected. Returns true when items were selected.
    bool AutoSelect(Options& options);
    // Removes the items of which neither a file nor a folder exists any more (a link
    // counts as existing). Returns how many went.
    std::size_t PurgeVanished();
    // Orders the list by the key; texts by the locale without regard to case, size as a
    // number; descending puts greater keys first. Equal keys may change their order.
    void SortItems(SortKey key, bool descending, const platform::Locale& locale);
    // Takes the item out of the list only (nothing on disk changes); false when absent.
    bool RemoveItem(std::string_view name, std::string_view folder);

    // The distinct descriptions in order of first occurrence, with their item counts.
    std::vector<std::pair<std::string, std::uint64_t>> GroupCounts() const;

private:
    struct Item {
        std::string name;
        std::uint32_t folder;
        std::uint32_t description;
        bool selected;
        std::uint64_t size;
        double created;
        double modified;
        ItemStamp stamp;
        std::uint32_t root;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TextTable = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

    std::uint32_t intern(TextTable& table, std::vector<const std::string*>& list, std::string_view text);
    std::size_t hashOf(std::uint32_t folder, std::string_view name) const;
    std::optional<std::uint32_t> folderId(std::string_view folder) const;
    void rebuildIndex() const;
    void indexInsert(std::uint32_t position) const;

    std::vector<Item> items_;
    TextTable folderIds_, descriptionIds_, rootIds_;
    std::vector<const std::string*> folders_, descriptions_, roots_;
    std::uint32_t currentRoot_ = 0;  // roots_[0] is "", set up by the constructor
    std::uint32_t lastFolder_ = UINT32_MAX;  // the scan adds many items of one folder in a row
    // Open addressing over positions; rebuilt lazily after removals and sorting.
    mutable std::vector<std::uint32_t> slots_;
    mutable bool indexValid_ = true;
};

}  // namespace tidyrex::cleanup
