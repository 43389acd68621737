#include "core/startup/operations.h"

#include <system_error>

#include "core/startup/desktop_entry.h"
#include "core/startup/inventory.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace tidyrex::startup {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

std::string fill(std::string text, std::string_view value) {
    auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, value);
    return text;
}

OpResult refused(std::string message) { return {OpOutcome::Refused, std::move(message)}; }
OpResult notApplicable() { return {OpOutcome::NotApplicable, {}}; }

OpResult refusedText(const StartupConfig& c, std::string_view key, std::string_view fallback, std::string_view name,
                     std::string_view detail = {}) {
    std::string m = fill(c.Text("StartupManager", key, fallback), name);
    if (!detail.empty()) m += "\n" + std::string(detail);
    return refused(std::move(m));
}

OpResult targetMissing(const StartupConfig& c, std::string_view where) {
    return refusedText(c, "mess_TargetMissing", "The location \"%s\" does not exist. The entry was left where it was.",
                       where);
}
OpResult nameExists(const StartupConfig& c, std::string_view name) {
    return refusedText(c, "mess_NameExists", "An entry named \"%s\" is already there. Nothing was changed.", name);
}
OpResult changeFailed(const StartupConfig& c, std::string_view name, std::string_view detail) {
    return refusedText(c, "mess_ChangeFailed", "\"%s\" could not be changed. Nothing was lost.", name, detail);
}
OpResult storeFailed(const StartupConfig& c, std::string_view name) {
    return refusedText(c, "mess_StoreFailed", "The settings could not be saved, so \"%s\" was left as it was.", name);
}

std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    auto norm = [](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    return !a.empty() && !b.empty() && norm(a) == norm(b);
}

std::string recordKey(std::string_view recordName) { return DisabledStoreKey() + "\\" + std::string(recordName); }

// Record names are registry key names and store file names: no separators, no control characters.
std::string sanitize(std::string_view name) {
    std::string out;
    for (char ch : name) {
        unsigned char u = static_cast<unsigned char>(ch);
        out += (ch == '\\' || ch == '/' || u < 0x20 || u == 0x7F) ? '_' : ch;
    }
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

// A record name not yet used in the store (key names ignore case; store files must not exist).
std::string uniqueRecordName(const StartupConfig& c, std::string_view name, bool isLauncher) {
    std::string base = sanitize(name);
    auto taken = [&](const std::string& candidate) {
        for (const auto& k : c.registry->subKeys(RegRoot::CurrentUser, DisabledStoreKey()))
            if (lower(k) == lower(candidate)) return true;
        return present(c.storeFolder / candidate);
    };
    if (!taken(base)) return base;
    std::string stem = base, suffix;
    if (isLauncher && base.size() > c.launcherSuffix.size() &&
        lower(base.substr(base.size() - c.launcherSuffix.size())) == lower(c.launcherSuffix)) {
        stem = base.substr(0, base.size() - c.launcherSuffix.size());
        suffix = base.substr(base.size() - c.launcherSuffix.size());
    }
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + suffix;
        if (!taken(candidate)) return candidate;
    }
}

bool writeRecord(const StartupConfig& c, const std::string& recordName, const DisabledRecord& r) {
    auto& reg = *c.registry;
    std::string key = recordKey(recordName);
    bool ok = reg.createKey(RegRoot::CurrentUser, key) &&
              reg.writeValue(RegRoot::CurrentUser, key, "Path", RegValue::String(r.Path)) &&
              reg.writeValue(RegRoot::CurrentUser, key, "Key", RegValue::String(r.Key)) &&
              reg.writeValue(RegRoot::CurrentUser, key, "RootKey", RegValue::String(r.RootKey)) &&
              reg.writeValue(RegRoot::CurrentUser, key, "Type", RegValue::String(r.Type));
    if (ok && r.originalName != recordName)
        ok = reg.writeValue(RegRoot::CurrentUser, key, "Name", RegValue::String(r.originalName));
    if (ok && !r.overrideFile.empty())
        ok = reg.writeValue(RegRoot::CurrentUser, key, "Override", RegValue::String(r.overrideFile));
    if (ok && reg.flush()) return true;
    reg.deleteKey(RegRoot::CurrentUser, key);
    reg.flush();
    return false;
}

