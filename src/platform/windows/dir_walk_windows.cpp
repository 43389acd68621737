// Folder listings and size walks on Windows. Sizes, attributes and kinds come with
// the listing (FindFirstFileExW), so a walk opens no file. Reparse points are links:
// counted as entries of their own, never entered. The walk runs on the calling
// thread: FindFirstFileExW's large fetches keep one thread busy enough.

#include "platform/dir_walk.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_listing.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

ListStatus statusOfError(DWORD e) {
    if (win::IsMissingError(e)) return ListStatus::NotFound;
    if (e == ERROR_ACCESS_DENIED) return ListStatus::NoAccess;
    return ListStatus::Failed;
}

// The folder itself, its final link not followed.
ListStatus checkFolder(const std::wstring& path, std::uint64_t* serial) {
    win::Handle h = win::OpenForInfo(path, false);
    if (!h.valid()) return statusOfError(GetLastError());
    auto st = win::StatusOfUnfollowed(h.get(), path);
    if (!st) return ListStatus::Failed;
    if (st->kind != EntryKind::Folder) return ListStatus::NotAFolder;
    if (serial) *serial = st->device;
    return ListStatus::Ok;
}

std::uint64_t sizeOf(const WIN32_FIND_DATAW& d) {
    return (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

void walk(const std::wstring& path, SizeWalkResult& r, std::stop_token& stop) {
    if (stop.stop_requested()) {
        r.stopped = true;
        return;
    }
    std::vector<std::wstring> folders;
    DWORD e = win::ListNames(path, [&](const WIN32_FIND_DATAW& d) {
        const EntryKind kind = win::KindOfAttributes(d.dwFileAttributes);
        if (kind == EntryKind::Folder) {
            folders.push_back(win::JoinPath(path, d.cFileName));
        } else {
            r.bytes += kind == EntryKind::Symlink ? 0 : sizeOf(d);
            ++r.files;
        }
        return true;
    });
    ++r.folders;
    if (e != ERROR_SUCCESS) ++r.unreadable;
    for (const auto& f : folders) walk(f, r, stop);
}

}  // namespace

ListStatus ListFolder(const fs::path& folder, const DirEntryVisitor& visit, bool withSizes) {
    const std::wstring path = win::LongPath(folder);
    std::uint64_t serial = 0;
    if (ListStatus s = checkFolder(path, &serial); s != ListStatus::Ok) return s;
    DWORD e = win::ListNames(path, [&](const WIN32_FIND_DATAW& d) {
        DirEntry entry;
        entry.name = win::Utf8(d.cFileName);
        const EntryKind kind = win::KindOfAttributes(d.dwFileAttributes);
        entry.isFolder = kind == EntryKind::Folder;
        entry.isLink = kind == EntryKind::Symlink;
        entry.hidden = (d.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        if (withSizes && !entry.isFolder) {
            entry.size = sizeOf(d);
            entry.device = serial;
            // The listing carries no file index: a file of several links is opened to
            // learn its identity, so that it is counted once.
            if (auto st = win::StatusOfPath(win::JoinPath(path, d.cFileName), false)) {
                entry.inode = st->inode;
                entry.links = st->links;
            }
        }
        return visit(entry);
    });
    return e == ERROR_SUCCESS ? ListStatus::Ok : statusOfError(e);
}

SizeWalkResult SumFolderSizes(const fs::path& folder, const SizeWalkOptions& options, std::stop_token stop) {
    return SumFolderSizesEach({folder}, options, stop).front();
}

// Hard links are not told apart here (their identity needs an open of each file);
// on Windows they are rare outside the system's own component store.
std::vector<SizeWalkResult> SumFolderSizesEach(const std::vector<fs::path>& folders, const SizeWalkOptions&,
                                               std::stop_token stop, const std::function<void(std::size_t)>& started) {
    std::vector<SizeWalkResult> results(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (started) started(i);
        const std::wstring path = win::LongPath(folders[i]);
        results[i].status = checkFolder(path, nullptr);
        if (results[i].status == ListStatus::Ok) walk(path, results[i], stop);
    }
    return results;
}

std::optional<std::uint64_t> DeviceOf(const fs::path& path) {
    auto st = win::StatusOfPath(win::LongPath(path), false);
    if (!st) return std::nullopt;
    return st->device;
}

}  // namespace tidyrex::platform
