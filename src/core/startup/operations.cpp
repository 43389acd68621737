/*
 * Carries out changes to startup entries: disabling, enabling, moving, deleting and creating
 * registry Run values and launcher files. A disabled entry is kept as a record under
 * DisabledStoreKey in the current user's registry, named by uniqueRecordName; row.Name then holds
 * that record name, which EnableEntry, BelongsToSystem and deleteEntry read back. Launchers are
 * disabled by moving them into storeFolder, except system ones, which get a Hidden=true user copy,
 * and user launchers hiding a system one, which leave such a copy behind. Each disable writes its
 * record before touching the entry and drops it again when a later step fails.
 */
#include "core/startup/operations.h"

#include <initializer_list>
#include <optional>
#include <system_error>

#include "core/startup/desktop_entry.h"
#include "core/text/encoding.h"
#include "core/startup/inventory.h"
#include "platform/file_io.h"
#include "platform/file_ops.h"

namespace tidyrex::startup {

namespace fs = std::filesystem;
using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

// Puts the values into the %s places of text, in order.
std::string fill(std::string text, std::initializer_list<std::string_view> values) {
    // from moves past each inserted value, so a "%s" inside a value is not filled again: fill("a
    // %s b %s", {"%s", "x"}) gives "a %s b x". Extra values are ignored and extra %s places stay
    // as they are.
    size_t from = 0;
    for (std::string_view value : values) {
        auto pos = text.find("%s", from);
        if (pos == std::string::npos) break;
        text.replace(pos, 2, value);
        from = pos + value.size();
    }
    return text;
}
std::string fill(std::string text, std::string_view value) { return fill(std::move(text), {value}); }

OpResult refused(std::string message) { return {OpOutcome::Refused, std::move(message)}; }
OpResult notApplicable() { return {OpOutcome::NotApplicable, {}}; }

OpResult refusedText(const StartupConfig& c, std::string_view key, std::string_view fallback, std::string_view name,
                     std::string_view detail = {}) {
    // Text from config replaces the fallback when present; a detail, such as an error message,
    // goes on its own line.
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

// Only A to Z are folded; other bytes, UTF-8 included, compare exactly.
std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

bool present(const fs::path& p) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present, so it is never overwritten or
    // reported as free.
    return fs::exists(fs::symlink_status(p, ec));
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string recordKey(std::string_view recordName) { return DisabledStoreKey() + "\\" + std::string(recordName); }

// Record names are registry key names and store file names: no separators, no control characters.
std::string sanitize(std::string_view name) {
    std::string out;
    for (char ch : name) {
        unsigned char u = static_cast<unsigned char>(ch);
        // Slashes, backslashes and control bytes become '_', so "a/b" becomes "a_b". Bytes from
        // 0x80 up pass through, so UTF-8 names survive.
        out += (ch == '\\' || ch == '/' || u < 0x20 || u == 0x7F) ? '_' : ch;
    }
    // "" becomes "_", "." becomes "_." and ".." becomes "_..", so no record is named after the
    // store folder or its parent.
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

// A record name not yet used in the store (key names ignore case; store files must not exist).
std::string uniqueRecordName(const StartupConfig& c, std::string_view name, bool isLauncher) {
    std::string base = sanitize(name);
    // A candidate is taken when a record key matches it, ignoring ASCII case, or when anything of
    // that name, even a dangling link, is in storeFolder.
    auto taken = [&](const std::string& candidate) {
        for (const auto& k : c.registry->subKeys(RegRoot::CurrentUser, DisabledStoreKey()))
            if (lower(k) == lower(candidate)) return true;
        return present(c.storeFolder / candidate);
    };
    if (!taken(base)) return base;
    std::string stem = base, suffix;
    // For a launcher, the number goes before the suffix. With a suffix ".desktop", a taken
    // "app.desktop" tries "app (2).desktop", then "app (3).desktop". A registry name "Run" tries
    // "Run (2)".
    if (isLauncher && base.size() > c.launcherSuffix.size() &&
        lower(base.substr(base.size() - c.launcherSuffix.size())) == lower(c.launcherSuffix)) {
        stem = base.substr(0, base.size() - c.launcherSuffix.size());
        suffix = base.substr(base.size() - c.launcherSuffix.size());
    }
    // There is no upper bound: the loop ends at the first free number.
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + suffix;
        if (!taken(candidate)) return candidate;
    }
}

bool writeRecord(const StartupConfig& c, const std::string& recordName, const DisabledRecord& r) {
    auto& reg = *c.registry;
    std::string key = recordKey(recordName);
    // Values are written in order, and the chain stops at the first failure.
    bool ok = reg.createKey(RegRoot::CurrentUser, key) &&
              reg.writeValue(RegRoot::CurrentUser, key, "Path", RegValue::String(r.Path)) &&
              reg.writeValue(RegRoot::CurrentUser, key, "Key", RegValue::String(r.Key)) &&
              reg.writeValue(RegRoot::CurrentUser, key, "RootKey", RegValue::String(r.RootKey)) &&
              reg.writeValue(RegRoot::CurrentUser, key, "Type", RegValue::String(r.Type));
    // Name is stored only when the record name differs from the original, as after sanitizing or
    // numbering.
    if (ok && r.originalName != recordName)
        ok = reg.writeValue(RegRoot::CurrentUser, key, "Name", RegValue::String(r.originalName));
    if (ok && !r.overrideFile.empty())
        ok = reg.writeValue(RegRoot::CurrentUser, key, "Override", RegValue::String(r.overrideFile));
    // A failed flush counts as a failure too. The partly written key is deleted, so no record
    // remains for an entry that was not changed.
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
    // Only LocalMachine is spelled out; every other root is recorded as HKEY_CURRENT_USER, and
    // EnableEntry maps it back the same way.
    r.RootKey = loc.root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    r.Type = "Reg";
    r.originalName = row.Name;
    // The record comes first: if it cannot be saved, the Run value is still in place and nothing
    // is lost.
    if (!writeRecord(c, recordName, r)) return storeFailed(c, row.Name);
    c.registry->deleteValue(loc.root, loc.keyPath, row.Name);
    c.registry->flush();
    row.Status = EntryStatus::Disabled;
    // From here on, row.Name is the record name, the handle used to find the record again.
    row.Name = recordName;
    return {};
}

OpResult done(std::string message = {}) { return {OpOutcome::Done, std::move(message)}; }

// Writes the record, then the switched-off copy at `copy` made of `bytes` (Hidden=true
// added, every other line kept); the record goes again when the copy cannot be written.
OpResult writeOverride(const StartupConfig& c, const std::string& recordName, DisabledRecord r, const fs::path& copy,
                       std::string_view bytes, std::string_view name) {
    std::string error;
    // The copy's folder is created before the record, so a failure there leaves no record.
    if (!platform::CreateFolders(copy.parent_path(), &error)) return changeFailed(c, name, error);
    // The copy's path goes into the record, so enabling can find and remove it.
    r.overrideFile = copy.string();
    if (!writeRecord(c, recordName, r)) return storeFailed(c, name);
    if (!platform::WriteFileAtomic(copy, WithHiddenOverride(bytes), &error)) {
        // The copy failed, so the record is taken back and the store is as it was.
        dropRecord(c, recordName);
        return changeFailed(c, name, error);
    }
    return {};
}

// The record of a system launcher kept off by a user copy (writeOverride names the copy).
DisabledRecord systemOverrideRecord(const StartupConfig& c, const fs::path& system) {
    DisabledRecord r;
    r.Path = ShortcutTarget(c, system);
    // Key and RootKey both hold the system launcher's folder as displayed, and Type File marks a
    // launcher record.
    r.Key = r.RootKey = FolderDisplay(system.parent_path());
    r.Type = "File";
    // originalName is the system launcher's file name.
    r.originalName = system.filename().string();
    return r;
}

OpResult keptOffMessage(const StartupConfig& c, std::string_view name, const fs::path& system) {
    return done(fill(c.Text("StartupManager", "mess_ShadowKept",
                            "A copy of \"%s\" with Hidden=true stays in %s, so that the system launcher %s "
                            "does not start instead."),
                     {name, FolderDisplay(c.userFolder), system.string()}));
}

// A system launcher is switched off for this user only: a user copy with Hidden=true.
// The system's file is never moved or changed, whoever runs the program.
OpResult disableSystem(const StartupConfig& c, StartupEntry& row, const fs::path& launcher) {
    // The copy carries the launcher's file name, which is what lets it take the system launcher's
    // place for this user.
    fs::path copy = c.userFolder / row.Name;
    // A user file of that name is never overwritten.
    if (present(copy)) return nameExists(c, row.Name);
    auto bytes = ReadLauncherFile(launcher);
    if (!bytes) return changeFailed(c, row.Name, "cannot read " + launcher.string());
    // The system file is only read; the record and the copy are the only things written.
    std::string recordName = uniqueRecordName(c, row.Name, true);
    OpResult res = writeOverride(c, recordName, systemOverrideRecord(c, launcher), copy, *bytes, row.Name);
    if (!res.ok()) return res;
    res = done(fill(c.Text("StartupManager", "mess_SystemSwitchedOff",
                           "\"%s\" belongs to the system: it was switched off for this user by a copy with "
                           "Hidden=true in %s."),
                    {row.Name, FolderDisplay(c.userFolder)}));
    // Status and name change only after both the record and the copy are written.
    row.Status = EntryStatus::Disabled;
    row.Name = recordName;
    return res;
}

OpResult disableLink(const StartupConfig& c, StartupEntry& row) {
    fs::path folder = row.Location;
    fs::path launcher = folder / row.Name;
    // A launcher that is already gone is refused before anything is written.
    if (!present(launcher)) return targetMissing(c, launcher.string());
    if (IsSystemFolder(c, folder)) return disableSystem(c, row, launcher);
    // A user launcher that hides a system one: taking it away would start the system one.
    std::optional<fs::path> shadowed;
    // Only launchers at the top of the user folder are checked for a system launcher they hide.
    if (SameFolder(folder, c.userFolder)) shadowed = ShadowedSystemLauncher(c, row.Name);
    std::optional<std::string> bytes;
    // The bytes are read before the move, because afterwards the launcher is in the store while
    // its switched-off copy has to be written at the old path.
    if (shadowed && !(bytes = ReadLauncherFile(launcher)))
        return changeFailed(c, row.Name, "cannot read " + launcher.string());

    std::string recordName = uniqueRecordName(c, row.Name, true);
    DisabledRecord r;
    r.Path = row.File;
    r.Key = row.Location;
    // For launchers, Key and RootKey both hold the folder; EnableEntry moves the file back into
    // RootKey.
    r.RootKey = row.Location;
    r.Type = "File";
    r.originalName = row.Name;
    // An override at the launcher's own path tells EnableEntry that a switched-off copy will stand
    // where the launcher returns.
    if (shadowed) r.overrideFile = launcher.string();

    std::string error;
    // The store folder is created on demand, before the record that points into it.
    if (!platform::CreateFolders(c.storeFolder, &error)) return changeFailed(c, row.Name, error);
    if (!writeRecord(c, recordName, r)) return storeFailed(c, row.Name);
    fs::path stored = c.storeFolder / recordName;
    // Record before move: a failed move drops the record and leaves the launcher where it was.
    if (!platform::MoveEntry(launcher, stored, &error)) {
        dropRecord(c, recordName);
        // A copy left behind by a half-done move across file systems: the original is still in place.
        if (present(launcher) && present(stored)) {
            std::vector<platform::OpFailure> ignored;
            platform::RemoveTree(stored, ignored);
        }
        return changeFailed(c, row.Name, error);
    }
    // Without the switched-off copy the system launcher would start again, so on failure the
    // launcher is moved back and the record dropped.
    if (shadowed && !platform::WriteFileAtomic(launcher, WithHiddenOverride(*bytes), &error)) {
        std::string ignored;
        platform::MoveEntry(stored, launcher, &ignored);
        dropRecord(c, recordName);
        return changeFailed(c, row.Name, error);
    }
    // The display name is kept for the message, since row.Name becomes the record name next.
    std::string shownName = row.Name;
    row.Status = EntryStatus::Disabled;
    row.Name = recordName;
    if (shadowed) return keptOffMessage(c, shownName, *shadowed);
    return {};
}

// Takes back our switched-off copy when it is still switched off; a copy the user has
// changed since is left alone. False only when removing it failed.
bool removeOwnOverride(const fs::path& copy, std::string* error) {
    // Nothing to remove counts as success.
    if (!present(copy)) return true;
    auto bytes = ReadLauncherFile(copy);
    // An unreadable copy, or one no longer switched off, is left in place and still counts as
    // success, so the caller goes on.
    if (!bytes || !IsSwitchedOff(ParseDesktopEntry(*bytes))) return true;
    std::error_code ec;
    // The file exists here, so a false result comes with ec set, and its message is the reported
    // reason.
    if (fs::remove(copy, ec)) return true;
    if (error) *error = ec.message();
    return false;
}

}  // namespace

OpResult DisableEntry(const StartupConfig& config, StartupEntry& row) {
    // A disabled row is never disabled twice.
    if (row.Status == EntryStatus::Disabled) return notApplicable();
    // A known registry location is checked before the row type; any other row must be a launcher,
    // or nothing is done.
    if (auto loc = LocationOf(config, row.Location)) return disableRegistry(config, row, *loc);
    if (row.Type == EntryType::Link) return disableLink(config, row);
    return notApplicable();
}

OpResult EnableEntry(const StartupConfig& config, StartupEntry& row) {
    if (row.Status == EntryStatus::Active) return notApplicable();
    // A launcher in a sub-folder of the user folder: sessions start only those at its top.
    if (row.switchedOffInPlace && row.Type == EntryType::Link && !SameFolder(row.Location, config.userFolder) &&
        !IsSystemFolder(config, row.Location))
        return refused(fill(config.Text("StartupManager", "mess_InSubFolder",
                                        "\"%s\" lies in a sub-folder, and sessions start only the launchers at the "
                                        "top of %s. Move it there to start it."),
                            {row.Name, FolderDisplay(config.userFolder)}));
    if (row.switchedOffInPlace)
        return refusedText(config, "mess_SwitchedOffElsewhere",
                           "\"%s\" was switched off by another program. Switch it on there, or delete it here.",
                           row.Name);
    // A registry record needs a known location; a launcher record needs only the record itself.
    bool known = LocationOf(config, row.Location).has_value();
    if (!known && row.Type != EntryType::Link) return notApplicable();
    auto rec = ReadDisabledRecord(config, row.Name);
    // row.Name is the record name here, so a missing record is reported under it.
    if (!rec) return targetMissing(config, row.Name);
    auto& reg = *config.registry;

    if (rec->Type == "Reg") {
        // Maps back as disableRegistry wrote it: anything but HKEY_LOCAL_MACHINE goes to
        // CurrentUser.
        RegRoot root = rec->RootKey == "HKEY_LOCAL_MACHINE" ? RegRoot::LocalMachine : RegRoot::CurrentUser;
        if (!reg.keyExists(root, rec->Key)) return targetMissing(config, row.Location);
        // An existing value of the original name is never overwritten.
        if (reg.readValue(root, rec->Key, rec->originalName)) return nameExists(config, rec->originalName);
        // A failed write or flush deletes the value again; the record stays, so the entry remains
        // disabled.
        if (!reg.writeValue(root, rec->Key, rec->originalName, RegValue::String(rec->Path)) || !reg.flush()) {
            reg.deleteValue(root, rec->Key, rec->originalName);
            return storeFailed(config, row.Name);
        }
        // The record goes only after the value is back and flushed.
        dropRecord(config, rec->recordName);
        row.Status = EntryStatus::Active;
        row.Name = rec->originalName;
        return {};
    }

    // An override whose RootKey is not the user folder marks a system launcher kept off by a copy;
    // enabling only removes that copy.
    if (!rec->overrideFile.empty() && !SameFolder(rec->RootKey, config.userFolder)) {
        // A system launcher kept off by our user copy: the copy goes, the system's file was never touched.
        std::string error;
        if (!removeOwnOverride(rec->overrideFile, &error)) return changeFailed(config, row.Name, error);
        dropRecord(config, rec->recordName);
        row.Status = EntryStatus::Active;
        row.Name = rec->originalName;
        return {};
    }

    fs::path folder = rec->RootKey;
    // The original folder must still exist; it is not created again.
    if (folder.empty() || !isFolder(folder)) return targetMissing(config, rec->RootKey);
    fs::path target = folder / rec->originalName;
    fs::path stored = config.storeFolder / rec->recordName;
    // A user launcher that hid a system one: its switched-off copy stands in its place until now.
    bool overCopy =
        !rec->overrideFile.empty() && fs::path(rec->overrideFile).lexically_normal() == target.lexically_normal();
    std::optional<std::string> copyBytes;
    // The copy may be replaced only while it is still switched off; a copy the user has changed
    // counts as an existing entry.
    if (overCopy && present(target)) {
        copyBytes = ReadLauncherFile(target);
        if (!copyBytes || !IsSwitchedOff(ParseDesktopEntry(*copyBytes))) return nameExists(config, rec->originalName);
    } else if (present(target)) {
        return nameExists(config, rec->originalName);
    }
    // This is checked before the copy is removed, so a missing stored file leaves the copy in
    // place.
    if (!present(stored))
        return refusedText(config, "mess_StoredFileMissing",
                           "The saved launcher of \"%s\" is missing from the store folder. Delete the entry to "
                           "remove it from the list.",
                           row.Name);
    std::string error;
    if (copyBytes) {
        std::error_code ec;
        // The copy's bytes are kept in copyBytes, so a failed move can write them back.
        if (!fs::remove(target, ec)) return changeFailed(config, row.Name, ec.message());
    }
    if (!platform::MoveEntry(stored, target, &error)) {
        // Writing the copy back keeps the system launcher off when the move fails.
        if (copyBytes) platform::WriteFileAtomic(target, *copyBytes);
        return changeFailed(config, row.Name, error);
    }
    dropRecord(config, rec->recordName);
    row.Status = EntryStatus::Active;
    row.Name = rec->originalName;
    // Location is set to the displayed form of the folder the launcher came back to.
    row.Location = FolderDisplay(folder);
    return {};
}

OpResult MoveToLocation(const StartupConfig& config, StartupEntry& row, std::string_view targetDisplayName) {
    // Moving to the same place succeeds with nothing done.
    if (row.Location == targetDisplayName) return {};
    auto target = LocationOf(config, targetDisplayName);
    auto source = LocationOf(config, row.Location);
    // Only active registry values move; launchers and disabled rows stay where they are.
    if (!target || !source || row.Status != EntryStatus::Active) return notApplicable();
    auto& reg = *config.registry;
    if (!reg.keyExists(target->root, target->keyPath)) return targetMissing(config, target->displayName);
    auto value = reg.readValue(source->root, source->keyPath, row.Name);
    if (!value) return targetMissing(config, row.Location + "\\" + row.Name);
    // Only text values move, because the write below writes a string from value->text.
    if (value->type != RegType::String) return changeFailed(config, row.Name, "the value is not text");
    // A value of that name at the target is never replaced.
    if (reg.readValue(target->root, target->keyPath, row.Name)) return nameExists(config, row.Name);
    // The value is written at the target and flushed before the source is removed, so a failure
    // leaves it at its source.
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
    // For a disabled row, row.Name and so the question show the record name.
    return {config.Text("StartupManager", "Confirmation", "Confirm please"),
            fill(config.Text("StartupManager", "RemoveConfirmation", "Are you sure you want to remove \"%s\"?"),
                 row.Name)};
}

namespace {

// Deletes a user launcher that hides a system one: its file stays as a switched-off copy
// (kept by a record of the system launcher), so the system one does not start instead.
OpResult deleteKeepingShadow(const StartupConfig& c, const StartupEntry& row, const fs::path& launcher,
                             const fs::path& system) {
    // The launcher's current bytes become the switched-off copy, written back over the launcher
    // itself.
    auto bytes = ReadLauncherFile(launcher);
    if (!bytes) return changeFailed(c, row.Name, "cannot read " + launcher.string());
    // The record is named after the system launcher's file, as if that launcher had been disabled.
    std::string recordName = uniqueRecordName(c, system.filename().string(), true);
    // writeOverride writes at the launcher's own path, so the user launcher is replaced by its
    // switched-off form rather than removed.
    OpResult res = writeOverride(c, recordName, systemOverrideRecord(c, system), launcher, *bytes, row.Name);
    if (!res.ok()) return res;
    return keptOffMessage(c, row.Name, system);
}

}  // namespace

namespace {

// A system launcher kept off by a user copy, or moved into the store by an earlier version.
bool isSystemRecord(const StartupConfig& c, const std::optional<DisabledRecord>& rec) {
    // Registry records are never system records.
    if (!rec || rec->Type == "Reg") return false;
    bool userShadow = !rec->overrideFile.empty() && SameFolder(rec->RootKey, c.userFolder);
    // A copy in the user folder that hid a system launcher belongs to the user. Any other
    // override, or a launcher record whose folder is a system folder, belongs to the system.
    return !userShadow && (!rec->overrideFile.empty() || IsSystemFolder(c, rec->RootKey));
}

}  // namespace

bool BelongsToSystem(const StartupConfig& config, const StartupEntry& row) {
    if (row.Type != EntryType::Link) return false;
    // Active and in-place rows are judged by their folder, disabled ones by their record.
    if (row.Status == EntryStatus::Active || row.switchedOffInPlace) return IsSystemFolder(config, row.Location);
    return isSystemRecord(config, ReadDisabledRecord(config, row.Name));
}

OpResult MoveLauncher(const StartupConfig& config, StartupEntry& row, const fs::path& targetFolder) {
    // Only active launchers move.
    if (row.Type != EntryType::Link || row.Status != EntryStatus::Active) return notApplicable();
    if (SameFolder(row.Location, targetFolder)) return {};
    // Launchers in a system folder are never moved out.
    if (IsSystemFolder(config, row.Location))
        return refusedText(config, "mess_SystemMove",
                           "\"%s\" belongs to the system and cannot be moved. Disable it for this user instead.",
                           row.Name);
    fs::path launcher = fs::path(row.Location) / row.Name;
    if (!present(launcher)) return targetMissing(config, launcher.string());
    std::string error;
    // The user folder is created when missing; any other target must already be a folder.
    if (SameFolder(targetFolder, config.userFolder)) {
        if (!platform::CreateFolders(targetFolder, &error)) return changeFailed(config, row.Name, error);
    } else if (!isFolder(targetFolder)) {
        return targetMissing(config, FolderDisplay(targetFolder));
    }
    fs::path target = targetFolder / row.Name;
    // Anything at the target, even a dangling link, is not replaced.
    if (present(target)) return nameExists(config, row.Name);
    // A user launcher that hides a system one would let the system one start once it is gone.
    if (SameFolder(row.Location, config.userFolder))
        if (auto system = ShadowedSystemLauncher(config, row.Name); system && !SameFolder(system->parent_path(), targetFolder))
            return refusedText(config, "mess_MoveWouldUncover",
                               "\"%s\" keeps the system launcher of the same name from starting, so it stays where "
                               "it is. Disable or delete it instead.",
                               row.Name);
    // A rename puts the new file in place and takes the old one in one step; across file
    // systems the whole copy is written before the original goes.
    if (!platform::MoveEntry(launcher, target, &error)) return changeFailed(config, row.Name, error);
    // A launcher moved into a system folder gets read permission for owner, group and others; a
    // failure there is ignored and the move still counts.
    if (IsSystemFolder(config, targetFolder)) {
        std::error_code ec;
        fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::add | fs::perm_options::nofollow, ec);
    }
    row.Location = FolderDisplay(targetFolder);
    return {};
}

