#include "core/duplicates/dup_match.h"

namespace tidyrex::duplicates {

namespace {

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isPlainLiteral(std::string_view s) {
    return s.find_first_of("*?[") == std::string_view::npos;
}

// The set starting at pattern[p] == '['. Returns the index after "]" and whether c
// is in it; end == npos when the set is not closed.
std::size_t matchSet(std::string_view pattern, std::size_t p, char c, bool& in) {
    std::size_t i = p + 1;
    bool negate = i < pattern.size() && pattern[i] == '!';
    if (negate) ++i;
    bool found = false;
    bool first = true;
    while (i < pattern.size() && (pattern[i] != ']' || first)) {
        first = false;
        char lo = pattern[i];
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            char hi = pattern[i + 2];
            if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
                found = true;
            i += 3;
        } else {
            if (c == lo) found = true;
            ++i;
        }
    }
    if (i >= pattern.size()) return std::string_view::npos;
    in = found != negate;
    return i + 1;
}

// One element at pattern[p] against c: the index after the element, or npos on mismatch.
std::size_t step(std::string_view pattern, std::size_t p, char c) {
    char pc = pattern[p];
    if (pc == '?') return p + 1;
    if (pc == '[') {
        bool in = false;
        std::size_t next = matchSet(pattern, p, c, in);
        if (next != std::string_view::npos) return in ? next : std::string_view::npos;
        // Unclosed set: the "[" is an ordinary character.
    }
    return pc == c ? p + 1 : std::string_view::npos;
}

bool genericMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        char c = lower(text[t]);
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            std::size_t next = step(pattern, p, c);
            if (next != std::string_view::npos) {
                p = next;
                ++t;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

DupMask::DupMask(std::string_view pattern) : pattern_(LowerAscii(pattern)) {
    std::string_view p = pattern_;
    if (p == "*") {
        kind_ = Kind::Any;
    } else if (!p.empty() && p[0] == '*' && isPlainLiteral(p.substr(1))) {
        kind_ = Kind::Suffix;
        literal_ = p.substr(1);
    } else if (isPlainLiteral(p)) {
        kind_ = Kind::Exact;
        literal_ = p;
    }
}

bool DupMask::matches(std::string_view text) const {
    switch (kind_) {
        case Kind::Any: return true;
        case Kind::Suffix:
            return text.size() >= literal_.size() &&
                   EqualNoCaseAscii(text.substr(text.size() - literal_.size()), literal_);
        case Kind::Exact: return EqualNoCaseAscii(text, literal_);
        case Kind::Generic: break;
    }
    return genericMatch(pattern_, text);
}

std::vector<std::string> ParseWildcardList(std::string_view list) {
    std::vector<std::string> out;
    std::string current;
    for (char c : list) {
        if (c == ';') {
            out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return out;
}

ExclusionSet::ExclusionSet(const std::vector<std::string>& masks) {
    masks_.reserve(masks.size());
    for (const auto& m : masks) masks_.emplace_back(m);
}

bool ExclusionSet::excluded(std::string_view path, std::string_view name, std::string_view folder) const {
    for (const auto& m : masks_)
        if (m.matches(name) || m.matches(path) || m.matches(folder)) return true;
    return false;
}

bool ExclusionSet::matchesAny(std::string_view text) const {
    for (const auto& m : masks_)
        if (m.matches(text)) return true;
    return false;
}

bool ExclusionSet::excludedPath(std::string_view path) const {
    if (masks_.empty()) return false;
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::size_t slash = trimmed.rfind('/');
    std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    std::string_view folder = slash == std::string_view::npos ? std::string_view{} : trimmed.substr(0, slash + 1);
    return excluded(trimmed, name, folder);
}

}  // namespace tidyrex::duplicates
