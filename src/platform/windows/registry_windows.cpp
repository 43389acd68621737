// The settings store on the Windows registry itself: every call goes to the system,
// so what regedit or "reg" shows is what the program reads and writes.

#include <optional>
#include <vector>

#include "platform/registry_hive.h"
#include "platform/system.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {
namespace {

using win::Wide;
using win::Utf8;

class WindowsRegistry final : public Registry {
public:
    bool keyExists(RegRoot root, std::string_view key) const override {
        win::Key k = win::OpenKey(root, key, KEY_READ);
        return k.valid();
    }

    // KeyPath is checked first so that key text it cannot convert is refused. The key is opened
    // with read access only, which is enough to show that it exists.
    bool createKey(RegRoot root, std::string_view key) override {
        auto path = win::KeyPath(key);
        if (!path) return false;
        win::Key k = win::CreateKey(root, key, KEY_READ);
        return k.valid();
    }

    bool deleteKey(RegRoot root, std::string_view key) override {
        auto path = win::KeyPath(key);
        if (!path || path->empty()) return false;  // never a whole root
        // RegDeleteTreeW removes the key's subkeys and values but leaves the key itself, and
        // RegDeleteKeyW then removes the now-empty key. Any answer from that second call other
        // than access denied counts as success.
        return RegDeleteTreeW(win::RootKey(root), path->c_str()) == ERROR_SUCCESS &&
               RegDeleteKeyW(win::RootKey(root), path->c_str()) != ERROR_ACCESS_DENIED;
    }

    // Key names are at most 255 characters, so 256 fits one with its zero. length is reset on each
    // pass because the call overwrites it. ERROR_MORE_DATA skips that index instead of ending the
    // list, while any other error ends it.
    std::vector<std::string> subKeys(RegRoot root, std::string_view key) const override {
        std::vector<std::string> names;
        win::Key k = win::OpenKey(root, key, KEY_READ);
        if (!k.valid()) return names;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            LSTATUS s = RegEnumKeyExW(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (s == ERROR_NO_MORE_ITEMS) break;
            if (s == ERROR_SUCCESS) names.push_back(Utf8({name, length}));
            else if (s != ERROR_MORE_DATA) break;
        }
        return names;
    }

    std::vector<std::string> valueNames(RegRoot root, std::string_view key) const override {
        std::vector<std::string> names;
        win::Key k = win::OpenKey(root, key, KEY_READ);
        if (!k.valid()) return names;
        std::wstring name(16384, L'\0');  // the longest value name the registry allows
        for (DWORD i = 0;; ++i) {
            // length goes in as the buffer size and comes back as the name's length, so it is set
            // anew for each index.
            DWORD length = static_cast<DWORD>(name.size());
            LSTATUS s = RegEnumValueW(k.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (s == ERROR_NO_MORE_ITEMS) break;
            // Any error ends the list, and the names found so far are still returned.
            if (s != ERROR_SUCCESS) break;
            names.push_back(Utf8({name.data(), length}));
        }
        return names;
    }

    std::optional<RegValue> readValue(RegRoot root, std::string_view key, std::string_view name) const override {
        win::Key k = win::OpenKey(root, key, KEY_QUERY_VALUE);
        if (!k.valid()) return std::nullopt;
        return win::QueryValue(k.get(), name);
    }

    bool writeValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value) override {
        // CreateKey makes missing keys along the path, so writing a value also creates its key.
        win::Key k = win::CreateKey(root, key, KEY_SET_VALUE);
        if (!k.valid()) return false;
        return win::SetValue(k.get(), name, value);
    }

    bool deleteValue(RegRoot root, std::string_view key, std::string_view name) override {
        // The key is opened, not created, so a missing key gives false.
        win::Key k = win::OpenKey(root, key, KEY_SET_VALUE);
        if (!k.valid()) return false;
        return RegDeleteValueW(k.get(), Wide(name).c_str()) == ERROR_SUCCESS;
    }

    // The registry writes through on every call; nothing is held back here.
    bool flush() override { return true; }
};

}  // namespace

// The environment and the callback are not used; every call goes straight to the system registry.
std::unique_ptr<Registry> MakeSystemRegistry(const Environment&, void (*)(const char*)) {
    return std::make_unique<WindowsRegistry>();
}

}  // namespace tidyrex::platform
