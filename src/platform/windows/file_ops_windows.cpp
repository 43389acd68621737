// File and folder operations of the removal and the scan on Windows. Every call takes
// the "\\?\" form of the path, so paths longer than MAX_PATH work; reparse points
// (symbolic links, junctions, mount points) are removed as links and never entered.
// Windows has no folder handles to act relative to: a placed entry keeps its full
// path, and PlaceEntry refuses a reparse point on the way below the root.

#include <random>
#include <vector>

#include "platform/file_ops.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_listing.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;
using win::LongPath;

namespace {

std::string reasonOf(DWORD error) { return win::ErrorText(error); }

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Removes a regular file, clearing the read-only attribute as the shell's delete does.
bool deleteFile(const std::wstring& path, DWORD attributes, std::string& reason) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileW(path.c_str())) return true;
    const DWORD e = GetLastError();
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes);
    reason = reasonOf(e);
    return false;
}

// A link (any reparse point) goes as a link: a folder link with RemoveDirectoryW, which
// never touches what it points to.
bool deleteLink(const std::wstring& path, DWORD attributes, std::string& reason) {
    BOOL ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    // Wine shows a Unix link to a folder as a folder reparse point, but removes it only
    // as a file; on Windows DeleteFileW refuses a folder link, so this never reaches one.
    if (!ok && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ok = DeleteFileW(path.c_str());
    if (!ok) reason = reasonOf(GetLastError());
    return ok;
}

bool overwriteHandle(HANDLE h, std::uint64_t size, std::string* error) {
    std::mt19937_64 random(std::random_device{}());
    std::vector<std::uint64_t> block(8192);
    for (int pass = 0; pass < 3; ++pass) {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) return fail(error, reasonOf(GetLastError()));
        for (std::uint64_t done = 0; done < size;) {
            for (auto& w : block) w = random();
            const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(size - done, block.size() * 8));
            DWORD written = 0;
            if (!WriteFile(h, block.data(), chunk, &written, nullptr) || written != chunk)
                return fail(error, reasonOf(GetLastError()));
            done += chunk;
        }
        if (!FlushFileBuffers(h)) return fail(error, reasonOf(GetLastError()));
    }
    return true;
}

// Overwrites a regular file of one link in place; refuses the rest.
bool overwrite(const std::wstring& path, std::string* error, bool* otherLinks = nullptr) {
    win::Handle h(CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!h.valid()) return fail(error, reasonOf(GetLastError()));
    auto st = win::StatusOfHandle(h.get());
    if (!st || st->kind != EntryKind::File) return fail(error, "not a regular file");
    if (st->links > 1) {
        if (otherLinks) *otherLinks = true;
        return fail(error, "the file has other hard links");
    }
    return overwriteHandle(h.get(), st->size, error);
}

struct TreeOp {
    bool secure = false;
    std::vector<OpFailure>* failures = nullptr;
    std::vector<fs::path>* notOverwritten = nullptr;
    std::vector<OpFailure>* partlyOverwritten = nullptr;
};

// Removes the entry at path; true when it no longer exists.
bool removeAt(const std::wstring& path, TreeOp& op) {
    const DWORD attributes = win::AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (win::IsMissingError(e)) return true;
        op.failures->push_back({win::FromWide(path), reasonOf(e)});
        return false;
    }
    std::string reason;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (deleteLink(path, attributes, reason)) return true;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        bool all = true;
        std::vector<std::wstring> children;
        DWORD listError = win::ListNames(path, [&](const WIN32_FIND_DATAW& d) {
            children.push_back(win::JoinPath(path, d.cFileName));
            return true;
        });
        if (listError != ERROR_SUCCESS) {
            op.failures->push_back({win::FromWide(path), reasonOf(listError)});
            return false;
        }
        for (const auto& child : children) all = removeAt(child, op) && all;
        if (!all) return false;  // the folder stays with what is left; those were reported
        if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (RemoveDirectoryW(path.c_str())) return true;
        reason = reasonOf(GetLastError());
    } else {
        bool overwritten = true;
        std::string why;
        if (op.secure) {
            bool otherLinks = false;
            if (!overwrite(path, &why, &otherLinks)) {
                // Other links keep the content: only this name goes.
                if (otherLinks) op.notOverwritten->push_back(win::FromWide(path));
                else overwritten = false;
            }
        }
        if (deleteFile(path, attributes, reason)) {
            // The user chose its removal: an overwrite that could not finish is told, and
            // the file goes all the same.
            if (!overwritten && op.partlyOverwritten) op.partlyOverwritten->push_back({win::FromWide(path), why});
            return true;
        }
    }
    op.failures->push_back({win::FromWide(path), reason});
    return false;
}

std::wstring placedPath(const PlacedEntry& e) { return LongPath(e.realPath()); }

}  // namespace

std::optional<EntryStatus> StatEntry(const fs::path& path) { return win::StatusOfPath(LongPath(path), false); }

std::optional<EntryStatus> StatTarget(const fs::path& path) { return win::StatusOfPath(LongPath(path), true); }

