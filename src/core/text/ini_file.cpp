#include "core/text/ini_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

#include "core/text/encoding.h"

namespace tidyrex {

namespace {

// Ctrl-Z counts as a blank: old editors left it at the end of files.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Length of the UTF-8 sequence that starts with byte b (1 for stray bytes).
std::size_t SequenceLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    return 1;
}

// The first n characters (code points) of UTF-8 text, never splitting a character.
std::string_view FirstChars(std::string_view s, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t count = 0; count < n && pos < s.size(); ++count) {
        std::size_t len = SequenceLength(static_cast<unsigned char>(s[pos]));
        pos = pos + len <= s.size() ? pos + len : s.size();
    }
    return s.substr(0, pos);
}

// Simple case folding for name comparison: ASCII, Latin-1, Greek and Cyrillic
// capitals, which covers the names language files and links.ini use.
std::string Fold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b));
            ++i;
            continue;
        }
        std::size_t len = SequenceLength(b);
        if (len != 2 || i + 1 >= s.size()) {
            out.append(s.substr(i, len));
            i += len;
            continue;
        }
        std::uint32_t cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
            (cp >= 0x410 && cp <= 0x42F)) {
            cp += 0x20;
        } else if (cp >= 0x400 && cp <= 0x40F) {
            cp += 0x50;
        }
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        i += 2;
    }
    return out;
}

std::string_view StripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile ini;
    const std::string text = DecodeAnsi(bytes);
    // Keys above the first section header belong to the nameless section.
    ini.sections_.push_back(Section{});
    ini.sectionIndex_.emplace(std::string(), 0);
    std::size_t current = 0;
    bool currentIgnored = false;  // the current section repeats an earlier one
    bool afterComment = false;

    for (const std::string& raw : SplitLines(text)) {
        std::string_view line = raw;

        // The information text looks at the raw lines: ';' in the very first column.
        if (!line.empty() && line.front() == ';') {
            ini.info_.push_back('\r');
            ini.info_.append(FirstChars(line.substr(1), kMaxInfoLineChars));
            afterComment = true;
        } else if (line.empty()) {
            if (afterComment) ini.info_.push_back('\r');
        } else {
            afterComment = false;
        }

        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;

        if (line.front() == '[') {
            std::size_t close = line.rfind(']');
            if (close == std::string_view::npos) continue;  // not a header; ignored
            std::string_view name = Trim(line.substr(1, close - 1));
            auto [it, added] = ini.sectionIndex_.emplace(Fold(name), ini.sections_.size());
            currentIgnored = !added;
            if (added) {
                ini.sections_.push_back(Section{std::string(name), {}, {}});
                current = it->second;
            }
            continue;
        }

        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || currentIgnored) continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        Section& section = ini.sections_[current];
        auto [it, added] = section.index.emplace(Fold(key), section.entries.size());
        if (!added) continue;  // first occurrence wins
        std::string_view value = FirstChars(StripQuotes(Trim(line.substr(eq + 1))), kMaxValueChars);
        section.entries.push_back(Entry{std::string(key), std::string(value)});
    }
    return ini;
}

IniFile IniFile::Load(const std::filesystem::path& path) {
    std::error_code ec;
    // Only regular files: a FIFO or device named like a language file must not block or flood us.
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return {};
        return Parse(bytes);
    } catch (const std::exception&) {
        return {};  // out of memory on a huge file, or a failing stream
    }
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    auto it = sectionIndex_.find(Fold(Trim(name)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Entry* IniFile::findEntry(const Section& section, const std::string& foldedKey) {
    auto it = section.index.find(foldedKey);
    return it == section.index.end() ? nullptr : &section.entries[it->second];
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) return std::nullopt;
    const Entry* e = findEntry(*s, Fold(Trim(key)));
    if (e == nullptr) return std::nullopt;
    return e->value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultText) const {
    std::optional<std::string> v = Value(section, key);
    return v ? std::move(*v) : std::string(defaultText);
}

bool IniFile::SectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Value(section, key).has_value();
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) {
        // The nameless section above the first header counts only when it holds keys.
        if (&s == &sections_.front() && s.entries.empty()) continue;
        names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries) keys.push_back(e.key);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::SectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> values;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries) values.emplace_back(e.key, e.value);
    return values;
}

}  // namespace tidyrex
