#pragma once
// Small owners and helpers over the Win32 registry calls, shared by the settings
// store, the user folders and the update check's proxy.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace tidyrex::platform::win {

// An open key, closed at the end of its life.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : key_(key) {}
    Key(Key&& o) noexcept : key_(o.key_) { o.key_ = nullptr; }
    Key& operator=(Key&& o) noexcept {
        std::swap(key_, o.key_);
        return *this;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    bool valid() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

HKEY RootKey(RegRoot root);
// The key path as the registry takes it: no leading or trailing "\"; nullopt for an
// invalid path (an empty name inside it, a control character).
std::optional<std::wstring> KeyPath(std::string_view key);
// Opens an existing key (invalid Key when missing or refused).
Key OpenKey(RegRoot root, std::string_view key, REGSAM access);
Key OpenKey(HKEY root, const std::wstring& key, REGSAM access);
// Opens the key, creating it and its missing parents.
Key CreateKey(RegRoot root, std::string_view key, REGSAM access);
// A value of the key: REG_SZ and REG_EXPAND_SZ (unexpanded, as stored) as text, REG_DWORD
// as a number, every other kind as its bytes. nullopt when missing.
std::optional<RegValue> QueryValue(HKEY key, std::string_view name);
// Writes REG_SZ, REG_DWORD or REG_BINARY.
bool SetValue(HKEY key, std::string_view name, const RegValue& value);
// A text value of a key, or nullopt.
std::optional<std::string> ReadText(HKEY root, const std::wstring& key, const std::wstring& name);

}  // namespace tidyrex::platform::win