bool EntryExists(const fs::path& path) {
    if (win::AttributesOf(LongPath(path)) != INVALID_FILE_ATTRIBUTES) return true;
    return !win::IsMissingError(GetLastError());
}

PlacedEntry& PlacedEntry::operator=(PlacedEntry&& o) noexcept {
    folder_ = o.folder_;
    name_ = std::move(o.name_);
    path_ = std::move(o.path_);
    realPath_ = std::move(o.realPath_);
    o.folder_ = -1;
    return *this;
}

PlacedEntry::~PlacedEntry() = default;

PlaceResult PlaceEntry(const fs::path& root, const fs::path& path) {
    PlaceResult r;
    const fs::path normal = fs::path(win::WinPath(path));
    if (!normal.has_filename()) {
        r.detail = "no entry named in " + normal.string();
        return r;
    }
    const fs::path rootNormal = root.empty() ? fs::path() : fs::path(win::WinPath(root));
    // The folders between the root and the entry must be real folders, not links.
    fs::path rel = rootNormal.empty() ? fs::path() : normal.parent_path().lexically_relative(rootNormal);
    fs::path folder = normal.parent_path();
    if (!rootNormal.empty() && !rel.empty() && *rel.begin() != "..") {
        fs::path step = rootNormal;
        for (const auto& part : rel) {
            if (part == ".") continue;
            step /= part;
            const DWORD a = win::AttributesOf(LongPath(step));
            if (a == INVALID_FILE_ATTRIBUTES) {
                r.error = win::IsMissingError(GetLastError()) ? PlaceError::NotFound : PlaceError::Failed;
                r.detail = step.string() + ": " + win::ErrorText(GetLastError());
                return r;
            }
            if ((a & FILE_ATTRIBUTE_REPARSE_POINT) || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
                r.error = PlaceError::LinkOnTheWay;
                r.detail = step.string() + " is a link or no folder";
                return r;
            }
        }
    }
    const DWORD a = win::AttributesOf(LongPath(folder));
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        r.error = a == INVALID_FILE_ATTRIBUTES && !win::IsMissingError(GetLastError()) ? PlaceError::Failed
                                                                                       : PlaceError::NotFound;
        r.detail = folder.string() + ": the folder cannot be opened";
        return r;
    }
    r.entry.emplace(0, win::Utf8(normal.filename().native()), normal, normal);
    r.error = PlaceError::None;
    return r;
}

std::optional<EntryStatus> StatEntry(const PlacedEntry& entry, bool* missing) {
    auto st = win::StatusOfPath(placedPath(entry), false);
    if (!st && missing) *missing = win::IsMissingError(GetLastError());
    return st;
}

// A volume mounted on a folder is a reparse point, and so a link here: never entered.
bool IsMountPoint(const PlacedEntry&) { return false; }

namespace {

// A folder is a volume's mount point when the system names a volume for it (a junction
// to another folder is not).
bool isVolumeMountPoint(std::wstring path) {
    if (path.empty() || path.back() != L'\\') path += L'\\';
    wchar_t volume[MAX_PATH];
    return GetVolumeNameForVolumeMountPointW(path.c_str(), volume, MAX_PATH) != 0;
}

// The folders volumes are mounted on (drive letters too), from the system's volume list.
std::optional<std::vector<std::wstring>> volumeMountFolders() {
    std::vector<std::wstring> out;
    wchar_t volume[MAX_PATH];
    HANDLE find = FindFirstVolumeW(volume, MAX_PATH);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    do {
        std::wstring names(1024, L'\0');
        DWORD length = 0;
        if (!GetVolumePathNamesForVolumeNameW(volume, names.data(), static_cast<DWORD>(names.size()), &length)) continue;
        for (const wchar_t* n = names.c_str(); *n; n += wcslen(n) + 1) out.emplace_back(n);
    } while (FindNextVolumeW(find, volume, MAX_PATH));
    FindVolumeClose(find);
    return out;
}

}  // namespace

// A volume mounted on a folder at or below the entry (a rename would carry it along):
// the entry itself is asked, then the system's list of volume mount folders. Junctions
// and other links are links, moved as links, and do not count.
bool HoldsMount(const PlacedEntry& entry, std::string* where) {
    const std::wstring path = placedPath(entry);
    const DWORD a = win::AttributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && isVolumeMountPoint(path)) {
        if (where) *where = entry.path().string();
        return true;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return false;  // a link: never entered
    auto folders = volumeMountFolders();
    if (!folders) {
        if (where) *where = "the volume list cannot be read for " + entry.path().string();
        return true;
    }
    std::wstring place = win::WinPath(entry.realPath());
    if (place.empty() || place.back() != L'\\') place += L'\\';
    for (const auto& f : *folders) {
        if (f.size() > place.size() &&
            CompareStringOrdinal(f.data(), static_cast<int>(place.size()), place.data(), static_cast<int>(place.size()),
                                 TRUE) == CSTR_EQUAL) {
            if (where) *where = win::Utf8(f);
            return true;
        }
    }
    return false;
}

