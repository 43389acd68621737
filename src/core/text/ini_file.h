#pragma once
// INI files (language files, links.ini, fgroups.ini) read the way the Windows
// profile functions read them, so that files written for the Windows program
// give the same texts here.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tidyrex {

// A parsed INI file, read-only. Rules:
// - "[name]" opens a section; "key=value" adds a key to the current section.
//   Lines end at CR LF or LF; blanks around names and values are dropped.
// - Section and key names are matched without regard to case.
// - A value enclosed in a pair of double or single quotes loses them; a value
//   is cut to its first 2047 characters.
// - "key=" gives the empty text (the key exists); a line without "=" is no key.
// - The first occurrence wins: of a repeated key, the first value counts; of a
//   repeated section, only the first block is looked at.
// - Lines whose first non-blank character is ";" are comments.
class IniFile {
public:
    static constexpr std::size_t kMaxValueChars = 2047;
    // A comment line adds at most this many characters after its ";" to the information text.
    static constexpr std::size_t kMaxInfoLineChars = 254;

    // An empty file: every lookup misses.
    IniFile() = default;

    // Parses the file's bytes (each line UTF-8, else Windows-1252; see DecodeAnsi).
    static IniFile Parse(std::string_view bytes);
    // Reads and parses a file. A missing, unreadable or non-regular file gives an empty IniFile.
    static IniFile Load(const std::filesystem::path& path);

    // The value of key in section, or nullopt when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The value of key in section, or defaultText when the section or the key is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultText) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Section names in file order, each once (as first written).
    std::vector<std::string> Sections() const;
    // Key names of a section in file order, each once (as first written); empty when missing.
    std::vector<std::string> Keys(std::string_view section) const;
    // Keys with their values (as Value gives them), in file order.
    std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;

    // The information text: every line whose very first character is ";", in file
    // order, each as a carriage return followed by the line without its ";" (at most
    // kMaxInfoLineChars characters). An empty line that follows such a line, directly
    // or after other empty lines, adds a carriage return of its own.
    const std::string& InfoText() const { return info_; }

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;  // first occurrence of each key only
        std::unordered_map<std::string, std::size_t> index;  // folded key -> entry
    };

    const Section* findSection(std::string_view name) const;
    static const Entry* findEntry(const Section& section, const std::string& foldedKey);

    std::vector<Section> sections_;  // first occurrence of each section only
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // folded name -> section
    std::string info_;
};

}  // namespace tidyrex
