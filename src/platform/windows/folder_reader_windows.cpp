// FolderReader on Windows: one FindFirstFileExW listing per folder. Windows has no
// folder handles to open entries relative to, so the reader keeps the folder's path;
// a child folder is entered only when the listing said it is a real folder (not a
// reparse point), and is checked again as it is opened.

#include <cstring>

#include "platform/folder_reader.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_listing.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace {

std::wstring childPath(const std::string& folder, std::string_view name) {
    std::wstring p = win::LongPath(win::Wide(folder));
    if (!p.empty() && p.back() != L'\\') p += L'\\';
    return p + win::Wide(name);
}

}  // namespace

FolderReader::~FolderReader() { close(); }

void FolderReader::close() { fd_ = -1; }

void FolderReader::swap(FolderReader& other) noexcept {
    std::swap(fd_, other.fd_);
    path_.swap(other.path_);
    std::swap(failure_, other.failure_);
    std::swap(device_, other.device_);
    std::swap(inode_, other.inode_);
    std::swap(mountId_, other.mountId_);
    entries_.swap(other.entries_);
    names_.swap(other.names_);
}

bool FolderReader::failed(int error) {
    failure_ = win::IsMissingError(static_cast<DWORD>(error)) || error == ERROR_DIRECTORY ? ReadFailure::Gone
                                                                                          : ReadFailure::Unreadable;
    fd_ = -1;
    return false;
}

bool FolderReader::read(const std::string& path, bool followLink) {
    close();
    entries_.clear();
    names_.clear();
    failure_ = ReadFailure::None;
    path_ = path;
    const std::wstring longPath = win::LongPath(win::Wide(path));
    win::Handle h = win::OpenForInfo(longPath, followLink);
    if (!h.valid()) return failed(static_cast<int>(GetLastError()));
    auto st = followLink ? win::StatusOfHandle(h.get()) : win::StatusOfUnfollowed(h.get(), longPath);
    if (!st || st->kind != EntryKind::Folder) return failed(ERROR_DIRECTORY);
    device_ = st->device;
    inode_ = st->inode;
    mountId_ = st->mountId;
    return load(0);
}

bool FolderReader::readChild(const FolderReader& parent, size_t index) {
    close();
    entries_.clear();
    names_.clear();
    failure_ = ReadFailure::None;
    if (parent.fd_ < 0) return failed(ERROR_INVALID_HANDLE);
    path_ = parent.path_;
    if (!path_.empty() && path_.back() != '\\' && path_.back() != '/') path_ += '\\';
    path_ += parent.name(index);
    const std::wstring longPath = win::LongPath(win::Wide(path_));
    win::Handle h = win::OpenForInfo(longPath, false);
    if (!h.valid()) return failed(static_cast<int>(GetLastError()));
    auto st = win::StatusOfUnfollowed(h.get(), longPath);
    // Swapped for a link or a file since the parent was listed: not entered.
    if (!st || st->kind != EntryKind::Folder) return failed(ERROR_DIRECTORY);
    device_ = st->device;
    inode_ = st->inode;
    mountId_ = st->mountId;
    return load(0);
}

bool FolderReader::load(int) {
    DWORD e = win::ListNames(win::LongPath(win::Wide(path_)), [&](const WIN32_FIND_DATAW& d) {
        std::string name = win::Utf8(d.cFileName);
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()),
                            win::KindOfAttributes(d.dwFileAttributes)});
        names_ += name;
        names_.push_back('\0');
        return true;
    });
    if (e != ERROR_SUCCESS) {
        entries_.clear();
        names_.clear();
        return failed(static_cast<int>(e));
    }
    fd_ = 0;
    return true;
}

std::optional<EntryStatus> FolderReader::status(size_t i) const {
    if (fd_ < 0) return std::nullopt;
    return win::StatusOfPath(childPath(path_, name(i)), false);
}

bool FolderReader::isEmptyFolder(size_t i) const {
    if (fd_ < 0 || entries_[i].kind != EntryKind::Folder) return false;
    bool empty = true;
    if (win::ListNames(childPath(path_, name(i)), [&](const WIN32_FIND_DATAW&) { return empty = false; }) !=
        ERROR_SUCCESS)
        return false;
    return empty;
}

// A volume mounted on a folder is a reparse point: listed as a link, never entered.
bool FolderReader::isMountPoint(size_t) const { return false; }

size_t FolderReader::readHead(size_t i, char* buffer, size_t size) const {
    if (fd_ < 0 || entries_[i].kind != EntryKind::File) return 0;
    win::Handle h(CreateFileW(childPath(path_, name(i)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return 0;
    size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(h.get(), buffer + done, static_cast<DWORD>(size - done), &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

// The freedesktop trash folders do not exist on Windows.
std::vector<std::string> VolumeTrashFoldersOf(const std::string&) { return {}; }

}  // namespace tidyrex::platform