// The lock files the programs' Windows builds hold open without sharing while they
// run: Firefox and Thunderbird "parent.lock", Chromium and its kin "lockfile".
std::optional<std::string> HeldProgramLock(const fs::path& folder) {
    for (const char* name : {"parent.lock", "lockfile"}) {
        const std::wstring p = LongPath(folder / name);
        if (win::AttributesOf(p) == INVALID_FILE_ATTRIBUTES) continue;
        win::Handle h(CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h.valid() && GetLastError() == ERROR_SHARING_VIOLATION) return std::string(name);
    }
    return std::nullopt;
}

bool IsEmptyFolder(const PlacedEntry& entry) {
    const std::wstring path = placedPath(entry);
    const DWORD a = win::AttributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT) || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    bool empty = true;
    if (win::ListNames(path, [&](const WIN32_FIND_DATAW&) { return empty = false; }) != ERROR_SUCCESS) return false;
    return empty;
}

bool RemoveEmptyFolder(const PlacedEntry& entry, bool* notEmpty, std::string* error) {
    if (notEmpty) *notEmpty = false;
    if (RemoveDirectoryW(placedPath(entry).c_str())) return true;
    const DWORD e = GetLastError();
    if (notEmpty) *notEmpty = e == ERROR_DIR_NOT_EMPTY;
    return fail(error, reasonOf(e));
}

// In use: the file cannot be opened without sharing (another process holds it open).
bool IsFileInUse(const fs::path& path) {
    const std::wstring p = LongPath(path);
    const DWORD a = win::AttributesOf(p);
    if (a == INVALID_FILE_ATTRIBUTES || (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) return false;
    win::Handle h(CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (h.valid()) return false;
    const DWORD e = GetLastError();
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

bool SupportsRemovalAtRestart() { return true; }

bool ScheduleRemovalAtRestart(const fs::path& path) {
    // MOVEFILE_DELAY_UNTIL_REBOOT does not take the "\\?\" form.
    return MoveFileExW(win::WinPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool RemoveTree(const PlacedEntry& entry, std::vector<OpFailure>& failures) {
    TreeOp op;
    op.failures = &failures;
    return removeAt(placedPath(entry), op);
}

bool RemoveTree(const fs::path& path, std::vector<OpFailure>& failures) {
    TreeOp op;
    op.failures = &failures;
    return removeAt(LongPath(path), op);
}

bool OverwriteFile(const fs::path& path, std::string* error) { return overwrite(LongPath(path), error); }

bool SecureRemoveTree(const PlacedEntry& entry, std::vector<OpFailure>& failures,
                      std::vector<fs::path>& notOverwritten, std::vector<OpFailure>& partlyOverwritten) {
    TreeOp op;
    op.secure = true;
    op.failures = &failures;
    op.notOverwritten = &notOverwritten;
    op.partlyOverwritten = &partlyOverwritten;
    return removeAt(placedPath(entry), op);
}

bool MoveEntry(const fs::path& from, const fs::path& to, std::string* error) {
    const std::wstring target = LongPath(to);
    if (win::AttributesOf(target) != INVALID_FILE_ATTRIBUTES) return fail(error, to.string() + " exists");
    // Without MOVEFILE_REPLACE_EXISTING an entry that appears meanwhile is not replaced;
    // across volumes the system copies a file and removes the source after the copy.
    if (MoveFileExW(LongPath(from).c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) return true;
    return fail(error, reasonOf(GetLastError()));
}

bool CreateFolders(const fs::path& path, std::string* error) {
    const fs::path normal(win::WinPath(path));
    fs::path step;
    for (const auto& part : normal) {
        step /= part;
        if (!step.has_relative_path()) continue;  // "C:\" and "\\server\share\"
        const std::wstring p = LongPath(step);
        const DWORD a = win::AttributesOf(p);
        if (a != INVALID_FILE_ATTRIBUTES) {
            if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return fail(error, step.string() + " is not a folder");
            continue;
        }
        if (!CreateDirectoryW(p.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return fail(error, step.string() + ": " + reasonOf(GetLastError()));
    }
    return true;
}

bool MoveIntoFolder(const PlacedEntry& entry, const fs::path& base, const fs::path& below, fs::path* movedTo,
                    std::string* error) {
    fs::path folder = below.empty() ? base : base / below;
    if (!CreateFolders(folder, error)) return false;
    const fs::path name = fs::path(win::Wide(entry.name()));
    const std::wstring stem = name.stem().native(), ext = name.extension().native();
    fs::path target = fs::path(win::WinPath(folder)) / name;
    for (int n = 2; win::AttributesOf(LongPath(target)) != INVALID_FILE_ATTRIBUTES; ++n)
        target = fs::path(win::WinPath(folder)) / (stem + L" (" + std::to_wstring(n) + L")" + ext);
    if (!MoveEntry(entry.realPath(), target, error)) return false;
    if (movedTo) *movedTo = target;
    return true;
}

}  // namespace tidyrex::platform