namespace {

OpResult deleteEntry(const StartupConfig& config, const StartupEntry& row) {
    auto& reg = *config.registry;
    auto systemEntry = [&] {
        return refusedText(config, "mess_SystemEntry",
                           "\"%s\" belongs to the system and cannot be deleted here. Disable it instead.", row.Name);
    };
    // A launcher lying in its folder is deleted there; active registry values and disabled rows
    // follow below.
    if (row.Type == EntryType::Link && (row.Status == EntryStatus::Active || row.switchedOffInPlace)) {
        fs::path folder = row.Location;
        fs::path launcher = folder / row.Name;
        // System launchers are refused; they can only be disabled.
        if (IsSystemFolder(config, folder)) return systemEntry();
        if (SameFolder(folder, config.userFolder))
            if (auto system = ShadowedSystemLauncher(config, row.Name))
                return deleteKeepingShadow(config, row, launcher, *system);
        std::error_code ec;
        fs::remove(launcher, ec);  // a link is removed as a link
        if (ec) return changeFailed(config, row.Name, ec.message());
        return {};
    }
    // An active registry value at an unknown location is left alone, and that still counts as
    // done.
    if (row.Status == EntryStatus::Active) {
        if (auto loc = LocationOf(config, row.Location)) {
            reg.deleteValue(loc->root, loc->keyPath, row.Name);
            if (!reg.flush()) return storeFailed(config, row.Name);
        }
        return {};
    }
    // What remains are disabled rows, whose name is the record name.
    auto rec = ReadDisabledRecord(config, row.Name);
    // userShadow is worked out from the record before anything is removed.
    bool userShadow = rec && !rec->overrideFile.empty() && SameFolder(rec->RootKey, config.userFolder);
    // System records are refused before anything is removed.
    if (isSystemRecord(config, rec)) return systemEntry();
    if (row.Type == EntryType::Link) {
        std::error_code ec;
        // A missing stored file is not an error, because fs::remove then returns false without
        // setting ec.
        fs::remove(config.storeFolder / row.Name, ec);
        if (ec) return changeFailed(config, row.Name, ec.message());
    }
    if (userShadow) {
        // The saved launcher is gone; its switched-off copy now keeps the system launcher off.
        if (auto system = ShadowedSystemLauncher(config, rec->originalName)) {
            DisabledRecord r = systemOverrideRecord(config, *system);
            r.overrideFile = rec->overrideFile;
            // The record is rewritten in place as a system record, so a later enable removes the
            // copy instead of moving a file back.
            if (!writeRecord(config, rec->recordName, r)) return storeFailed(config, row.Name);
            return keptOffMessage(config, rec->originalName, *system);
        }
        std::string error;
        // No system launcher is hidden any more, so the copy is taken back if it is still switched
        // off.
        if (!removeOwnOverride(rec->overrideFile, &error)) return changeFailed(config, row.Name, error);
    }
    // Without a record, only the stored file, if any, was removed.
    if (rec) dropRecord(config, row.Name);
    return {};
}

// Launchers are a few hundred bytes; a larger file is not copied into the journal.
constexpr std::uintmax_t kJournaledLauncherBytes = 64 * 1024;

journal::ItemIdentity identityOf(const StartupConfig& config, const StartupEntry& row) {
    journal::ItemIdentity id;
    id.name = row.Name;
    id.detail = row.File;
    fs::path file;
    // The three cases follow deleteEntry's: a launcher in place, an active registry value with no
    // file to stat, and a disabled entry whose file, if any, is in storeFolder under its record
    // name.
    if (row.Type == EntryType::Link && (row.Status == EntryStatus::Active || row.switchedOffInPlace)) {
        file = fs::path(row.Location) / row.Name;
        id.type = "launcher";
    } else if (row.Status == EntryStatus::Active) {
        id.path = row.Location + "\\" + row.Name;
        id.type = "registry value";
        // A registry value carries no device, inode, size or content.
        return id;
    } else {
        file = config.storeFolder / row.Name;
        id.type = row.Type == EntryType::Link ? "disabled launcher" : "disabled entry";
    }
    id.path = file.string();
    // When the file is missing, only name, detail, path and type are recorded.
    if (auto st = platform::StatEntry(file)) {
        id.device = st->device;
        id.inode = st->inode;
        id.size = st->size;
        id.modifiedNs = st->modifiedNs;
        // The delete is for good: the launcher's bytes go into the journal so that an undo can write it again.
        if (st->kind == platform::EntryKind::File) {
            id.mode = st->mode;
            // Content and mode are recorded only for regular files, read with the limit
            // kJournaledLauncherBytes.
            id.content = platform::ReadRegularFile(file, kJournaledLauncherBytes);
        }
    }
    return id;
}

}  // namespace

