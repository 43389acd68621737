/*
 * Sets up and inspects Windows state for the seam tests through direct Win32, shell and COM calls.
 * It covers registry values, junctions built from a hand-filled reparse buffer, files held open,
 * existence checks and the Recycle Bin. Both Recycle Bin functions go through forEachRecycled,
 * which sets up COM and tears it down around each walk. It hands every item to a callback that can
 * stop the walk. Utf8 and Wide convert between the tests' narrow strings and the wide text the
 * Win32 calls take.
 */
#include "windows/windows_fixture.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <winioctl.h>

#include <cstring>
#include <cwctype>

namespace tidyrex::test::win {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    wchar_t buffer[MAX_PATH];
    // n is the count of characters copied without the terminator, so the wide string is built to
    // exactly that length.
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, n)).parent_path();
}

std::optional<RawValue> ReadRaw(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return std::nullopt;
    RawValue v;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and byte size. The second fills
    // the buffer, and the resize trims it to the size actually returned.
    LSTATUS s = RegQueryValueExW(k, name.c_str(), nullptr, &v.type, nullptr, &size);
    if (s == ERROR_SUCCESS) {
        v.bytes.resize(size);
        s = RegQueryValueExW(k, name.c_str(), nullptr, &v.type, v.bytes.data(), &size);
        v.bytes.resize(size);
    }
    // The key is closed on both paths before the status decides between a value and nullopt.
    RegCloseKey(k);
    if (s != ERROR_SUCCESS) return std::nullopt;
    return v;
}

void WriteRawString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
    // The byte count includes the terminating zero: "abc" is written as 8 bytes.
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

void DeleteRawKey(HKEY root, const std::wstring& key) { RegDeleteTreeW(root, key.c_str()); }

std::wstring TextOf(const RawValue& value) {
    // The byte count is halved into characters, with an odd trailing byte dropped. The text is
    // then cut at the first zero, so a stored terminator is not kept.
    std::wstring text(reinterpret_cast<const wchar_t*>(value.bytes.data()), value.bytes.size() / sizeof(wchar_t));
    if (auto zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
    return text;
}

namespace {

// The layout FSCTL_SET_REPARSE_POINT takes for a mount point (junction).
struct MountPointBuffer {
    DWORD ReparseTag;
    WORD ReparseDataLength;
    WORD Reserved;
    WORD SubstituteNameOffset;
    WORD SubstituteNameLength;
    WORD PrintNameOffset;
    WORD PrintNameLength;
    WCHAR PathBuffer[1024];
};

}  // namespace

bool MakeJunction(const fs::path& link, const fs::path& target) {
    // The junction has to start as a new, empty directory; an existing link path makes this fail.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the directory itself rather than following it, and backup
    // semantics allows a directory handle.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::wstring substitute = L"\\??\\" + target.wstring(), print = target.wstring();
    MountPointBuffer b{};
    b.ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
    b.SubstituteNameOffset = 0;
    b.SubstituteNameLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    b.PrintNameOffset = static_cast<WORD>(b.SubstituteNameLength + sizeof(wchar_t));
    b.PrintNameLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
    std::memcpy(b.PathBuffer, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(reinterpret_cast<char*>(b.PathBuffer) + b.PrintNameOffset, print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    // The 8 covers the four WORD offset and length fields. For target C:\x, the substitute is 16
    // bytes and the print offset is 18. That gives a print length of 8, a data length of 36 and 44
    // bytes sent.
    b.ReparseDataLength = static_cast<WORD>(8 + b.PrintNameOffset + b.PrintNameLength + sizeof(wchar_t));
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &b, b.ReparseDataLength + 8, nullptr, 0, &got, nullptr);
    CloseHandle(h);
    return ok != 0;
}

HeldFile::HeldFile(const fs::path& path)
    : h_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}

HeldFile::~HeldFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
}

