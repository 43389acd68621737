/*
 * Checks a proposed holding folder against the home, data and scan folders. Each path is first
 * normalized and then compared by whole components. The refusals are tested in a fixed order, and
 * the first one that applies is returned together with the folder it collides with. The file also
 * reads the user's scan folders from userpath.ini and formats a folder with one trailing
 * separator.
 */
#include "core/options/holding_folder.h"

#include <system_error>

#include "core/settings/data_folder.h"
#include "core/text/encoding.h"

namespace tidyrex::options {

namespace fs = std::filesystem;

namespace {

// Absolute, links resolved where the path exists, no "." or "..", no trailing "/".
fs::path Normal(const fs::path& p) {
    std::error_code ec;
    // weakly_canonical resolves the part that exists; if that fails, the path is only tidied
    // lexically.
    fs::path out = fs::weakly_canonical(p, ec);
    if (ec) out = p.lexically_normal();
    std::string s = out.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// Whether a equals b or holds it, comparing whole components.
bool Holds(const fs::path& a, const fs::path& b) {
    // True when every component of a matches the start of b, so a equals b or is an ancestor of
    // it. For example, /home/u holds /home/u/x but not /home/user, because "u" differs from
    // "user".
    auto ai = a.begin(), bi = b.begin();
    for (; ai != a.end(); ++ai, ++bi) {
        // Skips the empty last component that a trailing separator leaves.
        if (ai->empty()) continue;
        if (bi == b.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace

HoldingCheck CheckHoldingFolder(const fs::path& folder, const HoldingContext& ctx) {
    if (folder.empty()) return {HoldingRefusal::Empty, {}};
    std::error_code ec;
    // A relative path is refused before any lookup, so the later checks only see absolute folders.
    if (!folder.is_absolute() || !fs::is_directory(folder, ec)) return {HoldingRefusal::NotAFolder, {}};
    fs::path f = Normal(folder);
    // Only f holding home is refused; a folder inside home passes this test.
    if (!ctx.home.empty() && Holds(f, Normal(ctx.home))) return {HoldingRefusal::HomeFolder, ctx.home};
    if (!ctx.dataFolder.empty()) {
        fs::path d = Normal(ctx.dataFolder);
        // Both directions are tested, so a folder inside the data folder and a folder holding it
        // are both refused.
        if (Holds(d, f) || Holds(f, d)) return {HoldingRefusal::DataFolder, ctx.dataFolder};
    }
    for (const fs::path& target : ctx.scanFolders) {
        if (target.empty()) continue;
        fs::path t = Normal(target);
        // The first colliding scan folder is reported in the form it was given, not normalized.
        if (Holds(t, f) || Holds(f, t)) return {HoldingRefusal::ScanFolder, target};
    }
    // Writability is tested last, on the normalized path, and only when a tester is supplied.
    if (ctx.writable && !ctx.writable(f)) return {HoldingRefusal::NotWritable, {}};
    return {};
}

std::vector<fs::path> UserScanFolders(const fs::path& dataFolder) {
    std::vector<fs::path> out;
    LineFile file = ReadLineFile(dataFolder / "userpath.ini");
    for (const std::string& raw : file.lines) {
        std::string line = DecodeAnsiLine(raw);
        // Blank and whitespace-only lines are skipped; other lines are kept as they are,
        // untrimmed.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        out.emplace_back(line);
    }
    return out;
}

std::string WithTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // For example, "/a//" becomes "/a/", "/" stays "/", and the empty text becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace tidyrex::options
