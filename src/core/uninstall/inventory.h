#pragma once
// The installed-software inventory: loading with de-duplication and the hidden
// list, the publisher list, sorting, the filtered view, check marks, hide and restore.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/uninstall/uninstall_record.h"
#include "platform/locale.h"

namespace tidyrex::uninstall {

struct UninstallConfig {
    SoftwareSource* source = nullptr;
    std::filesystem::path hiddenFile;          // "<data folder>/Config/hidden.ini"
    const platform::Locale* locale = nullptr;  // sort order; null: byte order without case
    TextLookup text;                           // empty: English defaults

    std::string Text(std::string_view section, std::string_view key, std::string_view fallback) const;
};

// The hidden.ini of a data folder.
std::filesystem::path HiddenFileOf(const std::filesystem::path& dataFolder);

enum class SortKey { Name, Version, Publisher };

class UninstallInventory {
public:
    explicit UninstallInventory(UninstallConfig config) : config_(std::move(config)) {}

    std::vector<TMyUninstallList> MyUninstall;  // in source order until sorted
    std::vector<std::string> HiddenKeys;        // in the order they were hidden
    std::vector<TMyUninstallList> ViewRows;     // copies shown by the list
    bool SortDescending = false;

    // Reads hidden.ini and the source; the first entry of a DisplayName wins. A hidden.ini
    // that is there but cannot be read hides nothing, is reported by hiddenReadError()
    // and is never written over or deleted.
    void LoadInventory();
    // "All Publishers", then each publisher once (case ignored), in publisher sort order.
    std::vector<std::string> BuildPublisherList();
    // Shell sort by the key with the locale's case-insensitive comparison.
    void SortInventory(SortKey key, bool descending);
    // Fills ViewRows from the inventory in its current order.
    void BuildView(int publisherIndex, const std::string& publisherText, bool showHidden, bool showUpdates,
                   const std::string& searchText);
    // Sets a view row's check mark and the matching inventory record's.
    void SetRowChecked(std::size_t viewRow, bool checked);
    // The view rows an action works on: the checked ones, else the selected one.
    std::vector<std::size_t> ActionRows(std::optional<std::size_t> selected) const;
    // Hide or restore the action rows and save hidden.ini (deleted when the list is
    // empty). False, with error set, when the file could not be written, or when it could
    // not be read at the last load: then nothing changes and the file is left as it is.
    bool HideRows(std::optional<std::size_t> selected, std::string* error = nullptr);
    bool RestoreRows(std::optional<std::size_t> selected, std::string* error = nullptr);
    // Reload after Refresh or an uninstall run: the list of publishers is rebuilt,
    // the inventory sorted by name ascending, and the returned publisher index is
    // the given one when the number of publishers did not change, else 0.
    int Refresh(int publisherIndex, std::size_t publisherCount, std::vector<std::string>* publishers = nullptr);

    // The inventory record of a view row (equal DisplayName and DisplayVersion), or null.
    TMyUninstallList* RecordOf(const TMyUninstallList& row);
    const UninstallConfig& config() const { return config_; }
    // Why hidden.ini could not be read at the last load; empty when it could (or was missing).
    const std::string& hiddenReadError() const { return hiddenReadError_; }

private:
    bool saveHidden(std::string* error);
    bool hiddenUnwritable(std::string* error) const;
    UninstallConfig config_;
    std::string hiddenReadError_;
};

}  // namespace tidyrex::uninstall
