/*
 * Wraps a Registry so that a set of changes can be undone as one. Reads pass straight to the
 * target, while changes record what they replace in an undo list, and a failed change sets
 * failed_. Commit flushes the target or, after any failure or a failed flush, replays the undo
 * list in reverse. A batch destroyed without Commit or Rollback is rolled back.
 */
#include "core/settings/registry_batch.h"

namespace tidyrex {

using platform::RegRoot;
using platform::RegValue;

// Holds a reference, so the target must outlive the batch.
RegistryBatch::RegistryBatch(platform::Registry& target) : target_(target) {}

// An unfinished batch undoes itself, so leaving scope early, including during exception unwinding,
// replays the recorded changes.
RegistryBatch::~RegistryBatch() {
    if (!done_) Rollback();
}

bool RegistryBatch::keyExists(RegRoot root, std::string_view key) const { return target_.keyExists(root, key); }

std::vector<std::string> RegistryBatch::subKeys(RegRoot root, std::string_view key) const {
    return target_.subKeys(root, key);
}

std::vector<std::string> RegistryBatch::valueNames(RegRoot root, std::string_view key) const {
    return target_.valueNames(root, key);
}

std::optional<RegValue> RegistryBatch::readValue(RegRoot root, std::string_view key, std::string_view name) const {
    return target_.readValue(root, key, name);
}

// Walks the key's parts, building the prefix with a backslash before each part and skipping empty
// parts from doubled or trailing backslashes. For A\B\C with A present and B missing, it records
// only the removal of \A\B, since removing that takes C with it. When every level exists, nothing
// is recorded.
void RegistryBatch::noteNewKeys(RegRoot root, std::string_view key) {
    // The first missing level: removing it takes every level created below it too.
    std::string prefix;
    std::size_t pos = 0;
    // pos moves one past each backslash; after the last part it passes the end and the loop stops.
    while (pos <= key.size()) {
        std::size_t next = key.find('\\', pos);
        if (next == std::string_view::npos) next = key.size();
        std::string_view part = key.substr(pos, next - pos);
        if (!part.empty()) {
            prefix += '\\';
            prefix += part;
            if (!target_.keyExists(root, prefix)) {
                undo_.push_back({Undo::Kind::RemoveKey, root, prefix, {}, std::nullopt, {}});
                return;
            }
        }
        pos = next + 1;
    }
}

bool RegistryBatch::createKey(RegRoot root, std::string_view key) {
    // Undo entries added by this call are dropped when creation fails, since nothing new exists to
    // remove.
    std::size_t before = undo_.size();
    noteNewKeys(root, key);
    bool ok = target_.createKey(root, key);
    if (!ok) {
        undo_.resize(before);
        failed_ = true;
    }
    return ok;
}

// Records each key before its subkeys, depth first, so Rollback recreates every parent before its
// children.
void RegistryBatch::snapshot(RegRoot root, const std::string& key, Undo& into) const {
    std::vector<std::pair<std::string, RegValue>> values;
    for (const std::string& name : target_.valueNames(root, key))
        if (auto v = target_.readValue(root, key, name)) values.emplace_back(name, *v);
    into.tree.emplace_back(key, std::move(values));
    for (const std::string& sub : target_.subKeys(root, key)) snapshot(root, key + "\\" + sub, into);
}

bool RegistryBatch::deleteKey(RegRoot root, std::string_view key) {
    // A missing key records nothing, and its result is passed straight through.
    if (!target_.keyExists(root, key)) return target_.deleteKey(root, key);
    Undo u{Undo::Kind::RestoreKey, root, std::string(key), {}, std::nullopt, {}};
    snapshot(root, u.key, u);
    bool ok = target_.deleteKey(root, key);
    if (ok)
        undo_.push_back(std::move(u));
    else
        failed_ = true;
    return ok;
}

bool RegistryBatch::writeValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value) {
    std::size_t before = undo_.size();
    noteNewKeys(root, key);
    // The old value is read before writing so Rollback can put it back; nullopt here makes
    // Rollback delete the value instead.
    std::optional<RegValue> old = target_.readValue(root, key, name);
    bool ok = target_.writeValue(root, key, name, value);
    if (!ok) {
        undo_.resize(before);
        failed_ = true;
        return false;
    }
    // Pushed after any RemoveKey entry, so the reverse replay restores the value first and removes
    // the new key after it.
    undo_.push_back({Undo::Kind::RestoreValue, root, std::string(key), std::string(name), std::move(old), {}});
    return true;
}

// Records the old value so Rollback writes it back; a failed delete records nothing.
bool RegistryBatch::deleteValue(RegRoot root, std::string_view key, std::string_view name) {
    std::optional<RegValue> old = target_.readValue(root, key, name);
    bool ok = target_.deleteValue(root, key, name);
    if (ok) undo_.push_back({Undo::Kind::RestoreValue, root, std::string(key), std::string(name), std::move(old), {}});
    return ok;
}

void RegistryBatch::Rollback() {
    // Replays the newest entry first, so each entry meets the state it was recorded in.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        switch (it->kind) {
            case Undo::Kind::RestoreValue:
                if (it->value)
                    target_.writeValue(it->root, it->key, it->name, *it->value);
                else
                    target_.deleteValue(it->root, it->key, it->name);
                break;
            case Undo::Kind::RemoveKey: target_.deleteKey(it->root, it->key); break;
            case Undo::Kind::RestoreKey:
                for (const auto& [key, values] : it->tree) {
                    target_.createKey(it->root, key);
                    for (const auto& [name, value] : values) target_.writeValue(it->root, key, name, value);
                }
                break;
        }
    }
    // Clearing the list and marking the batch done keep a later Commit or the destructor from
    // replaying it again.
    undo_.clear();
    done_ = true;
}

bool RegistryBatch::Commit() {
    // A finished batch only reports whether any change failed.
    if (done_) return !failed_;
    // Any failed change or a failed flush undoes the whole batch, so a partly applied batch does
    // not stay.
    if (failed_ || !target_.flush()) {
        failed_ = true;
        Rollback();
        return false;
    }
    undo_.clear();
    done_ = true;
    return true;
}

}  // namespace tidyrex
