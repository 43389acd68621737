// Whole-file reads and crash-safe writes on Windows: a temporary file beside the target,
// flushed, then MoveFileExW over it (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
// The record of a run is opened without write sharing: that is its lock.

#include <random>

#include "platform/file_io.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;
using win::LongPath;

namespace {

// Whole-file reads open with full sharing, accept only disk files that are not folders (through
// regularSize), and read up to the real end of the file. WriteFileAtomic resolves a link to its
// final target, creates a new randomly named temporary file beside it, writes and flushes it,
// closes it and then moves it over the target; on any failure it deletes the temporary file.
// CreateAppendFile makes a new record with read-only sharing, which is the lock IsHeldByWriter
// detects and which makes AppendToFile fail while the writer holds the file.
win::Handle openRead(const fs::path& path) {
    return win::Handle(CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// The size of an open regular file (a disk file that is no folder), or nullopt.
std::optional<std::uint64_t> regularSize(HANDLE h) {
    // Pipes and character devices (the console, "NUL") are not FILE_TYPE_DISK and are refused.
    if (GetFileType(h) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Reads until ReadFile reports 0 bytes, so a file that grew after its size was read is read in
// full.
bool readAll(HANDLE h, std::string& out) {
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) return false;
        if (got == 0) return true;
        out.append(buffer, got);
    }
}

bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so chunks are capped at 1 GiB; a write of zero bytes
        // counts as a failure so the loop cannot spin.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)), written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Always returns false, so callers can write `return fail(...)`.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The file a link names, so that a link stays a link when its file is replaced.
fs::path finalTarget(const fs::path& path) {
    const std::wstring p = LongPath(path);
    const DWORD a = win::AttributesOf(p);
    // A missing path or one that is no reparse point is used as it stands.
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return fs::path(win::WinPath(path));
    win::Handle h = win::OpenForInfo(p, true);
    if (!h.valid()) return fs::path(win::WinPath(path));
    std::wstring buffer(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    // 0 means failure, and a count at or above the buffer size means the buffer was too small;
    // both fall back to the path itself.
    if (n == 0 || n >= buffer.size()) return fs::path(win::WinPath(path));
    buffer.resize(n);
    return win::FromWide(buffer);
}

class WindowsAppendFile final : public AppendFile {
public:
    explicit WindowsAppendFile(win::Handle h) : h_(std::move(h)) {}
    bool append(std::string_view bytes) override { return writeAll(h_.get(), bytes); }
    bool sync() override { return FlushFileBuffers(h_.get()) != 0; }

private:
    win::Handle h_;
};

}  // namespace

std::optional<std::string> ReadFileBytes(const fs::path& path) {
    win::Handle h = openRead(path);
    if (!h.valid() || !regularSize(h.get())) return std::nullopt;
    std::string out;
    if (!readAll(h.get(), out)) return std::nullopt;
    return out;
}

std::optional<std::string> ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    win::Handle h = openRead(path);
    if (!h.valid()) return std::nullopt;
    auto size = regularSize(h.get());
    if (!size) return std::nullopt;
    // The size is checked before reading and again after, since the file may grow in between.
    if (*size > maxBytes) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    std::string out;
    if (!readAll(h.get(), out)) return std::nullopt;
    if (out.size() > maxBytes) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> ReadFileTail(const fs::path& path, std::size_t count) {
    win::Handle h = openRead(path);
    if (!h.valid()) return std::nullopt;
    auto size = regularSize(h.get());
    if (!size) return std::nullopt;
    LARGE_INTEGER at;
    // A count beyond the size starts at 0 and returns the whole file: size 10 with count 16 reads
    // all 10 bytes.
    at.QuadPart = static_cast<LONGLONG>(*size > count ? *size - count : 0);
    if (!SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN)) return std::nullopt;
    std::string out;
    if (!readAll(h.get(), out)) return std::nullopt;
    return out;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
    const fs::path target = finalTarget(path);
    std::mt19937 random(std::random_device{}());
    fs::path temp;
    win::Handle h;
    // CREATE_NEW never overwrites: only ERROR_FILE_EXISTS retries with a new random suffix, up to
    // 16 times, and any other error ends the loop.
    for (int attempt = 0; attempt < 16 && !h.valid(); ++attempt) {
        temp = target;
        temp += L".tmp-" + std::to_wstring(random() % 1000000);
        h = win::Handle(CreateFileW(LongPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.valid() && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!h.valid()) return fail(error, "cannot create a file beside " + target.string() + ": " +
                                           win::ErrorText(GetLastError()));
    // The flush puts the content on disk before the name switches, so the target holds either the
    // old or the new bytes.
    if (!writeAll(h.get(), bytes) || !FlushFileBuffers(h.get())) {
        const std::string why = win::ErrorText(GetLastError());
        h = win::Handle();
        DeleteFileW(LongPath(temp).c_str());
        return fail(error, "cannot write " + target.string() + ": " + why);
    }
    // The temporary file was opened without sharing, so its handle is closed before the move.
    h = win::Handle();
    if (!MoveFileExW(LongPath(temp).c_str(), LongPath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string why = win::ErrorText(GetLastError());
        DeleteFileW(LongPath(temp).c_str());
        return fail(error, "cannot replace " + target.string() + ": " + why);
    }
    return true;
}

std::unique_ptr<AppendFile> CreateAppendFile(const fs::path& path, std::string* error, bool* exists) {
    if (exists) *exists = false;
    // CREATE_NEW makes the call fail on an existing record; sharing for reading only is the lock
    // that IsHeldByWriter tests.
    win::Handle h(CreateFileW(LongPath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        const DWORD e = GetLastError();
        if (exists) *exists = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
        fail(error, path.string() + ": " + win::ErrorText(e));
        return nullptr;
    }
    return std::make_unique<WindowsAppendFile>(std::move(h));
}

// Opened for appending with read and write sharing (no lock); anything but a disk file
// (a device such as "NUL", a pipe, a folder) is refused.
std::unique_ptr<AppendFile> OpenAppendFile(const fs::path& path, std::string* error) {
    // OPEN_ALWAYS creates a missing file; FILE_READ_ATTRIBUTES allows regularSize to query the
    // handle.
    win::Handle h(CreateFileW(LongPath(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        fail(error, "cannot open " + path.string() + ": " + win::ErrorText(GetLastError()));
        return nullptr;
    }
    if (!regularSize(h.get())) {
        fail(error, path.string() + " is not a regular file");
        return nullptr;
    }
    return std::make_unique<WindowsAppendFile>(std::move(h));
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
    // Only an existing file is opened; while the writer holds it with read-only sharing, this open
    // is refused and false is returned.
    win::Handle h(CreateFileW(LongPath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return false;
    return writeAll(h.get(), bytes) && FlushFileBuffers(h.get());
}

// The writer shares its file for reading only: an open for writing is refused meanwhile.
bool IsHeldByWriter(const fs::path& path) {
    win::Handle h(CreateFileW(LongPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A missing file or any other error gives false: only a sharing violation means a writer holds
    // it.
    return !h.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace tidyrex::platform
