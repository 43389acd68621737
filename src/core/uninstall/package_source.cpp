/*
 * Lists installed Linux software as SourceEntry values from three places. dpkg packages come
 * through DpkgEntries over the status and apt extended-states texts, flatpak applications from the
 * deployed folders of each installation, and snaps from the .snap files of the snaps folder plus
 * each mounted snap.yaml. Files are read as bytes and decoded, and an unreadable file reads as
 * empty text, so missing metadata falls back to ids and names. An uninstall command is filled in
 * only when the id or name passes a character check; an entry with an odd name is still listed,
 * but without one.
 */
#include "core/uninstall/package_source.h"

#include <algorithm>
#include <system_error>

#include "core/text/encoding.h"
#include "core/uninstall/dpkg_status.h"
#include "platform/file_io.h"

namespace tidyrex::uninstall {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) { return DecodeAnsi(platform::ReadFileBytes(p).value_or("")); }

// The text of the first <tag ...>text</tag> element, or empty.
std::string elementText(const std::string& xml, const std::string& tag) {
    auto start = xml.find("<" + tag);
    while (start != std::string::npos) {
        char after = start + tag.size() + 1 < xml.size() ? xml[start + tag.size() + 1] : '\0';
        if (after == '>' || after == ' ') break;
        start = xml.find("<" + tag, start + 1);
    }
    if (start == std::string::npos) return {};
    auto gt = xml.find('>', start);
    auto end = xml.find("</" + tag + ">", gt);
    if (gt == std::string::npos || end == std::string::npos) return {};
    return xml.substr(gt + 1, end - gt - 1);
}

// The version="..." of the first <release> element (releases are listed newest first).
std::string releaseVersion(const std::string& xml) {
    auto rel = xml.find("<release ");
    if (rel == std::string::npos) return {};
    auto tagEnd = xml.find('>', rel);
    auto v = xml.find("version=\"", rel);
    // The attribute must lie inside the first release tag, before its '>'. The 9 skips the
    // characters of version=" to reach the value.
    if (v == std::string::npos || v > tagEnd) return {};
    v += 9;
    auto q = xml.find('"', v);
    return q == std::string::npos ? std::string() : xml.substr(v, q - v);
}

std::string desktopName(const std::string& text) {
    bool inMain = false;
    // Only Name= lines of the [Desktop Entry] group count. Localized keys such as Name[fr]= do not
    // start with "Name=" and are passed over.
    for (const auto& line : SplitLines(text)) {
        if (!line.empty() && line.front() == '[') {
            inMain = line.rfind("[Desktop Entry]", 0) == 0;
            continue;
        }
        if (inMain && line.rfind("Name=", 0) == 0) return line.substr(5);
    }
    return {};
}

