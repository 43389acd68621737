/*
 * Stores found items compactly: folder, description and root texts are interned once and items
 * refer to them by id. An open-addressing table over folder id and name answers lookups. Adding
 * keeps that table current while it is valid, whereas deleting, purging and sorting move positions
 * and only mark it stale for the next FindItem to rebuild. Selection, automatic selection, purging
 * of paths that no longer exist, locale-aware sorting and per-description counts all work on the
 * same item vector.
 */
#include "core/cleanup/found_items.h"

#include <algorithm>
#include <numeric>

#include "platform/file_ops.h"

namespace tidyrex::cleanup {

namespace {
// Marks a free slot, so item positions must stay below UINT32_MAX.
constexpr std::uint32_t kEmpty = UINT32_MAX;
}

MyTemps::MyTemps() { currentRoot_ = intern(rootIds_, roots_, ""); }
MyTemps::~MyTemps() = default;

// Ids are dense and given in first-seen order: the n-th new text gets id n and list[n] points at
// its key, so a lookup by id is a vector index.
std::uint32_t MyTemps::intern(TextTable& table, std::vector<const std::string*>& list, std::string_view text) {
    auto it = table.find(text);
    if (it != table.end()) return it->second;
    auto [pos, inserted] = table.emplace(std::string(text), static_cast<std::uint32_t>(list.size()));
    list.push_back(&pos->first);  // map nodes never move, so the pointer stays valid
    return pos->second;
}

std::size_t MyTemps::hashOf(std::uint32_t folder, std::string_view name) const {
    std::size_t h = std::hash<std::string_view>{}(name);
    return h ^ (static_cast<std::size_t>(folder) * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

std::optional<std::uint32_t> MyTemps::folderId(std::string_view folder) const {
    auto it = folderIds_.find(folder);
    if (it == folderIds_.end()) return std::nullopt;
    return it->second;
}

void MyTemps::indexInsert(std::uint32_t position) const {
    const std::size_t mask = slots_.size() - 1;
    // Linear probing on a power-of-two table; AddItem and rebuildIndex keep at least 2n+2 slots,
    // so a free slot always exists.
    std::size_t i = hashOf(items_[position].folder, items_[position].name) & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = position;
}

void MyTemps::rebuildIndex() const {
    std::size_t want = 16;
    while (want < items_.size() * 2 + 2) want <<= 1;
    slots_.assign(want, kEmpty);
    for (std::uint32_t p = 0; p < items_.size(); ++p) indexInsert(p);
    indexValid_ = true;
}

std::size_t MyTemps::AddItem(std::string_view name, std::string_view folder, std::string_view description,
                             std::uint64_t size, double created, double modified, const ItemStamp& stamp) {
    std::uint32_t f;
    // Consecutive items from one folder skip the intern lookup through lastFolder_.
    if (lastFolder_ != UINT32_MAX && *folders_[lastFolder_] == folder) f = lastFolder_;
    else f = lastFolder_ = intern(folderIds_, folders_, folder);
    std::uint32_t d = intern(descriptionIds_, descriptions_, description);
    items_.push_back(Item{std::string(name), f, d, false, size, created, modified, stamp, currentRoot_});
    const auto pos = static_cast<std::uint32_t>(items_.size() - 1);
    if (indexValid_) {
        // Grows by a full rebuild once fewer than 2n+2 slots remain; a stale index stays stale
        // until FindItem rebuilds it.
        if (slots_.size() < items_.size() * 2 + 2) rebuildIndex();
        else indexInsert(pos);
    }
    return pos;
}

TMyTempList MyTemps::ItemAt(std::size_t i) const {
    const Item& it = items_[i];
    return {it.name, *folders_[it.folder], *descriptions_[it.description], it.size, it.created, it.modified,
            it.selected, it.stamp};
}

std::string MyTemps::FullPath(std::size_t i) const {
    std::string p = *folders_[items_[i].folder] + items_[i].name;
    // A trailing '/' is dropped unless the path is just "/": folder "/tmp/" and name "cache/" give
    // "/tmp/cache".
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

void MyTemps::DeleteItem(std::size_t i) {
    // Erasing shifts every later position down by one, which is why the index goes stale.
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    indexValid_ = false;
}

void MyTemps::ClearItems() {
    items_.clear();
    items_.shrink_to_fit();
    folderIds_.clear();
    descriptionIds_.clear();
    folders_.clear();
    descriptions_.clear();
    rootIds_.clear();
    roots_.clear();
    currentRoot_ = intern(rootIds_, roots_, "");
    lastFolder_ = UINT32_MAX;
    slots_.clear();
    // An empty slot table counts as valid: FindItem returns early on an empty list, and the first
    // AddItem's size check rebuilds it.
    indexValid_ = true;
}

std::optional<std::size_t> MyTemps::FindItem(std::string_view name, std::string_view folder) const {
    auto f = folderId(folder);
    if (!f || items_.empty()) return std::nullopt;
    if (!indexValid_) rebuildIndex();
    const std::size_t mask = slots_.size() - 1;
    // Probing stops at the first empty slot; an unknown folder returns before the index is touched
    // or rebuilt.
    for (std::size_t i = hashOf(*f, name) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
        const Item& it = items_[slots_[i]];
        if (it.folder == *f && it.name == name) return slots_[i];
    }
    return std::nullopt;
}

bool MyTemps::SetSelected(std::string_view name, std::string_view folder, bool value) {
    auto p = FindItem(name, folder);
    if (!p) return false;
    items_[*p].selected = value;
    return true;
}

std::size_t MyTemps::SelectedCount() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

bool MyTemps::AutoSelect(Options& options) {
    bool selectAll;
    // With no AutoCheckFF saved, true is stored and everything is selected; when selection is off,
    // existing marks are left as they are and false is returned.
    if (!options.exists("AutoCheckFF")) {
        options.setBool("AutoCheckFF", true);
        selectAll = true;
    } else {
        selectAll = options.AutoCheckFF();
    }
    if (!selectAll) return false;
    for (auto& it : items_) it.selected = true;
    return !items_.empty();
}

std::size_t MyTemps::PurgeVanished() {
    std::size_t before = items_.size();
    std::string path;
    auto gone = [&](const Item& it) {
        path = *folders_[it.folder];
        path += it.name;
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        // Only what is known to be gone leaves the list: an item that cannot be looked
        // at (or whose path is too long for one look) may still be there.
        return !platform::EntryExists(path);
    };
    // One path buffer is reused across items, and remove_if keeps the survivors in their order.
    items_.erase(std::remove_if(items_.begin(), items_.end(), gone), items_.end());
    if (items_.size() != before) indexValid_ = false;
    return before - items_.size();
}

void MyTemps::SortItems(SortKey key, bool descending, const platform::Locale& locale) {
    auto order = [descending](auto less) {
        // Descending swaps the arguments rather than negating, so the stable sort keeps equal
        // items in their earlier order either way.
        return [less, descending](const Item& a, const Item& b) { return descending ? less(b, a) : less(a, b); };
    };
    // Shared texts are ranked once, then the items sort by rank: far fewer locale comparisons.
    auto ranks = [&](const std::vector<const std::string*>& texts) {
        std::vector<std::uint32_t> ids(texts.size());
        std::iota(ids.begin(), ids.end(), 0u);
        std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
            return locale.compareNoCase(*texts[a], *texts[b]) < 0;
        });
        std::vector<std::uint32_t> rank(texts.size());
        // rank[id] is the text's place in locale order: folders "b/" and "A/" get ranks 1 and 0,
        // and texts no item uses are ranked too.
        for (std::uint32_t r = 0; r < ids.size(); ++r) rank[ids[r]] = r;
        return rank;
    };
    switch (key) {
        case SortKey::Size:
            std::stable_sort(items_.begin(), items_.end(),
                             order([](const Item& a, const Item& b) { return a.size < b.size; }));
            break;
        case SortKey::Folder: {
            auto rank = ranks(folders_);
            std::stable_sort(items_.begin(), items_.end(),
                             order([&](const Item& a, const Item& b) { return rank[a.folder] < rank[b.folder]; }));
            break;
        }
        case SortKey::Description: {
            auto rank = ranks(descriptions_);
            std::stable_sort(items_.begin(), items_.end(), order([&](const Item& a, const Item& b) {
                                 return rank[a.description] < rank[b.description];
                             }));
            break;
        }
        case SortKey::Name:
            std::stable_sort(items_.begin(), items_.end(), order([&](const Item& a, const Item& b) {
                                 return locale.compareNoCase(a.name, b.name) < 0;
                             }));
            break;
    }
    // Positions change for every key, so the index is rebuilt on the next lookup.
    indexValid_ = false;
}

bool MyTemps::RemoveItem(std::string_view name, std::string_view folder) {
    auto p = FindItem(name, folder);
    if (!p) return false;
    DeleteItem(*p);
    return true;
}

std::vector<std::pair<std::string, std::uint64_t>> MyTemps::GroupCounts() const {
    std::vector<std::uint64_t> counts(descriptions_.size(), 0);
    std::vector<std::uint32_t> firstSeen;
    for (const auto& it : items_)
        if (counts[it.description]++ == 0) firstSeen.push_back(it.description);
    std::vector<std::pair<std::string, std::uint64_t>> out;
    out.reserve(firstSeen.size());
    for (auto d : firstSeen) out.emplace_back(*descriptions_[d], counts[d]);
    return out;
}

}  // namespace tidyrex::cleanup
