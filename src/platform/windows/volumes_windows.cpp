// The drives of this computer: letters, drive types, sizes, labels, and which one
// holds Windows (the drive of WINDIR).

#include <windows.h>

#include "platform/system.h"
#include "platform/windows/user_folders.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {
namespace {

VolumeKind kindOf(UINT type) {
    switch (type) {
    case DRIVE_FIXED: return VolumeKind::Fixed;
    case DRIVE_REMOVABLE: return VolumeKind::Removable;
    case DRIVE_REMOTE: return VolumeKind::Remote;
    case DRIVE_CDROM: return VolumeKind::CDROM;
    case DRIVE_RAMDISK: return VolumeKind::RAM;
    default: return VolumeKind::Unknown;
    }
}

class WindowsVolumes final : public Volumes {
public:
    // Lists each drive root the system reports, skipping roots that have no directory. Label, file
    // system and sizes keep their defaults when a query fails, and ready is true only once the
    // size query has worked.
    std::vector<Volume> list() const override {
        std::vector<Volume> out;
        wchar_t drives[27 * 4 + 1];
        DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives)) - 1, drives);
        if (n == 0 || n >= std::size(drives)) return out;
        std::string windir = win::Variable("WINDIR").value_or("");
        // A drive without a medium must not ask the user to insert one.
        UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
        // Walks the zero-ended strings until the empty one that closes the list.
        for (const wchar_t* d = drives; *d; d += wcslen(d) + 1) {
            const std::wstring root = d;
            UINT type = GetDriveTypeW(root.c_str());
            if (type == DRIVE_NO_ROOT_DIR) continue;
            Volume v;
            v.root = win::FromWide(root);
            v.device = win::Utf8(root.substr(0, 2));
            v.kind = kindOf(type);
            wchar_t label[MAX_PATH + 1] = {}, fileSystem[MAX_PATH + 1] = {};
            if (GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem,
                                      MAX_PATH + 1)) {
                v.label = win::Utf8(label);
                v.fileSystem = win::Utf8(fileSystem);
            }
            ULARGE_INTEGER freeToUser{}, total{}, totalFree{};
            if (GetDiskFreeSpaceExW(root.c_str(), &freeToUser, &total, &totalFree)) {
                v.totalBytes = total.QuadPart;
                // freeBytes is the space available to the calling user, which quotas can make
                // smaller than the drive's total free space.
                v.freeBytes = freeToUser.QuadPart;
                v.ready = true;
            }
            // The system drive: its letter is the first character of WINDIR.
            v.system = !windir.empty() && (windir[0] | 0x20) == (static_cast<char>(root[0]) | 0x20);
            out.push_back(std::move(v));
        }
        SetErrorMode(oldMode);
        return out;
    }
};

}  // namespace

std::unique_ptr<Volumes> MakeSystemVolumes() { return std::make_unique<WindowsVolumes>(); }

}  // namespace tidyrex::platform
