#pragma once
// The content stages of the duplicate search. One pass over each member that can still
// match reads its first block and, where another member of its class shares that
// block, the rest of the file on the same open: CRC-32 and a 128-bit hash together.
// Then the classes are split by those digests.

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/duplicates/dup_classes.h"
#include "core/duplicates/dup_search.h"
#include "core/duplicates/dup_walk.h"
#include "platform/file_content.h"

namespace tidyrex::duplicates {

// What the pass learnt, by file index.
struct ContentReads {
    std::vector<platform::ContentDigest> digests;
    std::vector<platform::ReadStatus> status;
    // A larger file whose first block no other file of its class shares: it cannot be
    // a duplicate and was not read on.
    std::vector<bool> unique;
};

// Files of at most two blocks are read whole; larger ones are first told apart by a
// hash of their first block. Runs on `threads` threads; a stop marks the reads not
// made as Stopped.
ContentReads ReadContent(const FileTable& table, const Classes& classes, unsigned threads, DupProgress* progress,
                         std::stop_token stop);

// The full-content classes: members whose digests are equal. Files that could not be
// read are left out and reported in report (unknown content never counts as equal);
// a class with a read cut short by a stop drops out whole.
Classes ContentClasses(const FileTable& table, Classes before, const ContentReads& reads, DupSearchResult& report);

}  // namespace tidyrex::duplicates