bool Exists(const fs::path& path) {
    std::wstring p = path.wstring();
    // The "\\?\" prefix is added only when absent. It makes the wide call take the path as is,
    // beyond MAX_PATH.
    if (p.rfind(L"\\\\?\\", 0) != 0) p = L"\\\\?\\" + p;
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

std::wstring strretText(STRRET& s, LPCITEMIDLIST pidl) {
    wchar_t buffer[MAX_PATH * 2] = {};
    StrRetToBufW(&s, pidl, buffer, MAX_PATH * 2);
    return buffer;
}

std::wstring folderText(const fs::path& folder) {
    std::wstring f = folder.wstring();
    while (!f.empty() && (f.back() == L'\\' || f.back() == L'/')) f.pop_back();
    for (auto& c : f) c = static_cast<wchar_t>(std::towlower(c));
    return f;
}

// Calls visit(folder, item pidl, name, original location) for each item of the bin.
template <class Visit>
void forEachRecycled(Visit visit) {
    // COM is set up per walk and balanced by the CoUninitialize at the end.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellFolder* desktop = nullptr;
    LPITEMIDLIST binPidl = nullptr;
    IShellFolder2* bin = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
        SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binPidl)) &&
        SUCCEEDED(desktop->BindToObject(binPidl, nullptr, IID_IShellFolder2, reinterpret_cast<void**>(&bin)))) {
        IEnumIDList* items = nullptr;
        if (bin->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) == S_OK &&
            items) {
            LPITEMIDLIST item = nullptr;
            bool more = true;
            while (more && items->Next(1, &item, nullptr) == S_OK) {
                STRRET name{};
                SHELLDETAILS from{};
                std::wstring n, origin;
                if (SUCCEEDED(bin->GetDisplayNameOf(item, SHGDN_INFOLDER, &name))) n = strretText(name, item);
                // Detail column 1 is taken as the item's original location.
                if (SUCCEEDED(bin->GetDetailsOf(item, 1, &from))) origin = strretText(from.str, item);
                // visit returns false to stop the walk. The item pidl is freed straight after, so
                // visit must not keep it.
                more = visit(bin, item, n, origin);
                CoTaskMemFree(item);
            }
            items->Release();
        }
        bin->Release();
    }
    if (binPidl) CoTaskMemFree(binPidl);
    if (desktop) desktop->Release();
    CoUninitialize();
}

}  // namespace

std::vector<std::wstring> RecycledNamesFrom(const fs::path& folder) {
    std::vector<std::wstring> names;
    const std::wstring want = folderText(folder);
    forEachRecycled([&](IShellFolder2*, LPITEMIDLIST, const std::wstring& name, const std::wstring& origin) {
        if (folderText(origin) == want) names.push_back(name);
        return true;
    });
    return names;
}

bool RestoreFromRecycleBin(const fs::path& folder, const std::wstring& name) {
    const std::wstring want = folderText(folder);
    bool restored = false;
    forEachRecycled([&](IShellFolder2* bin, LPITEMIDLIST item, const std::wstring& n, const std::wstring& origin) {
        // Returning true skips a non-matching item. Once the matching item is reached, the walk
        // stops whether or not the restore worked.
        if (n != name || folderText(origin) != want) return true;
        IContextMenu* menu = nullptr;
        LPCITEMIDLIST items[] = {item};
        if (FAILED(bin->GetUIObjectOf(nullptr, 1, items, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu))))
            return false;
        HMENU popup = CreatePopupMenu();
        // Command ids start at 1, so an id maps to verb offset id - 1 when invoked.
        if (SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7fff, CMF_NORMAL))) {
            // The bin's own "Restore" command, found by its text.
            for (int i = 0; i < GetMenuItemCount(popup) && !restored; ++i) {
                wchar_t text[128] = {};
                GetMenuStringW(popup, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
                std::wstring t = text;
                for (auto& c : t) c = static_cast<wchar_t>(std::towlower(c));
                // A menu item is chosen only when its lowercased text contains "restore".
                if (t.find(L"restore") == std::wstring::npos) continue;
                UINT id = GetMenuItemID(popup, i);
                CMINVOKECOMMANDINFO info{};
                info.cbSize = sizeof(info);
                info.lpVerb = MAKEINTRESOURCEA(id - 1);
                info.nShow = SW_HIDE;
                restored = SUCCEEDED(menu->InvokeCommand(&info));
            }
        }
        DestroyMenu(popup);
        menu->Release();
        return false;
    });
    return restored;
}

std::string Utf8(const std::wstring& w) {
    // Empty input returns early, since the measuring call reports zero for it.
    if (w.empty()) return {};
    // The first call measures the output size and the second converts into a buffer of that size;
    // Wide works the same way.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

}  // namespace tidyrex::test::win
