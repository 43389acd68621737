/*
 * Gives typed access to one open registry key at a time on top of a platform::Registry. OpenKey
 * fixes the key and its root, and every read and write of a value then goes to that pair.
 * CloseKey, also run by the destructor and by the next OpenKey, flushes the store. Booleans and
 * integers are stored as DWORDs, text as strings and dates as 8-byte binary doubles. A read whose
 * stored type differs from the one asked for gives nullopt.
 */
#include "core/settings/settings.h"

#include <bit>
#include <cmath>
#include <vector>

namespace tidyrex {

namespace {

using platform::RegType;
using platform::RegValue;

// Upper-cased path without leading or trailing "\", for comparing two spellings of a key.
std::string Canonical(std::string_view path) {
    // Only one separator is removed at each end. Example: "\\Software\\X\\" becomes "SOFTWARE\\X".
    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    std::string out(path);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// True when key is path itself or lies below it.
bool IsAtOrBelow(std::string_view key, std::string_view path) {
    std::string k = Canonical(key), p = Canonical(path);
    if (p.empty()) return true;
    // The separator check keeps "A\\BC" from counting as below "A\\B". An empty path stands for
    // the whole root, so every key lies below it.
    return k == p || (k.size() > p.size() && k.compare(0, p.size(), p) == 0 && k[p.size()] == '\\');
}

}  // namespace

Settings::Settings(platform::Registry& registry) : registry_(registry) {}

Settings::~Settings() { CloseKey(); }

bool Settings::OpenKey(std::string_view path, bool create) {
    // Closing first means a failed open leaves no key open, and value calls then fail rather than
    // reaching the old key.
    CloseKey();
    bool ok = create ? registry_.createKey(root_, path) : registry_.keyExists(root_, path);
    if (!ok) return false;
    open_ = std::string(path);
    // The root is copied so that reads and writes keep going to the key as it was opened, even if
    // root_ changes later.
    openRoot_ = root_;
    return true;
}

void Settings::CloseKey() {
    if (!open_) return;
    open_.reset();
    // A flush happens only when a key was open, so repeated closes cost nothing.
    registry_.flush();
}

bool Settings::KeyExists(std::string_view path) const { return registry_.keyExists(root_, path); }

bool Settings::ValueExists(std::string_view name) const {
    return open_ && registry_.readValue(openRoot_, *open_, name).has_value();
}

std::optional<bool> Settings::ReadBool(std::string_view name) const {
    auto v = ReadInteger(name);
    if (!v) return std::nullopt;
    return *v != 0;
}

std::optional<std::int32_t> Settings::ReadInteger(std::string_view name) const {
    if (!open_) return std::nullopt;
    auto v = registry_.readValue(openRoot_, *open_, name);
    if (!v || v->type != RegType::Dword) return std::nullopt;
    // The DWORD is read back as signed, so 0xFFFFFFFF gives -1, matching WriteInteger's cast.
    return static_cast<std::int32_t>(v->dword);
}

std::optional<std::string> Settings::ReadString(std::string_view name) const {
    if (!open_) return std::nullopt;
    auto v = registry_.readValue(openRoot_, *open_, name);
    if (!v || v->type != RegType::String) return std::nullopt;
    return std::move(v->text);
}

std::optional<double> Settings::ReadDateTime(std::string_view name) const {
    if (!open_) return std::nullopt;
    auto v = registry_.readValue(openRoot_, *open_, name);
    if (!v || v->type != RegType::Binary || v->bytes.size() != 8) return std::nullopt;
    std::uint64_t bits = 0;
    // Byte 0 is the lowest byte, the little-endian order WriteDateTime stores.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | v->bytes[static_cast<std::size_t>(i)];
    return std::bit_cast<double>(bits);
}

bool Settings::write(std::string_view name, const RegValue& value) {
    if (!open_) return false;
    return registry_.writeValue(openRoot_, *open_, name, value);
}

bool Settings::WriteBool(std::string_view name, bool value) { return write(name, RegValue::Dword(value ? 1 : 0)); }

bool Settings::WriteInteger(std::string_view name, std::int32_t value) {
    return write(name, RegValue::Dword(static_cast<std::uint32_t>(value)));
}

bool Settings::WriteString(std::string_view name, std::string_view value) {
    return write(name, RegValue::String(std::string(value)));
}

bool Settings::WriteDateTime(std::string_view name, double value) {
    // Stored little-endian whatever the machine, so the bytes mean the same everywhere.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::vector<std::uint8_t> bytes(8);
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return write(name, RegValue::Binary(std::move(bytes)));
}

bool Settings::DeleteValue(std::string_view name) {
    if (!open_) return false;
    return registry_.deleteValue(openRoot_, *open_, name);
}

bool Settings::DeleteKey(std::string_view path) {
    // The key is deleted under root_, not openRoot_. The open key is therefore closed only when
    // both roots are the same.
    bool ok = registry_.deleteKey(root_, path);
    // The open key went with it: later writes must not bring it back.
    if (ok && open_ && openRoot_ == root_ && IsAtOrBelow(*open_, path)) CloseKey();
    return ok;
}

}  // namespace tidyrex
