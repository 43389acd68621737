/*
 * Maps the engine's registry roots, key paths and typed values onto the wide Win32 registry calls.
 * Every key path goes through KeyPath before an open or create, so OpenKey and CreateKey return an
 * invalid Key for a bad path without calling the registry. QueryValue and SetValue convert between
 * RegValue and the stored bytes. ReadText combines an open with a query and keeps only text
 * values.
 */
#include "platform/windows/win_registry.h"

#include <vector>

#include "platform/registry_hive.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform::win {

HKEY RootKey(RegRoot root) {
    switch (root) {
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    // Reached only for a value outside the three named roots, which falls back to
    // HKEY_CURRENT_USER.
    return HKEY_CURRENT_USER;
}

std::optional<std::wstring> KeyPath(std::string_view key) {
    auto names = SplitKeyPath(key);
    if (!names) return std::nullopt;
    std::string joined;
    // Joins the names SplitKeyPath returned with single "\" separators; the names Software and App
    // give "Software\App".
    for (auto n : *names) {
        if (!joined.empty()) joined += '\\';
        joined += n;
    }
    return Wide(joined);
}

Key OpenKey(HKEY root, const std::wstring& key, REGSAM access) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, access, &k) != ERROR_SUCCESS) return Key();
    return Key(k);
}

Key OpenKey(RegRoot root, std::string_view key, REGSAM access) {
    auto path = KeyPath(key);
    if (!path) return Key();
    return OpenKey(RootKey(root), *path, access);
}

Key CreateKey(RegRoot root, std::string_view key, REGSAM access) {
    auto path = KeyPath(key);
    if (!path) return Key();
    HKEY k = nullptr;
    if (RegCreateKeyExW(RootKey(root), path->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return Key();
    return Key(k);
}

std::optional<RegValue> QueryValue(HKEY key, std::string_view name) {
    const std::wstring wname = Wide(name);
    DWORD type = 0, size = 0;
    // This first call passes no buffer and only learns the type and size. A missing value ends
    // here with nullopt.
    if (RegQueryValueExW(key, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(size + sizeof(wchar_t));
    // The value may grow between the two calls: ask again with the new size.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // got goes in as the buffer size and comes back as the bytes written, or the bytes needed
        // when ERROR_MORE_DATA is returned.
        DWORD got = size;
        LSTATUS s = RegQueryValueExW(key, wname.c_str(), nullptr, &type, data.data(), &got);
        if (s == ERROR_MORE_DATA) {
            size = got;
            data.resize(size + sizeof(wchar_t));
            continue;
        }
        if (s != ERROR_SUCCESS) return std::nullopt;
        // Trims the spare room so that data holds exactly the stored bytes.
        data.resize(got);
        break;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The byte count halved gives the number of characters; an odd last byte is dropped.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        // Stored with or without its terminating zero; the text ends at the first one.
        if (auto zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
        return RegValue::String(Utf8(text));
    }
    // A REG_DWORD of any length other than 4 falls through to Binary. The four bytes are read
    // little-endian, so 01 00 00 00 is 1.
    if (type == REG_DWORD && data.size() == 4) {
        std::uint32_t v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        return RegValue::Dword(v);
    }
    return RegValue::Binary(std::vector<std::uint8_t>(data.begin(), data.end()));
}

bool SetValue(HKEY key, std::string_view name, const RegValue& value) {
    const std::wstring wname = Wide(name);
    // Stays ERROR_INVALID_PARAMETER for a type no case handles, so SetValue returns false.
    LSTATUS s = ERROR_INVALID_PARAMETER;
    switch (value.type) {
    case RegType::String: {
        std::wstring text = Wide(value.text);
        // The length includes the terminating zero, so "ab" is written as 6 bytes.
        s = RegSetValueExW(key, wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        break;
    }
    case RegType::Dword: {
        DWORD v = value.dword;
        s = RegSetValueExW(key, wname.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
        break;
    }
    case RegType::Binary:
        s = RegSetValueExW(key, wname.c_str(), 0, REG_BINARY, value.bytes.data(),
                           static_cast<DWORD>(value.bytes.size()));
        break;
    }
    return s == ERROR_SUCCESS;
}

std::optional<std::string> ReadText(HKEY root, const std::wstring& key, const std::wstring& name) {
    Key k = OpenKey(root, key, KEY_QUERY_VALUE);
    if (!k.valid()) return std::nullopt;
    // QueryValue takes a UTF-8 name, so the wide name goes through Utf8 here and through Wide
    // again inside it.
    auto v = QueryValue(k.get(), Utf8(name));
    // A DWORD or binary value under this name counts as absent.
    if (!v || v->type != RegType::String) return std::nullopt;
    return v->text;
}

}  // namespace tidyrex::platform::win
