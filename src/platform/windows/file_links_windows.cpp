// Hard links on Windows by CreateHardLinkW under a temporary name beside the copy,
// renamed over it after a byte comparison. Reflinks are refused: block cloning exists
// only on ReFS (FSCTL_DUPLICATE_EXTENTS_TO_FILE) and is not used here. Owners and POSIX
// modes do not exist on Windows: a mode without write bits becomes the read-only attribute.

#include <cstring>
#include <vector>

#include "platform/file_links.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;
using win::LongPath;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

win::Handle openRead(const fs::path& p) {
    return win::Handle(CreateFileW(LongPath(p).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// A temporary name beside the copy, hidden and not one a user picks.
fs::path temporaryPath(const fs::path& copy, int attempt) {
    std::wstring name = fs::path(win::WinPath(copy)).filename().native();
    if (name.size() > 180) name.resize(180);
    return fs::path(win::WinPath(copy)).parent_path() /
           (L"." + name + L".tidyrex-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
}

// Up to size bytes (fewer only at the end); false on an error.
bool readFull(HANDLE h, char* buf, DWORD size, DWORD& got) {
    got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(h, buf + got, size - got, &n, nullptr)) return false;
        if (n == 0) break;
        got += n;
    }
    return true;
}

bool rewind(HANDLE h) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) != 0;
}

// Whether the two open files hold the same bytes, read from the start.
bool sameBytes(HANDLE a, HANDLE b, std::string& why) {
    if (!rewind(a) || !rewind(b)) {
        why = win::ErrorText(GetLastError());
        return false;
    }
    std::vector<char> x(1 << 16), y(1 << 16);
    for (;;) {
        DWORD n = 0, m = 0;
        if (!readFull(a, x.data(), static_cast<DWORD>(x.size()), n) ||
            !readFull(b, y.data(), static_cast<DWORD>(y.size()), m)) {
            why = win::ErrorText(GetLastError());
            return false;
        }
        if (n != m || std::memcmp(x.data(), y.data(), n) != 0) {
            why = "the bytes differ";
            return false;
        }
        if (n == 0) return true;
    }
}

LinkOutcome outcome(LinkResult r, std::string detail = {}) {
    LinkOutcome o;
    o.result = r;
    o.detail = std::move(detail);
    return o;
}

bool sameIdentity(const EntryStatus& a, const EntryStatus& b) { return a.device == b.device && a.inode == b.inode; }

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
    auto x = win::StatusOfPath(LongPath(a), true), y = win::StatusOfPath(LongPath(b), true);
    return x && y && x->inode != 0 && sameIdentity(*x, *y);
}

