/*
 * Turns dpkg control text into uninstall entries. ParseStanzas splits the status and
 * extended_states texts into field lists, and Stanza::get looks fields up. DpkgEntries keeps the
 * installed packages, marks library, essential, required and automatically installed ones
 * IsUpdate, and builds an apt-get remove command for each name IsValidPackageName accepts.
 * QuoteCommand renders that command as shell text.
 */
#include "core/uninstall/dpkg_status.h"

#include <sstream>

#include "core/text/encoding.h"

namespace tidyrex::uninstall {

namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Also drops a trailing CR, so values from CR LF files still compare equal to "1" or "yes".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits on any whitespace: "install ok installed" gives three words.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The maintainer's name without the e-mail address.
std::optional<std::string> publisherOf(const Stanza& s) {
    auto m = s.get("Maintainer");
    if (!m) return std::nullopt;
    std::string_view v = *m;
    // When nothing is left before the "<" (a value starting with "<"), the whole trimmed value is
    // kept instead of an empty name.
    if (auto lt = v.find('<'); lt != std::string_view::npos) v = v.substr(0, lt);
    v = trim(v);
    if (v.empty()) v = trim(*m);
    return std::string(v);
}

bool isSystemSection(std::string_view section) {
    // Only the part after the last "/" counts, so "universe/libs" is treated as "libs".
    if (auto slash = section.rfind('/'); slash != std::string_view::npos) section.remove_prefix(slash + 1);
    return section == "libs" || section == "oldlibs" || section == "libdevel" || section == "debug";
}

}  // namespace

std::optional<std::string> Stanza::get(std::string_view name) const {
    // The first field with the name wins; later duplicates in the stanza are never returned.
    for (const auto& [k, v] : fields)
        if (equalNoCase(k, name)) return v;
    return std::nullopt;
}

std::vector<Stanza> ParseStanzas(std::string_view text) {
    std::vector<Stanza> out;
    Stanza cur;
    bool lastWasField = false;
    auto finish = [&] {
        if (!cur.fields.empty()) out.push_back(std::move(cur));
        // cur is reset after the move because a moved-from Stanza's contents are unspecified.
        cur = Stanza{};
        lastWasField = false;
    };
    for (const std::string& raw : SplitLines(text)) {
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim(line).empty()) {
            finish();
            continue;
        }
        // A continuation line of just "." adds only the "\n", which gives an empty line.
        // Continuations of a skipped line are dropped, because lastWasField is false then.
        if (line.front() == ' ' || line.front() == '\t') {
            if (lastWasField) {
                std::string_view cont = trim(line);
                cur.fields.back().second += "\n";
                if (cont != ".") cur.fields.back().second += cont;
            }
            continue;
        }
        // Comments leave lastWasField as it is, so an indented line after a comment still
        // continues the field before it.
        if (line.front() == '#') continue;
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            lastWasField = false;
            continue;
        }
        cur.fields.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
        lastWasField = true;
    }
    finish();
    return out;
}

std::set<std::string> AutoInstalledPackages(std::string_view extendedStates) {
    std::set<std::string> out;
    for (const auto& s : ParseStanzas(extendedStates)) {
        auto pkg = s.get("Package");
        auto autoFlag = s.get("Auto-Installed");
        // Only the trimmed value "1" counts. Package foo with Architecture amd64 gives
        // "foo:amd64"; without Architecture it gives "foo".
        if (!pkg || !autoFlag || trim(*autoFlag) != "1") continue;
        auto arch = s.get("Architecture");
        out.insert(arch && !arch->empty() ? *pkg + ":" + *arch : *pkg);
    }
    return out;
}

bool IsValidPackageName(std::string_view name) {
    auto colon = name.find(':');
    // The name part is what precedes the first colon. "a" (too short), "foo:" (empty architecture)
    // and "foo:amd64:x" (colon in the architecture) are all rejected.
    std::string_view pkg = name.substr(0, colon);
    auto lowerDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (pkg.size() < 2 || !lowerDigit(pkg.front())) return false;
    for (char c : pkg)
        if (!lowerDigit(c) && c != '+' && c != '-' && c != '.') return false;
    if (colon == std::string_view::npos) return true;
    std::string_view arch = name.substr(colon + 1);
    if (arch.empty()) return false;
    for (char c : arch)
        if (!lowerDigit(c) && c != '-') return false;
    return true;
}

