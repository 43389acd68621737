/*
 * Reads Windows file status into the engine's EntryStatus. OpenForInfo opens an entry for its
 * attributes only. StatusOfHandle fills kind, size, times, volume and index identity and link
 * count from that handle. StatusOfUnfollowed checks the path's own attributes again so that
 * reparse points still come out as links. StatusOfPath joins these steps and falls back to the
 * attribute data the folder keeps when the entry refuses the open; in that case it fills no
 * identity fields.
 */
#include "platform/windows/win_file.h"

#include "platform/windows/win_text.h"

namespace tidyrex::platform::win {

// Order matters: a junction or mount point also carries the folder bit, but the reparse test comes
// first, so it is a Symlink, not a Folder.
EntryKind KindOfAttributes(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Symlink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
    return EntryKind::File;
}

Handle OpenForInfo(const std::wstring& longPath, bool follow) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. Without follow,
    // OPEN_REPARSE_POINT opens the link itself rather than its target.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                              nullptr));
}

std::optional<EntryStatus> StatusOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
    EntryStatus s;
    s.kind = KindOfAttributes(info.dwFileAttributes);
    // Folders keep the default size. Other entries get the 64-bit size joined from its halves:
    // high 1 and low 5 give 4294967301.
    if (s.kind != EntryKind::Folder)
        s.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    s.modifiedNs = FileTimeToUnixNs(info.ftLastWriteTime);
    s.createdNs = FileTimeToUnixNs(info.ftCreationTime);
    s.device = info.dwVolumeSerialNumber;
    s.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    s.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    s.mountId = info.dwVolumeSerialNumber;
    // A zero link count is reported as 1.
    s.links = info.nNumberOfLinks ? info.nNumberOfLinks : 1;
    return s;
}

std::optional<EntryStatus> StatusOfUnfollowed(HANDLE h, const std::wstring& longPath) {
    auto s = StatusOfHandle(h);
    // The path is checked again only when the handle did not already say Symlink. A reparse
    // attribute then overrides the kind and sets the size to 0.
    if (s && s->kind != EntryKind::Symlink) {
        const DWORD a = GetFileAttributesW(longPath.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
            s->kind = EntryKind::Symlink;
            s->size = 0;
        }
    }
    return s;
}

std::optional<EntryStatus> StatusOfPath(const std::wstring& longPath, bool follow) {
    Handle h = OpenForInfo(longPath, follow);
    if (h.valid()) return follow ? StatusOfHandle(h.get()) : StatusOfUnfollowed(h.get(), longPath);
    // Some entries (the page file, a file opened without any sharing by its owner)
    // refuse even this open: their attributes still come from the folder.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // In this fallback, device, inode, mountId and links keep EntryStatus's defaults, because the
    // attribute data carries no identity.
    if (!GetFileAttributesExW(longPath.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    EntryStatus s;
    s.kind = KindOfAttributes(data.dwFileAttributes);
    if (s.kind != EntryKind::Folder) s.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    s.modifiedNs = FileTimeToUnixNs(data.ftLastWriteTime);
    s.createdNs = FileTimeToUnixNs(data.ftCreationTime);
    s.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return s;
}

DWORD AttributesOf(const std::wstring& longPath) { return GetFileAttributesW(longPath.c_str()); }

// Besides the two not-found codes, an invalid name, an unreachable network path and
// ERROR_DIRECTORY also count as missing.
bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_DIRECTORY;
}

}  // namespace tidyrex::platform::win
