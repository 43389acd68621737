/*
 * Reads installed Windows programs from registry Uninstall keys through platform::Registry. Each
 * sub-key with a DisplayName value, in each place, becomes one entry, in place order. To class a
 * key name as an update or to delete it, the name is mapped back to the first place that holds it.
 */
#include "core/uninstall/registry_source.h"

namespace tidyrex::uninstall {

using platform::RegRoot;
using platform::RegType;

namespace {

std::string lowerAZ(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Order matters: placeOf returns the first place holding a key name, so a name under both
// HKEY_LOCAL_MACHINE views resolves to the first entry here.
std::vector<UninstallPlace> WindowsUninstallPlaces() {
    return {{RegRoot::LocalMachine, std::string(kUninstallKey)},
            {RegRoot::LocalMachine, "\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
            {RegRoot::CurrentUser, std::string(kUninstallKey)}};
}

const UninstallPlace* RegistrySource::placeOf(const std::string& keyName) const {
    for (const auto& place : places_)
        if (registry_.keyExists(place.root, place.key + "\\" + keyName)) return &place;
    return nullptr;
}

bool RegistrySource::IsUpdateEntry(const std::string& keyName) const {
    const UninstallPlace* place = placeOf(keyName);
    if (!place) return false;
    const RegRoot root = place->root;
    std::string key = place->key + "\\" + keyName;
    // ReleaseType is compared ignoring ASCII case; the DisplayName marks below are case-sensitive.
    if (auto rt = registry_.readValue(root, key, "ReleaseType"); rt && rt->type == RegType::String) {
        std::string t = lowerAZ(rt->text);
        if (t == "update" || t == "security update" || t == "hotfix") return true;
    }
    if (auto dn = registry_.readValue(root, key, "DisplayName"); dn && dn->type == RegType::String) {
        for (const char* mark : {"(KB", "- KB", "(SP"})
            if (dn->text.find(mark) != std::string::npos) return true;
    }
    return false;
}

std::vector<SourceEntry> RegistrySource::Entries() const {
    std::vector<SourceEntry> out;
    for (const auto& place : places_) {
        for (const auto& name : registry_.subKeys(place.root, place.key)) {
            const RegRoot root = place.root;
            std::string key = place.key + "\\" + name;
            // Strings come back as stored, DWORDs as decimal text, any other type as empty text,
            // and a missing value as no value.
            auto text = [&](const char* value) -> std::optional<std::string> {
                auto v = registry_.readValue(root, key, value);
                if (!v) return std::nullopt;
                if (v->type == RegType::String) return v->text;
                if (v->type == RegType::Dword) return std::to_string(v->dword);
                return std::string();
            };
            auto displayName = registry_.readValue(root, key, "DisplayName");
            if (!displayName) continue;
            SourceEntry e;
            e.KeyName = name;
            e.DisplayName = displayName->type == RegType::String ? displayName->text : *text("DisplayName");
            // A missing Publisher stays unset, so the inventory shows its Unknown text; a
            // Publisher of another type gives empty text instead.
            e.Publisher = text("Publisher");
            if (auto v = registry_.readValue(root, key, "DisplayVersion")) {
                if (v->type == RegType::String) e.DisplayVersion = v->text;
                else if (v->type == RegType::Dword) e.DisplayVersion = std::to_string(v->dword);
            }
            e.UninstallString = text("UninstallString").value_or("");
            // Registry entries carry only a command string. KeyRemovable also makes KindOf class
            // them as programs.
            e.RunAsCommandLine = !e.UninstallString.empty();
            e.IsUpdate = IsUpdateEntry(name);
            e.KeyRemovable = true;
            out.push_back(std::move(e));
        }
    }
    return out;
}

bool RegistrySource::RemoveUninstallKey(const std::string& keyName) {
    const UninstallPlace* place = placeOf(keyName);
    // flush runs even when the key was not found or not deleted, and success needs both.
    bool ok = place && registry_.deleteKey(place->root, place->key + "\\" + keyName);
    return registry_.flush() && ok;
}

}  // namespace tidyrex::uninstall
