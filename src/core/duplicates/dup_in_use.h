#pragma once
// The in-use stage of the duplicate search: files another program holds open for
// writing are left out. It runs late, on the few files that turned out to be
// duplicates; leaving a file out only changes its own class.

#include <cstdint>
#include <vector>

#include "core/duplicates/dup_classes.h"
#include "core/duplicates/dup_search.h"
#include "core/duplicates/dup_walk.h"

namespace tidyrex::duplicates {

// The request has an in-use test.
bool TestsInUse(const DupSearchRequest& req);

// Removes the files in use from indices; each is reported in report (a problem, one
// file fewer scanned). Batched on req.readThreads threads where the system allows.
void LeaveOutInUse(const DupSearchRequest& req, const FileTable& table, std::vector<std::uint32_t>& indices,
                   DupSearchResult& report);

// The classes without their files in use; classes left with one member drop out.
Classes KeepNotInUse(const DupSearchRequest& req, const FileTable& table, Classes before, DupSearchResult& report);

}  // namespace tidyrex::duplicates
