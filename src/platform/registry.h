#pragma once
// The settings store seam: a registry of keys and typed values under three roots.
// Key paths use "\" as separator, are matched without regard to case, and a
// leading or trailing "\" names the same key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidyrex::platform {

enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot };

enum class RegType { String, Dword, Binary };

struct RegValue {
    RegType type = RegType::String;
    std::string text;              // String
    std::uint32_t dword = 0;       // Dword
    std::vector<std::uint8_t> bytes;  // Binary

    static RegValue String(std::string s) { return {RegType::String, std::move(s), 0, {}}; }
    static RegValue Dword(std::uint32_t v) { return {RegType::Dword, {}, v, {}}; }
    static RegValue Binary(std::vector<std::uint8_t> b) { return {RegType::Binary, {}, 0, std::move(b)}; }
    bool operator==(const RegValue&) const = default;
};

// A stored settings file that was found damaged. What could be read was kept and the
// damaged lines were skipped.
struct RegistryDamage {
    std::string file;    // the damaged file
    std::string keptAs;  // where its damaged content is kept (the file itself when no copy could be made)
    std::string detail;  // in English: the first damaged line, how many were skipped, what was done
};

class Registry {
public:
    virtual ~Registry() = default;

    // True when the key exists.
    virtual bool keyExists(RegRoot root, std::string_view key) const = 0;
    // Creates the key and its missing parents; false when it cannot be created.
    virtual bool createKey(RegRoot root, std::string_view key) = 0;
    // Removes the key with all its sub-keys; false when it did not exist or could not be removed.
    virtual bool deleteKey(RegRoot root, std::string_view key) = 0;
    // Names of the direct sub-keys (as first written), in a stable order.
    virtual std::vector<std::string> subKeys(RegRoot root, std::string_view key) const = 0;
    // Names of the values of the key (as first written), in a stable order. "" is the default value.
    virtual std::vector<std::string> valueNames(RegRoot root, std::string_view key) const = 0;

    // The value, or nullopt when the key or the value is missing. Value names ignore case.
    virtual std::optional<RegValue> readValue(RegRoot root, std::string_view key, std::string_view name) const = 0;
    // Writes the value, creating the key when needed; false on failure.
    virtual bool writeValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value) = 0;
    // False when the value did not exist.
    virtual bool deleteValue(RegRoot root, std::string_view key, std::string_view name) = 0;

    // Makes every change so far durable (persisting implementations write their files here).
    // Only this object's own changes are written, in the order made, over what the store
    // holds now, so changes saved meanwhile by another process are kept.
    // False when a write failed; the data stays in memory and the next flush retries.
    virtual bool flush() = 0;

    // Damage found in the stored settings since this object was made, oldest first, for
    // telling the user. Empty for a store that cannot be damaged.
    virtual std::vector<RegistryDamage> damage() const { return {}; }
};

}  // namespace tidyrex::platform