void dropRecord(const StartupConfig& c, const std::string& recordName) {
    c.registry->deleteKey(RegRoot::CurrentUser, recordKey(recordName));
    c.registry->flush();
}

OpResult disableRegistry(const StartupConfig& c, StartupEntry& row, const StartupLocation& loc) {
    std::string recordName = uniqueRecordName(c, row.Name, false);
    DisabledRecord r;
    r.Path = row.File;
    r.Key = loc.keyPath;
    r.RootKey = loc.root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    r.Type = "Reg";
    r.originalName = row.Name;
    if (!writeRecord(c, recordName, r)) return storeFailed(c, row.Name);
    c.registry->deleteValue(loc.root, loc.keyPath, row.Name);
    c.registry->flush();
    row.Status = EntryStatus::Disabled;
    row.Name = recordName;
    return {};
}

// Keeps a common launcher off for this user only: a user copy of it with Hidden=true.
OpResult writeOverride(const StartupConfig& c, StartupEntry& row, const fs::path& launcher,
                       const std::string& recordName, DisabledRecord r) {
    fs::path copy = c.userFolder / row.Name;
    if (present(copy)) return nameExists(c, row.Name);
    auto bytes = platform::ReadFileBytes(launcher);
    if (!bytes) return changeFailed(c, row.Name, "cannot read " + launcher.string());
    std::string error;
    if (!platform::CreateFolders(c.userFolder, &error)) return changeFailed(c, row.Name, error);
    r.overrideFile = copy.string();
    if (!writeRecord(c, recordName, r)) return storeFailed(c, row.Name);
    if (!platform::WriteFileAtomic(copy, WithHiddenOverride(*bytes), &error)) {
        dropRecord(c, recordName);
        return changeFailed(c, row.Name, error);
    }
    row.Status = EntryStatus::Disabled;
    row.Name = recordName;
    return {};
}

OpResult disableLink(const StartupConfig& c, StartupEntry& row) {
    fs::path folder = row.Location;
    fs::path launcher = folder / row.Name;
    if (!present(launcher)) return targetMissing(c, launcher.string());
    std::string recordName = uniqueRecordName(c, row.Name, true);
    DisabledRecord r;
    r.Path = row.File;
    r.Key = row.Location;
    r.RootKey = row.Location;
    r.Type = "File";
    r.originalName = row.Name;
    bool common = c.desktopRules && sameFolder(folder, c.commonFolder);

    std::string error;
    if (!platform::CreateFolders(c.storeFolder, &error)) return changeFailed(c, row.Name, error);
    if (!writeRecord(c, recordName, r)) return storeFailed(c, row.Name);
    if (!platform::MoveEntry(launcher, c.storeFolder / recordName, &error)) {
        dropRecord(c, recordName);
        // A copy left behind by a half-done move across file systems: the original is still in place.
        if (present(launcher) && present(c.storeFolder / recordName)) {
            std::vector<platform::OpFailure> ignored;
            platform::RemoveTree(c.storeFolder / recordName, ignored);
        }
        if (common && present(launcher)) return writeOverride(c, row, launcher, recordName, r);
        return changeFailed(c, row.Name, error);
    }
    row.Status = EntryStatus::Disabled;
    row.Name = recordName;
    return {};
}

}  // namespace

OpResult DisableEntry(const StartupConfig& config, StartupEntry& row) {
    if (row.Status == EntryStatus::Disabled) return notApplicable();
    if (auto loc = LocationOf(config, row.Location)) return disableRegistry(config, row, *loc);
    if (row.Type == EntryType::Link) return disableLink(config, row);
    return notApplicable();
}