std::string QuoteCommand(const std::vector<std::string>& argv) {
    std::string out;
    for (const auto& a : argv) {
        if (!out.empty()) out += ' ';
        // An empty argument is never plain, so it is written as '' and stays a separate word.
        bool plain = !a.empty();
        for (char c : a) {
            bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string_view("+-./:=_,@%").find(c) != std::string_view::npos;
            if (!safe) plain = false;
        }
        if (plain) {
            out += a;
            continue;
        }
        out += '\'';
        for (char c : a) {
            // A single quote closes the quoting, adds an escaped quote and reopens it: it's
            // becomes 'it'\''s'.
            if (c == '\'') out += "'\\''";
            else out += c;
        }
        out += '\'';
    }
    return out;
}

std::string NativeArchitecture(const std::vector<Stanza>& status) {
    for (const auto& s : status) {
        if (s.get("Package").value_or("") != "dpkg") continue;
        auto w = words(s.get("Status").value_or(""));
        // Only the state word is checked here, not the "ok" flag. "all" is skipped because it
        // names no machine architecture.
        if (w.size() != 3 || w[2] != "installed") continue;
        std::string arch = s.get("Architecture").value_or("");
        if (!arch.empty() && arch != "all") return arch;
    }
    return {};
}

std::vector<SourceEntry> DpkgEntries(std::string_view status, std::string_view extendedStates,
                                     const std::vector<std::string>& elevation, std::string nativeArch) {
    std::set<std::string> autoInstalled = AutoInstalledPackages(extendedStates);
    std::vector<SourceEntry> out;
    const std::vector<Stanza> stanzas = ParseStanzas(status);
    // nativeArch is a by-value copy, so it can be filled from the status text when the caller
    // passes none.
    if (nativeArch.empty()) nativeArch = NativeArchitecture(stanzas);
    for (const auto& s : stanzas) {
        auto pkg = s.get("Package");
        auto st = s.get("Status");
        if (!pkg || pkg->empty() || !st) continue;
        auto w = words(*st);
        // Status holds want, flag and state. "hold ok installed" and "deinstall ok installed"
        // pass; a "reinstreq" flag or a "half-installed" state does not.
        if (w.size() != 3 || w[1] != "ok" || w[2] != "installed") continue;
        std::string arch = s.get("Architecture").value_or("");
        bool sameArch = s.get("Multi-Arch").value_or("") == "same";
        SourceEntry e;
        // Packages installed for several architectures share a name; dpkg tells them apart by ":arch".
        e.KeyName = sameArch && !arch.empty() ? *pkg + ":" + arch : *pkg;
        e.DisplayName = e.KeyName;
        e.Publisher = publisherOf(s);
        e.DisplayVersion = s.get("Version").value_or("");
        // For an "Architecture: all" package foo on an amd64 system, the mark is also looked up as
        // "foo:amd64".
        bool isAuto = autoInstalled.count(*pkg + ":" + arch) || autoInstalled.count(*pkg) ||
                      (arch == "all" && !nativeArch.empty() && autoInstalled.count(*pkg + ":" + nativeArch));
        std::string priority = s.get("Priority").value_or("");
        e.IsUpdate = isAuto || isSystemSection(s.get("Section").value_or("")) ||
                     s.get("Essential").value_or("") == "yes" || priority == "required";
        // A name that fails the check still gives an entry, but with no UninstallArgv or
        // UninstallString. "--" ends apt-get's options before the name.
        if (IsValidPackageName(e.KeyName)) {
            e.UninstallArgv = elevation;
            for (const char* a : {"apt-get", "remove", "--"}) e.UninstallArgv.push_back(a);
            e.UninstallArgv.push_back(e.KeyName);
            e.UninstallString = QuoteCommand(e.UninstallArgv);
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace tidyrex::uninstall
