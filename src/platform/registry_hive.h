#pragma once
// The registry as an in-memory tree of keys per root, shared by the persisted
// store and the test fake, and the readable text form a root is saved in.
//
// Key and value names are matched with ASCII case folding and keep the spelling
// they were first written with. Sub-keys enumerate in case-insensitive name order,
// values in the order they were first written. A key path may start and end with
// "\"; empty names inside a path ("A\\B") and names holding control characters
// are refused.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace tidyrex::platform {

// One root's tree of keys.
class RegistryHive {
public:
    RegistryHive();
    ~RegistryHive();
    RegistryHive(RegistryHive&&) noexcept;
    RegistryHive& operator=(RegistryHive&&) noexcept;
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    bool keyExists(std::string_view key) const;
    // Creates the key and its missing parents; false for an invalid path.
    bool createKey(std::string_view key);
    // Removes the key and everything below it; false when missing or the root itself.
    bool deleteKey(std::string_view key);
    std::vector<std::string> subKeys(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    std::optional<RegValue> readValue(std::string_view key, std::string_view name) const;
    // Creates the key when needed; false for an invalid path.
    bool writeValue(std::string_view key, std::string_view name, const RegValue& value);
    bool deleteValue(std::string_view key, std::string_view name);

    // True when the root holds no key and no value.
    bool empty() const;

    // The readable text form: a header line, then one "[\Key\Path]" line per key
    // followed by its values, then an end line that tells a whole file from a cut one.
    std::string toText() const;

    struct ParseError {
        std::size_t line = 0;  // 1-based; the line after the last one for a missing end
        std::string message;
    };
    // Strict: any malformed line fails the whole parse.
    static std::optional<RegistryHive> parse(std::string_view text, ParseError* error = nullptr);
    // Forgiving: keeps every well-formed value under a well-formed key line and skips
    // the rest. Each problem (a damaged line, a wrong header, text after the end line,
    // a missing end line or a last line cut short) is added to problems in line order;
    // none means the text is whole.
    static RegistryHive salvage(std::string_view text, std::vector<ParseError>* problems);

private:
    struct Node;
    std::unique_ptr<Node> root_;
};

// Splits a key path into its names; nullopt for an invalid path. "" and "\" are the root.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view key);
// ASCII case-insensitive equality of two names.
bool NamesEqual(std::string_view a, std::string_view b);

// One change to a hive, kept so that it can be applied again to a newer copy of the
// tree (another process may have saved the file in between).
struct HiveChange {
    enum class Kind { CreateKey, DeleteKey, WriteValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    std::string key;
    std::string name;  // WriteValue, DeleteValue
    RegValue value;    // WriteValue
    void applyTo(RegistryHive& hive) const;
};

// platform::Registry over one hive per root, without persistence: derived classes
// decide what flush does, learn of every change through changed() and may bring a
// root up to date before each call through refresh(). Calls are serialised, so one
// object may be shared by threads.
class HiveRegistry : public Registry {
public:
    bool keyExists(RegRoot root, std::string_view key) const override;
    bool createKey(RegRoot root, std::string_view key) override;
    bool deleteKey(RegRoot root, std::string_view key) override;
    std::vector<std::string> subKeys(RegRoot root, std::string_view key) const override;
    std::vector<std::string> valueNames(RegRoot root, std::string_view key) const override;
    std::optional<RegValue> readValue(RegRoot root, std::string_view key, std::string_view name) const override;
    bool writeValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value) override;
    bool deleteValue(RegRoot root, std::string_view key, std::string_view name) override;

protected:
    static constexpr int kRootCount = 3;
    static int Index(RegRoot root) { return static_cast<int>(root); }

    // The current tree of a root. It is a cache of what the store holds, so refresh()
    // may replace it from a const call.
    RegistryHive& hive(RegRoot root) const { return hives_[Index(root)]; }
    // Called after every change that took effect, with the change.
    virtual void changed(RegRoot, const HiveChange&) {}
    // Called first in every call on the root, reads included, under mutex().
    virtual void refresh(RegRoot) const {}
    // Consulted before every change; false refuses it (the test fake's failing mode).
    virtual bool writable(RegRoot) const { return true; }
    std::recursive_mutex& mutex() const { return mutex_; }

private:
    // Brings the root up to date and keeps other threads out until the call returns.
    std::unique_lock<std::recursive_mutex> enter(RegRoot root) const;
    void record(RegRoot root, HiveChange change);

    mutable RegistryHive hives_[kRootCount];
    mutable std::recursive_mutex mutex_;
};

}  // namespace tidyrex::platform
