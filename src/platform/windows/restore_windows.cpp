// Putting removed items back on Windows. Every step refuses to replace an entry: a move
// with MoveFileExW without MOVEFILE_REPLACE_EXISTING, a new file with CREATE_NEW.
// The Recycle Bin is the shell's: its $I records in "$Recycle.Bin\<SID>" are not read
// here, so FindInTrash and ReadTrashedEntry find nothing, and an item recycled is put
// back with the bin's own Restore command.

#include <ctime>

#include "platform/file_ops.h"
#include "platform/restore.h"
#include "platform/trash.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;
using win::LongPath;

namespace {

bool present(const fs::path& p) {
    if (win::AttributesOf(LongPath(p)) != INVALID_FILE_ATTRIBUTES) return true;
    return !win::IsMissingError(GetLastError());
}

PutBackResult failed(std::string* error, const std::string& why) {
    if (error) *error = why;
    return PutBackResult::Failed;
}

fs::path normalised(const fs::path& p) {
    std::wstring s = win::WinPath(fs::absolute(p).lexically_normal());
    while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/')) s.pop_back();
    return fs::path(s);
}

// Windows names ignore case.
bool sameText(const fs::path& a, const fs::path& b) {
    const std::wstring& x = a.native();
    const std::wstring& y = b.native();
    return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

fs::path resolvedFolders(const fs::path& p) {
    std::error_code ec;
    fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    return ec ? p : fs::path(win::WinPath(parent)) / p.filename();
}

// FILETIME counts 100 ns steps since 1601.
FILETIME fileTimeOf(std::int64_t unixNs) {
    const std::int64_t ticks = unixNs / 100 + 116444736000000000LL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xffffffffu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return ft;
}

bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)), written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::optional<TrashedEntry> ReadTrashedEntry(const fs::path&) { return std::nullopt; }

std::vector<TrashedEntry> FindInTrash(const fs::path&, const fs::path&) { return {}; }

std::vector<fs::path> TrashFoldersOf(const fs::path&, const fs::path&) { return {}; }

bool SameOriginalPath(const fs::path& a, const fs::path& b) {
    const fs::path na = normalised(a), nb = normalised(b);
    return sameText(na, nb) || sameText(resolvedFolders(na), resolvedFolders(nb));
}

PutBackResult PutBack(const fs::path& from, const fs::path& to, std::string* error) {
    if (!present(from)) return PutBackResult::Missing;
    if (present(to)) return PutBackResult::Taken;
    std::string why;
    if (!CreateFolders(to.parent_path(), &why)) return failed(error, "cannot make " + to.parent_path().string() + ": " + why);
    // No MOVEFILE_REPLACE_EXISTING: an entry that appeared at `to` meanwhile stays.
    if (MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return PutBackResult::Done;
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return PutBackResult::Taken;
    if (win::IsMissingError(e) && !present(from)) return PutBackResult::Missing;
    return failed(error, win::ErrorText(e));
}

// Windows has no POSIX mode: only a mode without any write bit is kept, as read-only.
PutBackResult WriteNewFile(const fs::path& to, std::string_view bytes, std::uint32_t mode,
                           std::optional<std::int64_t> modifiedNs, std::string* error) {
    if (present(to)) return PutBackResult::Taken;
    std::string why;
    if (!CreateFolders(to.parent_path(), &why)) return failed(error, "cannot make " + to.parent_path().string() + ": " + why);
    const std::wstring path = LongPath(to);
    win::Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return PutBackResult::Taken;
        return failed(error, win::ErrorText(e));
    }
    bool ok = writeAll(h.get(), bytes);
    if (ok && modifiedNs) {
        const FILETIME ft = fileTimeOf(*modifiedNs);
        ok = SetFileTime(h.get(), nullptr, nullptr, &ft) != 0;
    }
    ok = ok && FlushFileBuffers(h.get());
    const DWORD e = GetLastError();
    h = win::Handle();
    if (ok && (mode & 0222) == 0) ok = SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
    if (!ok) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());  // ours: made with CREATE_NEW above
        return failed(error, win::ErrorText(e));
    }
    return PutBackResult::Done;
}

fs::path FreeRestoredName(const fs::path& to) {
    const fs::path folder = to.parent_path();
    std::wstring stem = to.filename().native(), ext;
    // "a.txt" -> "a (restored).txt"; a leading dot is no extension (".gitconfig").
    const std::size_t dot = stem.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) {
        ext = stem.substr(dot);
        stem.resize(dot);
    }
    for (int n = 1; n < 10000; ++n) {
        std::wstring mark = n == 1 ? L" (restored)" : L" (restored " + std::to_wstring(n) + L")";
        fs::path candidate = folder / (stem + mark + ext);
        if (!present(candidate)) return candidate;
    }
    return {};
}

// No info files are read on Windows (see the top): nothing to forget.
void ForgetTrashInfo(const fs::path& infoFile) {
    if (!infoFile.empty()) DeleteFileW(LongPath(infoFile).c_str());
}

}  // namespace tidyrex::platform
