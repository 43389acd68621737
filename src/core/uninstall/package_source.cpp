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
    if (v == std::string::npos || v > tagEnd) return {};
    v += 9;
    auto q = xml.find('"', v);
    return q == std::string::npos ? std::string() : xml.substr(v, q - v);
}

std::string desktopName(const std::string& text) {
    bool inMain = false;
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

}  // namespace

std::vector<SourceEntry> FlatpakEntries(const platform::FlatpakInstallation& inst) {
    std::vector<SourceEntry> out;
    std::error_code ec;
    std::vector<std::string> ids;
    for (fs::directory_iterator it(inst.folder / "app", ec), end; !ec && it != end; it.increment(ec))
        ids.push_back(it->path().filename().string());
    std::sort(ids.begin(), ids.end());
    for (const auto& id : ids) {
        fs::path active = inst.folder / "app" / id / "current" / "active";
        if (!fs::is_directory(active, ec)) continue;  // not deployed
        SourceEntry e;
        e.KeyName = "flatpak:" + std::string(inst.user ? "user:" : "system:") + id;
        std::string name = desktopName(readText(active / "export/share/applications" / (id + ".desktop")));
        e.DisplayName = name.empty() ? id : name;
        std::string meta = readText(active / "files/share/metainfo" / (id + ".metainfo.xml"));
        if (meta.empty()) meta = readText(active / "files/share/appdata" / (id + ".appdata.xml"));
        std::string developer = elementText(meta, "developer_name");
        if (developer.empty()) developer = elementText(elementText(meta, "developer"), "name");
        if (!developer.empty()) e.Publisher = developer;
        e.DisplayVersion = releaseVersion(meta);
        if (e.DisplayVersion.empty()) {
            // current -> <arch>/<branch>
            fs::path target = fs::read_symlink(inst.folder / "app" / id / "current", ec);
            if (!ec) e.DisplayVersion = target.filename().string();
        }
        if (validAppId(id)) {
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
        out = DpkgEntries(status, ext, system_.elevation);
    }
    for (const auto& inst : system_.flatpak) {
        auto apps = FlatpakEntries(inst);
        out.insert(out.end(), apps.begin(), apps.end());
    }
    return out;
}

}  // namespace tidyrex::uninstall
