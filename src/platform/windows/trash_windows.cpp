// The Recycle Bin through the shell's file operation: FO_DELETE with FOF_ALLOWUNDO, no
// confirmation, no error box, no progress. The outcome is read back: an item still in
// its place after the call was not recycled, whatever the call returned.

#include <windows.h>
#include <shellapi.h>

#include "platform/trash.h"
#include "platform/windows/win_recycle.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace win {

std::vector<TrashResult> Recycle(const std::vector<fs::path>& items) {
    std::vector<TrashResult> results(items.size());
    std::wstring from;  // the items, each ended by a zero, the list by a second one
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::wstring path = WinPath(items[i]);
        if (AttributesOf(LongPath(path)) == INVALID_FILE_ATTRIBUTES) {
            results[i].outcome = TrashOutcome::NotFound;
            results[i].detail = "the item does not exist";
            continue;
        }
        // The shell takes no "\\?\" paths: a longer path cannot be recycled.
        if (path.size() >= MAX_PATH) {
            results[i].outcome = TrashOutcome::NoTrashAvailable;
            results[i].detail = "the path is too long for the Recycle Bin";
            continue;
        }
        from += path;
        from += L'\0';
        sent.push_back(i);
    }
    if (sent.empty()) return results;
    from += L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    const int rc = SHFileOperationW(&op);
    for (std::size_t i : sent) {
        TrashResult& r = results[i];
        const bool gone = AttributesOf(LongPath(items[i])) == INVALID_FILE_ATTRIBUTES &&
                          IsMissingError(GetLastError());
        if (gone && !op.fAnyOperationsAborted) {
            r.outcome = TrashOutcome::Trashed;
        } else if (gone) {
            r.outcome = TrashOutcome::Trashed;
            r.detail = "the operation was cancelled after this item";
        } else {
            r.outcome = rc == ERROR_ACCESS_DENIED || rc == 0x78 /* DE_ACCESSDENIEDSRC */ ? TrashOutcome::PermissionDenied
                                                                                          : TrashOutcome::Failed;
            r.detail = op.fAnyOperationsAborted ? "the operation was cancelled"
                                                : "still in place after the shell's delete (code " +
                                                      std::to_string(rc) + ")";
        }
    }
    return results;
}

}  // namespace win

TrashResult MoveToTrash(const fs::path& item, const fs::path&) { return win::Recycle({item}).front(); }

TrashResult MoveToTrash(const PlacedEntry& item, const fs::path&) { return win::Recycle({item.realPath()}).front(); }

}  // namespace tidyrex::platform
