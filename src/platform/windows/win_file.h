#pragma once
// File status and handles on Windows. Reparse points (symbolic links, junctions,
// mount points) are links here: they are reported as such and never followed
// unless a call says so.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_ops.h"

namespace tidyrex::platform::win {

// A handle closed at the end of its life.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Handle& operator=(Handle&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_) CloseHandle(h_);
    }
    bool valid() const { return h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = nullptr;
};

// Kind of an entry from its attributes: any reparse point is a link.
EntryKind KindOfAttributes(DWORD attributes);
// Opens a file or folder for reading its information only (any sharing), the final
// reparse point not followed unless follow.
Handle OpenForInfo(const std::wstring& longPath, bool follow);
// The entry's status from an open handle (identity: volume serial and file index).
std::optional<EntryStatus> StatusOfHandle(HANDLE h);
// The same for a handle opened on longPath without following it: a reparse point is a
// link even where the handle's own attributes do not say so (Wine's Unix links).
std::optional<EntryStatus> StatusOfUnfollowed(HANDLE h, const std::wstring& longPath);
// The status of the entry at a long path.
std::optional<EntryStatus> StatusOfPath(const std::wstring& longPath, bool follow);
// The attributes, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::wstring& longPath);
// True when the last error says that the entry or a folder on its way is missing.
bool IsMissingError(DWORD error);

}  // namespace tidyrex::platform::win