bool validAppId(const std::string& id) {
    if (id.empty() || id.front() == '-' || id.front() == '.') return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// A top-level "key: value" of snap.yaml, quotes removed; empty when missing.
std::string yamlField(const std::string& yaml, std::string_view key) {
    for (const auto& raw : SplitLines(yaml)) {
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a key at the very start of a line, followed straight by ':', matches, so indented
        // nested keys are ignored and the first match wins; title: "My App" gives My App.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ':') continue;
        std::string_view v = line.substr(key.size() + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
        if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return {};
}

}  // namespace

bool IsValidSnapName(std::string_view name) {
    std::string_view key;
    // The part after the first '_' is the instance key: "my-app_test1" splits into "my-app" and
    // "test1".
    if (auto u = name.find('_'); u != std::string_view::npos) {
        key = name.substr(u + 1);
        name = name.substr(0, u);
        if (key.empty() || key.size() > 10) return false;
        for (char c : key)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    if (name.empty() || name.size() > 40 || name.front() == '-' || name.back() == '-') return false;
    bool letter = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') letter = true;
        else if (c == '-') {
            // name[i + 1] exists because the last character was already checked not to be '-';
            // this test refuses "my--app".
            if (name[i + 1] == '-') return false;
        } else if (c < '0' || c > '9') return false;
    }
    // A name of digits only, such as "123", is refused.
    return letter;
}

std::vector<std::string> InstalledSnapNames(const fs::path& snapsFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder or a listing error ends the loop, keeping the names found so far.
    for (fs::directory_iterator it(snapsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        std::error_code sec;
        if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".snap") != 0 || !it->is_regular_file(sec)) continue;
        file.resize(file.size() - 5);
        // "firefox_4173.snap" gives "firefox", and the parallel install "firefox_beta_12.snap"
        // gives "firefox_beta".
        auto u = file.rfind('_');  // the revision follows the last "_"
        if (u == std::string::npos || u == 0) continue;
        names.push_back(file.substr(0, u));
    }
    std::sort(names.begin(), names.end());
    // Several revisions of one snap give one name.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<SourceEntry> SnapEntries(const platform::SnapInstallation& inst, const std::vector<std::string>& elevation) {
    std::vector<SourceEntry> out;
    for (const auto& name : InstalledSnapNames(inst.snapsFolder)) {
        std::string yaml = readText(inst.mountFolder / name / "current/meta/snap.yaml");
        SourceEntry e;
        e.KeyName = "snap:" + name;
        std::string title = yamlField(yaml, "title");
        e.DisplayName = title.empty() ? name : title;
        e.DisplayVersion = yamlField(yaml, "version");
        std::string type = yamlField(yaml, "type");
        e.IsUpdate = type == "base" || type == "os" || type == "core" || type == "snapd" || type == "kernel" ||
                     type == "gadget";
        // An invalid name keeps the entry but leaves it without an uninstall command.
        if (IsValidSnapName(name)) {
            e.UninstallArgv = elevation;
            for (const char* a : {"snap", "remove"}) e.UninstallArgv.push_back(a);
            e.UninstallArgv.push_back(name);
            e.UninstallString = QuoteCommand(e.UninstallArgv);
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<SourceEntry> FlatpakEntries(const platform::FlatpakInstallation& inst) {
    std::vector<SourceEntry> out;
    std::error_code ec;
    std::vector<std::string> ids;
    // Every item under app is taken, files too; the active-folder test below drops the rest.
    for (fs::directory_iterator it(inst.folder / "app", ec), end; !ec && it != end; it.increment(ec))
        ids.push_back(it->path().filename().string());
    std::sort(ids.begin(), ids.end());
    for (const auto& id : ids) {
        fs::path active = inst.folder / "app" / id / "current" / "active";
        if (!fs::is_directory(active, ec)) continue;  // not deployed
        SourceEntry e;
        // The key carries the installation kind, so the removal plan can find the same
        // installation again.
        e.KeyName = "flatpak:" + std::string(inst.user ? "user:" : "system:") + id;
        std::string name = desktopName(readText(active / "export/share/applications" / (id + ".desktop")));
        e.DisplayName = name.empty() ? id : name;
        std::string meta = readText(active / "files/share/metainfo" / (id + ".metainfo.xml"));
        // The older appdata location is tried when metainfo is missing or empty.
        if (meta.empty()) meta = readText(active / "files/share/appdata" / (id + ".appdata.xml"));
        std::string developer = elementText(meta, "developer_name");
        if (developer.empty()) developer = elementText(elementText(meta, "developer"), "name");
        // Without a developer, Publisher stays unset and the inventory shows its Unknown text.
        if (!developer.empty()) e.Publisher = developer;
        e.DisplayVersion = releaseVersion(meta);
        if (e.DisplayVersion.empty()) {
            // current -> <arch>/<branch>
            fs::path target = fs::read_symlink(inst.folder / "app" / id / "current", ec);
            // The last part of the link target, e.g. "stable" for x86_64/stable.
            if (!ec) e.DisplayVersion = target.filename().string();
        }
        if (validAppId(id)) {
            // "--" ends the options, so the id is always taken as an operand.
            e.UninstallArgv = {"flatpak", "uninstall", inst.user ? "--user" : "--system", "--", id};
            e.UninstallString = QuoteCommand(e.UninstallArgv);
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<SourceEntry> PackageSource::Entries() const {
    std::vector<SourceEntry> out;
    if (!system_.dpkgStatus.empty()) {
        std::string status = readText(system_.dpkgStatus);
        std::string ext = system_.aptExtendedStates.empty() ? std::string() : readText(system_.aptExtendedStates);
        out = DpkgEntries(status, ext, system_.elevation, system_.nativeArchitecture);
    }
    for (const auto& inst : system_.flatpak) {
        auto apps = FlatpakEntries(inst);
        out.insert(out.end(), apps.begin(), apps.end());
    }
    if (system_.snap) {
        // Only snaps are renamed, at most once, checked against every earlier entry, earlier snaps
        // included. The inventory keeps only the first entry of a DisplayName, so without this a
        // snap named like a package would not be shown.
        for (auto& e : SnapEntries(*system_.snap, system_.elevation)) {
            // Ubuntu's transitional packages carry the name of the snap they install.
            for (const auto& earlier : out)
                if (earlier.DisplayName == e.DisplayName) {
                    e.DisplayName += " (snap)";
                    break;
                }
            out.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace tidyrex::uninstall
