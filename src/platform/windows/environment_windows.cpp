// The environment and the user's folders on Windows: the variables, the per-user
// "Shell Folders" values, and the known folders where a value is missing.

#include <windows.h>
#include <shlobj.h>

#include "platform/system.h"
#include "platform/windows/user_folders.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace win {

std::optional<std::string> Variable(std::string_view name) {
    const std::wstring wname = Wide(name);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return Utf8(value);
}

fs::path KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    fs::path result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = FromWide(path);
    CoTaskMemFree(path);
    return result;
}

static constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

fs::path ShellFolder(bool common, const wchar_t* valueName, const KNOWNFOLDERID& fallback) {
    if (auto v = ReadText(common ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFolders, valueName); v && !v->empty())
        return FromWide(Wide(*v));
    return KnownFolder(fallback);
}

}  // namespace win

namespace {

class WindowsEnvironment final : public Environment {
public:
    std::optional<std::string> variable(std::string_view name) const override { return win::Variable(name); }

    fs::path homeFolder() const override {
        if (auto h = variable("USERPROFILE"); h && !h->empty()) return win::FromWide(win::Wide(*h));
        return win::KnownFolder(FOLDERID_Profile);
    }

    // "%AppData%": the variable, else the Shell Folders value, else the known folder.
    fs::path dataHome() const override {
        if (auto a = variable("AppData"); a && !a->empty()) return win::FromWide(win::Wide(*a));
        return win::ShellFolder(false, L"AppData", FOLDERID_RoamingAppData);
    }

    // Windows keeps settings in the registry; files of the program go with its data.
    fs::path configHome() const override { return dataHome(); }

    fs::path executablePath() const override {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0) return {};
            if (n < buffer.size()) {
                buffer.resize(n);
                return win::FromWide(buffer);
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    // TIDYREX_PROGRAM_DIR overrides; otherwise the executable's own folder, which holds
    // Language\, config\ and Help\.
    fs::path programFolder() const override {
        if (auto d = variable("TIDYREX_PROGRAM_DIR"); d && !d->empty()) return win::FromWide(win::Wide(*d));
        return executablePath().parent_path();
    }
};

}  // namespace

std::unique_ptr<Environment> MakeSystemEnvironment() { return std::make_unique<WindowsEnvironment>(); }

}  // namespace tidyrex::platform
