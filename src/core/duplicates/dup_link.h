#pragma once
// Replacing the checked copies of content groups by links to a copy that stays, instead
// of removing them: a hard link (one file under two names: the copy takes the kept
// file's mode, owner and times) or a reflink (blocks shared copy-on-write; the copy
// keeps its own). Right before each replacement the two are compared byte for byte.
// Journaled like a removal (method "hardlink" or "reflink"), and undone by making each
// link a file of its own again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/duplicates/dup_results.h"
#include "core/journal/journal.h"
#include "platform/file_links.h"

namespace tidyrex::duplicates {

// "hardlink" or "reflink": the method word of the journal.
std::string_view LinkMethodName(platform::LinkKind kind);

struct LinkCallbacks {
    // "Replace the selected (%s) files by links?"; false ends with nothing changed.
    std::function<bool(std::size_t count)> confirm;
    journal::JournalPlace journal;
    // Runs right before each replacement's last byte comparison (a test changes a file there).
    std::function<void()> beforeReplace;
};

struct LinkedFile {
    std::string path;
    std::string kept;  // the copy it is (or would be) a link of; empty when none stays
    platform::LinkResult result = platform::LinkResult::Failed;
    std::string detail;
    std::uint64_t bytesFreed = 0;
};

struct LinkRun {
    bool cancelled = false, stopped = false;
    std::vector<LinkedFile> files;  // one per checked path handled, in order
    std::uint64_t bytesFreed = 0;
    journal::RunRecord journal;
    std::string journalError;
    std::size_t count(platform::LinkResult result) const;
};

// What linking would do, without changing anything: for each checked path the copy it
// would link to, AlreadyLinked for paths that are one file with it already, Failed with
// the reason when no copy stays; bytesFreed what each would free (a file with several
// checked names counted once, a file with links outside the list not at all).
LinkRun PreviewLinks(const DupResults& results, std::optional<std::size_t> selectedRow = std::nullopt);

// Replaces the checked copies (or the selected row alone) by links, then regroups.
// Only content groups are linked: files that merely share a name or size are refused.
LinkRun LinkChecked(DupResults& results, platform::LinkKind kind, const LinkCallbacks& callbacks,
                    std::optional<std::size_t> selectedRow = std::nullopt, std::stop_token stop = {});

}  // namespace tidyrex::duplicates