OpResult EnableEntry(const StartupConfig& config, StartupEntry& row) {
    if (row.Status == EntryStatus::Active) return notApplicable();
    if (row.switchedOffInPlace)
        return refusedText(config, "mess_SwitchedOffElsewhere",
                           "\"%s\" was switched off by another program. Switch it on there, or delete it here.",
                           row.Name);
    bool known = LocationOf(config, row.Location).has_value();
    if (!known && row.Type != EntryType::Link) return notApplicable();
    auto rec = ReadDisabledRecord(config, row.Name);
    if (!rec) return targetMissing(config, row.Name);
    auto& reg = *config.registry;

    if (rec->Type == "Reg") {
        RegRoot root = rec->RootKey == "HKEY_LOCAL_MACHINE" ? RegRoot::LocalMachine : RegRoot::CurrentUser;
        if (!reg.keyExists(root, rec->Key)) return targetMissing(config, row.Location);
        if (reg.readValue(root, rec->Key, rec->originalName)) return nameExists(config, rec->originalName);
        if (!reg.writeValue(root, rec->Key, rec->originalName, RegValue::String(rec->Path)) || !reg.flush()) {
            reg.deleteValue(root, rec->Key, rec->originalName);
            return storeFailed(config, row.Name);
        }
        dropRecord(config, rec->recordName);
        row.Status = EntryStatus::Active;
        row.Name = rec->originalName;
        return {};
    }

    if (!rec->overrideFile.empty()) {
        // Only our own switched-off copy is removed; a copy the user changed since stays.
        fs::path copy = rec->overrideFile;
        if (present(copy)) {
            auto bytes = platform::ReadFileBytes(copy);
            if (bytes && IsSwitchedOff(ParseDesktopEntry(*bytes))) {
                std::error_code ec;
                if (!fs::remove(copy, ec)) return changeFailed(config, row.Name, ec.message());
            }
        }
        dropRecord(config, rec->recordName);
        row.Status = EntryStatus::Active;
        row.Name = rec->originalName;
        return {};
    }

    fs::path folder = rec->RootKey;
    if (folder.empty() || !isFolder(folder)) return targetMissing(config, rec->RootKey);
    fs::path target = folder / rec->originalName;
    if (present(target)) return nameExists(config, rec->originalName);
    fs::path stored = config.storeFolder / rec->recordName;
    if (!present(stored))
        return refusedText(config, "mess_StoredFileMissing",
                           "The saved launcher of \"%s\" is missing from the store folder. Delete the entry to "
                           "remove it from the list.",
                           row.Name);
    std::string error;
    if (!platform::MoveEntry(stored, target, &error)) return changeFailed(config, row.Name, error);
    dropRecord(config, rec->recordName);
    row.Status = EntryStatus::Active;
    row.Name = rec->originalName;
    row.Location = FolderDisplay(folder);
    return {};
}

OpResult MoveToLocation(const StartupConfig& config, StartupEntry& row, std::string_view targetDisplayName) {
    if (row.Location == targetDisplayName) return {};
    auto target = LocationOf(config, targetDisplayName);
    auto source = LocationOf(config, row.Location);
    // Only active registry values move; launchers and disabled rows stay where they are.
    if (!target || !source || row.Status != EntryStatus::Active) return notApplicable();
    auto& reg = *config.registry;
    if (!reg.keyExists(target->root, target->keyPath)) return targetMissing(config, target->displayName);
    auto value = reg.readValue(source->root, source->keyPath, row.Name);
    if (!value) return targetMissing(config, row.Location + "\\" + row.Name);
    if (value->type != RegType::String) return changeFailed(config, row.Name, "the value is not text");
    if (reg.readValue(target->root, target->keyPath, row.Name)) return nameExists(config, row.Name);
    if (!reg.writeValue(target->root, target->keyPath, row.Name, RegValue::String(value->text)) || !reg.flush()) {
        reg.deleteValue(target->root, target->keyPath, row.Name);
        return storeFailed(config, row.Name);
    }
    reg.deleteValue(source->root, source->keyPath, row.Name);
    reg.flush();
    row.Location = target->displayName;
    return {};
}

