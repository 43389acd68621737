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

bool RegistrySource::IsUpdateEntry(const std::string& keyName) const {
    std::string key = std::string(kUninstallKey) + "\\" + keyName;
    if (!registry_.keyExists(RegRoot::LocalMachine, key)) return false;
    if (auto rt = registry_.readValue(RegRoot::LocalMachine, key, "ReleaseType"); rt && rt->type == RegType::String) {
        std::string t = lowerAZ(rt->text);
        if (t == "update" || t == "security update" || t == "hotfix") return true;
    }
    if (auto dn = registry_.readValue(RegRoot::LocalMachine, key, "DisplayName"); dn && dn->type == RegType::String) {
        for (const char* mark : {"(KB", "- KB", "(SP"})
            if (dn->text.find(mark) != std::string::npos) return true;
    }
    return false;
}

std::vector<SourceEntry> RegistrySource::Entries() const {
    std::vector<SourceEntry> out;
    for (const auto& name : registry_.subKeys(RegRoot::LocalMachine, kUninstallKey)) {
        std::string key = std::string(kUninstallKey) + "\\" + name;
        auto text = [&](const char* value) -> std::optional<std::string> {
            auto v = registry_.readValue(RegRoot::LocalMachine, key, value);
            if (!v) return std::nullopt;
            if (v->type == RegType::String) return v->text;
            if (v->type == RegType::Dword) return std::to_string(v->dword);
            return std::string();
        };
        auto displayName = registry_.readValue(RegRoot::LocalMachine, key, "DisplayName");
        if (!displayName) continue;
        SourceEntry e;
        e.KeyName = name;
        e.DisplayName = displayName->type == RegType::String ? displayName->text : *text("DisplayName");
        e.Publisher = text("Publisher");
        if (auto v = registry_.readValue(RegRoot::LocalMachine, key, "DisplayVersion")) {
            if (v->type == RegType::String) e.DisplayVersion = v->text;
            else if (v->type == RegType::Dword) e.DisplayVersion = std::to_string(v->dword);
        }
        e.UninstallString = text("UninstallString").value_or("");
        e.RunAsCommandLine = !e.UninstallString.empty();
        e.IsUpdate = IsUpdateEntry(name);
        e.KeyRemovable = true;
        out.push_back(std::move(e));
    }
    return out;
}

bool RegistrySource::RemoveUninstallKey(const std::string& keyName) {
    bool ok = registry_.deleteKey(RegRoot::LocalMachine, std::string(kUninstallKey) + "\\" + keyName);
    return registry_.flush() && ok;
}

}  // namespace tidyrex::uninstall
