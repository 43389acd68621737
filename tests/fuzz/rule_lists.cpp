// The rule list files of the disk cleanup (masks, temporary folders, custom folders,
// the exclusion lists): every kind read from the input, written back and read again,
// and the patterns compiled and matched as a scan would.
//
// The first byte picks the list kind and whether the bytes stand for its default or
// its user file; the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/rules.h"
#include "core/settings/data_folder.h"
#include "core/settings/rule_lists.h"
#include "core/text/encoding.h"
#include "fuzz_check.h"
#include "platform/memory/memory_registry.h"

namespace {

using namespace tidyrex;

// Only the shipped folders of the built-in masks are asked for; none is needed here.
class NoEnvironment final : public platform::Environment {
public:
    std::optional<std::string> variable(std::string_view) const override { return std::nullopt; }
    std::filesystem::path homeFolder() const override { return "/home/fuzz"; }
    std::filesystem::path dataHome() const override { return "/home/fuzz/.local/share"; }
    std::filesystem::path configHome() const override { return "/home/fuzz/.config"; }
    std::filesystem::path programFolder() const override { return "/nonexistent"; }
    std::filesystem::path executablePath() const override { return "/nonexistent/tidyrex"; }
};

bool SameEntries(const std::vector<ListEntry>& a, const std::vector<ListEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].fields != b[i].fields || a[i].active != b[i].active) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto kind = static_cast<ListKind>(data[0] % kListKindCount);
    const ListFormat& format = FormatOf(kind);
    std::string_view file = (data[0] / kListKindCount) % 2 ? format.userFile : format.defaultFile;
    if (file.empty()) file = format.userFile.empty() ? format.defaultFile : format.userFile;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    platform::MemoryRegistry registry;
    NoEnvironment env;
    RuleLists lists("/nonexistent/Config", registry, env);
    ListsReport first = lists.ReadListBytes(kind, file, bytes);

    // Every line that carries something is an entry or is kept for the file.
    std::size_t nonBlank = 0;
    for (const auto& line : LinesOfFile(bytes))
        if (DecodeAnsiLine(line).find_first_not_of(" \t") != std::string::npos) ++nonBlank;
    FUZZ_CHECK(lists.entries(kind).size() + first.skipped.size() == nonBlank);

    // What is written reads back as the same entries and is written the same again.
    ListsReport saved;
    const std::string text = lists.ListFileText(kind, file, saved);
    RuleLists again("/nonexistent/Config", registry, env);
    ListsReport second = again.ReadListBytes(kind, file, text);
    ListsReport resaved;
    const std::string text2 = again.ListFileText(kind, file, resaved);
    FUZZ_CHECK(text2 == text);
    if (saved.notSaved.empty()) {
        FUZZ_CHECK(SameEntries(lists.entries(kind), again.entries(kind)));
        FUZZ_CHECK(second.skipped.size() == first.skipped.size());
    }
    // A line that was no entry is written back byte for byte.
    const std::vector<std::string> written = LinesOfFile(text);
    for (const auto& line : LinesOfFile(bytes)) {
        const std::string decoded = DecodeAnsiLine(line);
        bool skipped = false;
        for (const auto& s : first.skipped) skipped |= s.text == decoded;
        if (skipped) FUZZ_CHECK(std::find(written.begin(), written.end(), line) != written.end());
    }

    // The scan's view: compile every pattern and ask what a scan asks.
    if (kind == ListKind::CustomFolders) (void)lists.ActiveCustomFolders();
    (void)lists.Patterns(kind);
    cleanup::RuleSnapshot snapshot;
    snapshot.masks = lists.ActiveMasks();
    snapshot.tempFolders = lists.ActiveTempFolders();
    snapshot.customFolders = lists.ActiveCustomFolders();
    snapshot.allCustomFolders = snapshot.customFolders;
    if (kind == ListKind::FileExclusions) snapshot.fileExclusions = lists.Patterns(kind);
    if (kind == ListKind::FolderExclusions) snapshot.folderExclusions = lists.Patterns(kind);
    if (kind == ListKind::EmptyExclusions) snapshot.emptyExclusions = lists.Patterns(kind);
    cleanup::ScanRules rules(snapshot);
    const std::string_view folders[] = {"/home/fuzz/.cache/thumbnails/", "/tmp/", "/"};
    const std::string_view names[] = {"a.tmp", "core", "~$doc.docx", "Cache", ""};
    std::vector<std::size_t> custom;
    for (auto folder : folders) {
        for (auto name : names) {
            (void)rules.MaskDescription(folder, name);
            (void)rules.TempFolderMethod(folder, name);
            (void)rules.IsFileExcluded(folder, name);
            (void)rules.IsFolderExcluded(folder, name);
            (void)rules.IsEmptyFolderExcluded(folder, name);
            (void)rules.NameMatchesAnyMask(name);
        }
        (void)rules.IsFolderPathExcluded(folder);
        rules.CustomRulesFor(folder, custom);
    }
    return 0;
}
