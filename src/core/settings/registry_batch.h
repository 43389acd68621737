#pragma once
// A group of settings changes that reaches the store in one write: the changes go to
// the store's memory at once (so reads see them), but its flushes are held back until
// Commit, which writes everything together. A batch that fails to write, or that is
// dropped without Commit, takes its changes back out of the store's memory, so the
// store holds what it held before and the file on disk was never touched.

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tidyrex {

class RegistryBatch final : public platform::Registry {
public:
    explicit RegistryBatch(platform::Registry& target);
    ~RegistryBatch() override;  // rolls back what was not committed
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    bool keyExists(platform::RegRoot root, std::string_view key) const override;
    bool createKey(platform::RegRoot root, std::string_view key) override;
    bool deleteKey(platform::RegRoot root, std::string_view key) override;
    std::vector<std::string> subKeys(platform::RegRoot root, std::string_view key) const override;
    std::vector<std::string> valueNames(platform::RegRoot root, std::string_view key) const override;
    std::optional<platform::RegValue> readValue(platform::RegRoot root, std::string_view key,
                                                std::string_view name) const override;
    bool writeValue(platform::RegRoot root, std::string_view key, std::string_view name,
                    const platform::RegValue& value) override;
    bool deleteValue(platform::RegRoot root, std::string_view key, std::string_view name) override;
    // Held back: the batch is written by Commit only.
    bool flush() override { return true; }

    // Writes every change of the batch with one flush of the store. False when a change
    // was refused earlier or the write failed; the changes are then taken back.
    bool Commit();
    // Takes every change back out of the store's memory (newest first).
    void Rollback();
    // Whether a change was refused by the store since the batch began.
    bool failed() const { return failed_; }
    bool empty() const { return undo_.empty(); }

private:
    struct Undo {
        enum class Kind { RestoreValue, RemoveKey, RestoreKey } kind;
        platform::RegRoot root;
        std::string key;
        std::string name;
        std::optional<platform::RegValue> value;  // RestoreValue: none = delete the value
        // RestoreKey: every key below (and including) the removed one, with its values.
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, platform::RegValue>>>> tree;
    };
    // Records the removal of the keys of path that do not exist yet.
    void noteNewKeys(platform::RegRoot root, std::string_view key);
    void snapshot(platform::RegRoot root, const std::string& key, Undo& into) const;

    platform::Registry& target_;
    std::vector<Undo> undo_;
    bool failed_ = false;
    bool done_ = false;
};

}  // namespace tidyrex