Question DeleteQuestion(const StartupConfig& config, const StartupEntry& row) {
    return {config.Text("StartupManager", "Confirmation", "Confirm please"),
            fill(config.Text("StartupManager", "RemoveConfirmation", "Are you sure you want to remove \"%s\"?"),
                 row.Name)};
}

OpResult DeleteEntry(const StartupConfig& config, const StartupEntry& row) {
    auto& reg = *config.registry;
    auto systemEntry = [&] {
        return refusedText(config, "mess_SystemEntry",
                           "\"%s\" belongs to the system and cannot be deleted here. Disable it instead.", row.Name);
    };
    if (row.Type == EntryType::Link && (row.Status == EntryStatus::Active || row.switchedOffInPlace)) {
        fs::path launcher = fs::path(row.Location) / row.Name;
        std::error_code ec;
        fs::remove(launcher, ec);  // a link is removed as a link
        if (ec) {
            if (config.desktopRules && sameFolder(row.Location, config.commonFolder)) return systemEntry();
            return changeFailed(config, row.Name, ec.message());
        }
        return {};
    }
    if (row.Status == EntryStatus::Active) {
        if (auto loc = LocationOf(config, row.Location)) {
            reg.deleteValue(loc->root, loc->keyPath, row.Name);
            if (!reg.flush()) return storeFailed(config, row.Name);
        }
        return {};
    }
    auto rec = ReadDisabledRecord(config, row.Name);
    if (rec && !rec->overrideFile.empty()) return systemEntry();
    if (row.Type == EntryType::Link) {
        std::error_code ec;
        fs::remove(config.storeFolder / row.Name, ec);
        if (ec) return changeFailed(config, row.Name, ec.message());
    }
    if (rec) dropRecord(config, row.Name);
    return {};
}

OpResult CreateRunValue(const StartupConfig& config, const StartupLocation& location, std::string_view name,
                        std::string_view command) {
    auto& reg = *config.registry;
    if (name.empty())
        return refusedText(config, "mess_InvalidName", "\"%s\" cannot be used as the name of an entry.", name);
    if (!reg.keyExists(location.root, location.keyPath)) return targetMissing(config, location.displayName);
    if (reg.readValue(location.root, location.keyPath, name)) return nameExists(config, name);
    if (!reg.writeValue(location.root, location.keyPath, name, RegValue::String(std::string(command))) ||
        !reg.flush()) {
        reg.deleteValue(location.root, location.keyPath, name);
        return storeFailed(config, name);
    }
    return {};
}

OpResult CreateLauncher(const StartupConfig& config, const fs::path& folder, std::string_view name,
                        std::string_view command) {
    std::string fileName(name);
    bool badName = fileName.empty() || fileName == "." || fileName == ".." || sanitize(fileName) != fileName;
    if (badName)
        return refusedText(config, "mess_InvalidName", "\"%s\" cannot be used as the name of an entry.", name);
    if (command.empty() || command.find_first_of("\r\n") != std::string_view::npos)
        return refusedText(config, "mess_InvalidCommand", "The command of \"%s\" must be one line of text.", name);
    if (lower(fileName).size() <= config.launcherSuffix.size() ||
        lower(fileName).substr(fileName.size() - config.launcherSuffix.size()) != lower(config.launcherSuffix))
        fileName += config.launcherSuffix;
    std::string error;
    if (sameFolder(folder, config.userFolder)) {
        // A new account has no autostart folder yet; it is the place new entries go.
        if (!platform::CreateFolders(folder, &error)) return changeFailed(config, name, error);
    } else if (!isFolder(folder)) {
        return targetMissing(config, FolderDisplay(folder));
    }
    fs::path target = folder / fileName;
    if (present(target)) return nameExists(config, fileName);
    std::string title(name);
    std::string bytes = "[Desktop Entry]\nType=Application\nName=" + EscapeDesktopString(title) +
                        "\nExec=" + ExecFromCommand(command) + "\n";
    if (!platform::WriteFileAtomic(target, bytes, &error)) return changeFailed(config, name, error);
    return {};
}

}  // namespace tidyrex::startup
