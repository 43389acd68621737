#pragma once
// The settings accessor: one open key at a time over the registry seam, with typed
// reads and writes. Kinds as stored: boolean and integer as DWORD, string as text,
// date as 8 bytes (IEEE double, little-endian, days since 30 December 1899).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace tidyrex {

// The per-user product key; sub-keys hang below it.
inline constexpr std::string_view kProductKey = "\\Software\\Pelmora Software\\Tidyrex";
inline constexpr std::string_view kOptionsKey = "\\Software\\Pelmora Software\\Tidyrex\\Options";

class Settings {
public:
    explicit Settings(platform::Registry& registry);
    ~Settings();  // closes the open key (writing it out)
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Root used by the next OpenKey/KeyExists/DeleteKey (HKEY_CURRENT_USER at first).
    void SetRoot(platform::RegRoot root) { root_ = root; }
    platform::RegRoot Root() const { return root_; }

    // Opens the key (closing the previous one), creating it and its parents when
    // create is true; false when it does not exist or cannot be created. The path is
    // taken from the root whether or not it starts with "\".
    bool OpenKey(std::string_view path, bool create);
    // Closes the open key and writes the store out. Harmless when none is open.
    void CloseKey();
    bool HasOpenKey() const { return open_.has_value(); }

    bool KeyExists(std::string_view path) const;
    bool ValueExists(std::string_view name) const;

    // Typed reads of the open key. A missing value or one of another kind gives
    // nullopt; callers supply their own default.
    std::optional<bool> ReadBool(std::string_view name) const;
    std::optional<std::int32_t> ReadInteger(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<double> ReadDateTime(std::string_view name) const;

    // Typed writes to the open key; false when no key is open or the write failed.
    // WriteString with an empty name writes the key's default value.
    bool WriteBool(std::string_view name, bool value);
    bool WriteInteger(std::string_view name, std::int32_t value);
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteDateTime(std::string_view name, double value);

    bool DeleteValue(std::string_view name);
    // Removes the key with all its sub-keys (relative to the current root); closes the
    // open key when it was removed with them.
    bool DeleteKey(std::string_view path);

    platform::Registry& registry() { return registry_; }

private:
    bool write(std::string_view name, const platform::RegValue& value);

    platform::Registry& registry_;
    platform::RegRoot root_ = platform::RegRoot::CurrentUser;
    platform::RegRoot openRoot_ = platform::RegRoot::CurrentUser;  // root of the open key
    std::optional<std::string> open_;
};

}  // namespace tidyrex
