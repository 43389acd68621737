/*
 * Turns the loaded rule lists into prepared patterns once per scan and answers the walk's
 * questions about masks, temporary folders, custom folders and the three exclusion lists.
 * SnapshotOf copies the lists, and the ScanRules constructor compiles each entry; patterns that
 * fail to read are still kept but are also noted in invalid_. Folder tests build their subject
 * from parts (folder, name, "/") through matches3 instead of concatenating strings. Standalone
 * helpers cover the fixed folder-name skip lists, core-dump detection and the age limit used for
 * day-based rules.
 */
#include "core/cleanup/rules.h"

#include <limits>

namespace tidyrex::cleanup {

namespace {

// The second argument must already be lower-case ASCII, because only the name is folded.
bool equalsFolded(std::string_view name, std::string_view lowerAscii) {
    if (name.size() != lowerAscii.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lowerAscii[i]) return false;
    }
    return true;
}

// The unused parts stay empty, so one helper serves the one-, two- and three-part tests.
bool anyMatch(const std::vector<Pattern>& patterns, std::string_view a, std::string_view b = {},
              std::string_view c = {}) {
    for (const auto& p : patterns)
        if (p.matches3(a, b, c)) return true;
    return false;
}

}  // namespace

bool OnMaskSkipList(std::string_view name) {
    static constexpr std::string_view names[] = {"kaspersy lab", "recent", "prefetch", "cache4",
                                                 "firefox", "history", "program files"};
    for (auto n : names)
        if (equalsFolded(name, n)) return true;
    return false;
}

bool OnTempSkipList(std::string_view name) { return equalsFolded(name, "program files") || equalsFolded(name, "system32"); }

bool IsCoreDumpMask(std::string_view mask) {
    std::size_t slash = mask.rfind('/');
    std::string_view name = slash == std::string_view::npos ? mask : mask.substr(slash + 1);
    return equalsFolded(name, "core") || (name.size() > 5 && equalsFolded(name.substr(0, 5), "core."));
}

bool IsElfCoreDump(std::string_view head) {
    // Bytes 4 and 5 are the ELF class and byte order, and bytes 16 and 17 hold e_type in that
    // order.
    if (head.size() < kElfHeadSize || head.substr(0, 4) != "\x7f" "ELF") return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(head[i])); };
    const unsigned cls = byte(4), data = byte(5);
    if ((cls != 1 && cls != 2) || (data != 1 && data != 2)) return false;
    const unsigned type = data == 1 ? (byte(16) | byte(17) << 8) : (byte(16) << 8 | byte(17));
    return type == 4;  // ET_CORE
}

std::int64_t AgeLimitNs(std::int64_t nowNs, std::int32_t days) {
    constexpr std::int64_t dayNs = 86400LL * 1000000000LL;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // Zero or negative days put the limit at now, so any file already written qualifies.
    if (days <= 0) return nowNs;
    // now - days * dayNs >= lowest  <=>  days <= (now - lowest) / dayNs, computed without overflow.
    const std::uint64_t room = static_cast<std::uint64_t>(nowNs) - static_cast<std::uint64_t>(lowest);
    if (static_cast<std::uint64_t>(days) > room / static_cast<std::uint64_t>(dayNs)) return lowest;
    return nowNs - static_cast<std::int64_t>(days) * dayNs;
}


RuleSnapshot SnapshotOf(const RuleLists& lists) {
    RuleSnapshot s;
    s.masks = lists.ActiveMasks();
    s.tempFolders = lists.ActiveTempFolders();
    s.customFolders = lists.ActiveCustomFolders();
    s.fileExclusions = lists.Patterns(ListKind::FileExclusions);
    s.folderExclusions = lists.Patterns(ListKind::FolderExclusions);
    s.emptyExclusions = lists.Patterns(ListKind::EmptyExclusions);
    for (const auto& e : lists.entries(ListKind::CustomFolders)) {
        // An entry with fewer than four fields, or with unreadable days, is left out of
        // allCustomFolders without any notice.
        if (e.fields.size() < 4) continue;
        auto days = ParseDays(e.fields[3]);
        if (!days) continue;
        // Fields 0 to 2 go into the rule as they stand, and field 3 becomes the day count.
        s.allCustomFolders.push_back({e.fields[0], e.fields[1], e.fields[2], *days});
    }
    return s;
}

Pattern ScanRules::prepare(std::string_view text) {
    Pattern p(text);
    // An unreadable pattern is still returned and used; it is only recorded for the log.
    if (!p.valid()) invalid_.emplace_back(text);
    return p;
}