LinkOutcome ReplaceByLink(const fs::path& kept, const fs::path& copy, LinkKind kind,
                          const std::function<void()>& beforeReplace) {
    win::Handle keptH = openRead(kept);
    if (!keptH.valid()) return outcome(LinkResult::Failed, kept.string() + ": " + win::ErrorText(GetLastError()));
    win::Handle copyH = openRead(copy);
    if (!copyH.valid()) return outcome(LinkResult::Failed, copy.string() + ": " + win::ErrorText(GetLastError()));
    auto ks = win::StatusOfUnfollowed(keptH.get(), LongPath(kept));
    auto cs = win::StatusOfUnfollowed(copyH.get(), LongPath(copy));
    if (!ks || !cs) return outcome(LinkResult::Failed, win::ErrorText(GetLastError()));
    if (ks->kind != EntryKind::File || cs->kind != EntryKind::File) return outcome(LinkResult::Failed, "not a regular file");
    if (sameIdentity(*ks, *cs)) return outcome(LinkResult::AlreadyLinked, "already hard links of one file");
    if (ks->device != cs->device) return outcome(LinkResult::OtherFileSystem, "the kept copy lies on another volume");
    if (ks->size != cs->size) return outcome(LinkResult::Differs, "the sizes differ");
    if (kind == LinkKind::Reflink)
        return outcome(LinkResult::Refused, "block sharing (reflinks) is not available on Windows");

    // The link under a temporary name first; a stray temporary of an earlier run is left alone.
    fs::path temp;
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
        fs::path candidate = temporaryPath(copy, attempt);
        if (CreateHardLinkW(LongPath(candidate).c_str(), LongPath(kept).c_str(), nullptr)) {
            temp = candidate;
        } else if (const DWORD e = GetLastError(); e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) {
            return outcome(LinkResult::Failed, win::ErrorText(e));
        }
    }
    if (temp.empty()) return outcome(LinkResult::Failed, "no free temporary name beside " + copy.string());
    auto drop = [&](LinkResult r, std::string why) {
        DeleteFileW(LongPath(temp).c_str());
        return outcome(r, std::move(why));
    };
    auto ts = win::StatusOfPath(LongPath(temp), false);
    if (!ts || !sameIdentity(*ts, *ks)) return drop(LinkResult::Failed, "the kept copy changed while being linked");

    if (beforeReplace) beforeReplace();
    // The last look: both still hold the same bytes and the path still names the copy opened.
    auto now = win::StatusOfHandle(copyH.get());
    if (!now || now->size != cs->size || now->modifiedNs != cs->modifiedNs) return drop(LinkResult::Differs, "the copy changed");
    std::string why;
    if (!sameBytes(keptH.get(), copyH.get(), why)) return drop(LinkResult::Differs, why);
    auto at = win::StatusOfPath(LongPath(copy), false);
    if (!at || !sameIdentity(*at, *cs)) return drop(LinkResult::Failed, "the copy was moved or replaced");
    // The copy's own handle goes first: a file held open is not replaced.
    copyH = win::Handle();
    if (!MoveFileExW(LongPath(temp).c_str(), LongPath(copy).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return drop(LinkResult::Failed, win::ErrorText(GetLastError()));
    LinkOutcome o = outcome(LinkResult::Linked);
    // The copy's content is no longer stored twice, unless other hard links of it keep it.
    if (cs->links <= 1) o.bytesFreed = cs->size;
    return o;
}

// Owner and group do not apply on Windows; the mode only as the read-only attribute.
bool MakeSeparateFile(const fs::path& path, std::optional<std::uint32_t> mode, std::optional<std::uint32_t>,
                      std::optional<std::uint32_t>, std::optional<std::int64_t> modifiedNs, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    win::Handle in = openRead(path);
    if (!in.valid()) return fail(win::ErrorText(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(in.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return fail("not a regular file");
    fs::path temp;
    win::Handle out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        temp = temporaryPath(path, attempt);
        out = win::Handle(CreateFileW(LongPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid() && GetLastError() != ERROR_FILE_EXISTS) return fail(win::ErrorText(GetLastError()));
    }
    if (!out.valid()) return fail("no free temporary name beside " + path.string());
    auto drop = [&](std::string why) {
        out = win::Handle();
        DeleteFileW(LongPath(temp).c_str());
        return fail(std::move(why));
    };
    std::vector<char> buf(1 << 16);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in.get(), buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr))
            return drop(win::ErrorText(GetLastError()));
        if (n == 0) break;
        DWORD written = 0;
        if (!WriteFile(out.get(), buf.data(), n, &written, nullptr) || written != n)
            return drop(win::ErrorText(GetLastError()));
    }
    FILETIME mtime = info.ftLastWriteTime;
    if (modifiedNs) {
        const std::uint64_t ticks = static_cast<std::uint64_t>(*modifiedNs / 100 + 116444736000000000LL);
        mtime.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
        mtime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    if (!SetFileTime(out.get(), nullptr, &info.ftLastAccessTime, &mtime) || !FlushFileBuffers(out.get()))
        return drop(win::ErrorText(GetLastError()));
    out = win::Handle();
    in = win::Handle();
    const bool readOnly = mode ? (*mode & 0222) == 0 : (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The old file is replaced; a read-only one only once its attribute is cleared.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(LongPath(path).c_str(), info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (!MoveFileExW(LongPath(temp).c_str(), LongPath(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD e = GetLastError();
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(LongPath(path).c_str(), info.dwFileAttributes);
        DeleteFileW(LongPath(temp).c_str());
        return fail(win::ErrorText(e));
    }
    if (readOnly) SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_READONLY);
    return true;
}

}  // namespace tidyrex::platform
