#pragma once
// The last stage of the duplicate search: the records of the files found, in the
// order of the pairwise algorithm the search replaces.

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/duplicates/dup_classes.h"
#include "core/duplicates/dup_search.h"
#include "core/duplicates/dup_walk.h"
#include "core/duplicates/tdfl.h"
#include "platform/file_content.h"

namespace tidyrex::duplicates {

// One record per file, in the order of files (the search without any criterion).
// Stops early on a stop request.
std::vector<TDFL> RecordsOfEveryFile(const FileTable& table, const std::vector<std::uint32_t>& files,
                                     DupProgress* progress, std::stop_token stop);

// The classes in the order of their first members; each: the others in descending
// scan order, then the first. digests (by file index) fills the checksums; null
// without the content criterion, where a stop ends the records early.
std::vector<TDFL> RecordsOfClasses(const FileTable& table, const Classes& classes,
                                   const std::vector<platform::ContentDigest>* digests, DupProgress* progress,
                                   std::stop_token stop);

}  // namespace tidyrex::duplicates