ScanRules::ScanRules(const RuleSnapshot& s) : allCustom_(s.allCustomFolders) {
    for (const auto& m : s.masks) {
        // The name part of the mask is filled in below: either the text after the last "/", or a
        // copy of the whole mask.
        Mask mask{{}, {}, prepare(m.mask), false, IsCoreDumpMask(m.mask), m.description};
        std::size_t slash = m.mask.rfind('/');
        if (slash != std::string::npos) {
            mask.hasFolder = true;
            // The folder part keeps the "/", so it has to match a folder path as a whole.
            mask.folder = Pattern(std::string_view(m.mask).substr(0, slash + 1));
            mask.name = Pattern(std::string_view(m.mask).substr(slash + 1));
        } else {
            mask.name = mask.whole;
        }
        masks_.push_back(std::move(mask));
    }
    for (const auto& t : s.tempFolders) temp_.push_back({prepare(t.pattern), t.method});
    for (const auto& c : s.customFolders)
        custom_.push_back({prepare(c.folder + "*"), prepare(c.mask), c.folder, c.description, c.mask, c.days});
    for (const auto& e : s.fileExclusions) fileExcl_.push_back(prepare(e));
    for (const auto& e : s.folderExclusions) {
        folderExclStar_.push_back(prepare(e + "*"));
        folderExclPlain_.emplace_back(e);
    }
    for (const auto& e : s.emptyExclusions) emptyExclStar_.push_back(prepare(e + "*"));
}

std::size_t ScanRules::NextMatchingMask(std::string_view folder, std::string_view name, std::size_t from) const {
    for (std::size_t k = from; k < masks_.size(); ++k) {
        const Mask& m = masks_[k];
        // The name is tested first, so the folder pattern runs only for files whose name already
        // fits.
        if (m.hasFolder ? (m.name.matches(name) && m.folder.matches(folder)) : m.name.matches(name)) return k;
    }
    return masks_.size();
}

const std::string* ScanRules::MaskDescription(std::string_view folder, std::string_view name) const {
    std::size_t k = NextMatchingMask(folder, name);
    return k < masks_.size() ? &masks_[k].description : nullptr;
}

std::optional<::tidyrex::TempFolderMethod> ScanRules::TempFolderMethod(std::string_view folder,
                                                                       std::string_view name) const {
    for (const auto& t : temp_) {
        // Entries are tried in list order, and the first entry that fits any of the four forms
        // decides the method.
        if (t.pattern.matches3(folder, name, "/") || t.pattern.matches3(folder, name, {}) ||
            t.pattern.matches(name) || t.pattern.matches(name, "/"))
            return t.method;
    }
    return std::nullopt;
}

bool ScanRules::IsFileExcluded(std::string_view folder, std::string_view name) const {
    for (const auto& p : fileExcl_)
        if (p.matches(name) || p.matches(folder, name)) return true;
    return false;
}

bool ScanRules::IsFolderExcluded(std::string_view folder, std::string_view name) const {
    // With the trailing "/" the pattern + "*" matches whenever the form without it does.
    return anyMatch(folderExclStar_, folder, name, "/") || anyMatch(folderExclStar_, name);
}

bool ScanRules::IsFolderPathExcluded(std::string_view path) const {
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    std::size_t slash = p.rfind('/');
    std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    return anyMatch(folderExclStar_, p, "/") || anyMatch(folderExclStar_, name);
}

bool ScanRules::IsEmptyFolderExcluded(std::string_view folder, std::string_view name) const {
    return anyMatch(emptyExclStar_, folder, name, "/") || anyMatch(emptyExclStar_, name);
}

void ScanRules::CustomRulesFor(std::string_view folderPath, std::vector<std::size_t>& out) const {
    out.clear();
    // Indexes go into out in ascending order, so the caller sees the rules in list order.
    for (std::size_t i = 0; i < custom_.size(); ++i)
        if (custom_[i].folderStar.matches(folderPath)) out.push_back(i);
}

bool ScanRules::MatchesFolderExclusionPlain(std::string_view text) const { return anyMatch(folderExclPlain_, text); }

bool ScanRules::NameMatchesAnyMask(std::string_view name) const {
    for (const auto& m : masks_)
        if (m.whole.matches(name)) return true;
    return false;
}

bool ScanRules::FileExclusionMatches(std::string_view text) const { return anyMatch(fileExcl_, text); }

}  // namespace tidyrex::cleanup