OpResult DeleteEntry(const StartupConfig& config, const StartupEntry& row) {
    // The identity is taken before the delete, while the file still exists.
    journal::RunJournal run(config.journal, journal::RunKind::Startup, "startup-delete", {identityOf(config, row)});
    OpResult res = deleteEntry(config, row);
    // Failures are journaled with the refusal message as their detail.
    if (res.ok()) run.outcome(1, journal::ItemStatus::Done, "removed");
    else run.outcome(1, journal::ItemStatus::Failed, "not-removed", res.message);
    run.finish(false);
    // What the caller shows is what was journaled.
    if (!res.ok()) res.message = run.record().outcomes.back().reason;
    return res;
}

OpResult CreateRunValue(const StartupConfig& config, const StartupLocation& location, std::string_view name,
                        std::string_view command) {
    auto& reg = *config.registry;
    // Only an empty name is refused here; registry value names are not sanitized.
    if (name.empty())
        return refusedText(config, "mess_InvalidName", "\"%s\" cannot be used as the name of an entry.", name);
    // The Run key must already exist; it is not created.
    if (!reg.keyExists(location.root, location.keyPath)) return targetMissing(config, location.displayName);
    if (reg.readValue(location.root, location.keyPath, name)) return nameExists(config, name);
    // Write and flush must both succeed; otherwise the value is deleted again, which removes only
    // the new value, since the name was checked free just above.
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
    // sanitize must leave the name unchanged, so a name with a slash, a backslash or a control
    // byte is refused rather than rewritten.
    bool badName = fileName.empty() || fileName == "." || fileName == ".." || sanitize(fileName) != fileName;
    if (badName)
        return refusedText(config, "mess_InvalidName", "\"%s\" cannot be used as the name of an entry.", name);
    if (!IsValidUtf8(name))
        return refusedText(config, "mess_InvalidName", "\"%s\" cannot be used as the name of an entry.", name);
    bool controls = false;
    for (char ch : command) {
        auto u = static_cast<unsigned char>(ch);
        // Tabs pass; any other control byte, a newline for example, would break the one-line Exec
        // key.
        controls = controls || (u < 0x20 && ch != '\t') || u == 0x7F;
    }
    if (command.empty() || controls || !IsValidUtf8(command))
        return refusedText(config, "mess_InvalidCommand", "The command of \"%s\" must be one line of text.", name);
    // The Exec line below takes the text ExecFromCommand returns, not the raw command; no result
    // means refusal.
    auto exec = ExecFromCommand(command);
    if (!exec)
        return refusedText(config, "mess_UnclosedQuote",
                           "The command of \"%s\" has a quote that is not closed, or no program.", name);
    // This is the same suffix rule as NewEntryRow's, so the row shown names the file written.
    if (lower(fileName).size() <= config.launcherSuffix.size() ||
        lower(fileName).substr(fileName.size() - config.launcherSuffix.size()) != lower(config.launcherSuffix))
        fileName += config.launcherSuffix;
    std::string error;
    if (SameFolder(folder, config.userFolder)) {
        // A new account has no autostart folder yet; it is the place new entries go.
        if (!platform::CreateFolders(folder, &error)) return changeFailed(config, name, error);
    } else if (!isFolder(folder)) {
        return targetMissing(config, FolderDisplay(folder));
    }
    fs::path target = folder / fileName;
    // An existing file is never overwritten, and the message names it with its suffix.
    if (present(target)) return nameExists(config, fileName);
    std::string title(name);
    // The file holds only Type, Name and Exec. Name is the title as typed, without the suffix,
    // escaped by EscapeDesktopString.
    std::string bytes = "[Desktop Entry]\nType=Application\nName=" + EscapeDesktopString(title) +
                        "\nExec=" + *exec + "\n";
    // The launcher appears only through an atomic write, so a session never reads a half-written
    // file.
    if (!platform::WriteFileAtomic(target, bytes, &error)) return changeFailed(config, name, error);
    return {};
}

}  // namespace tidyrex::startup
