/*
 * Reads and writes .lnk shortcut files through the shell's link object. Each public call sets up
 * COM for its thread with ComScope, creates the link object, and reaches the file through its
 * IPersistFile interface. ComPtr holds each interface and releases it when the call ends.
 * ShortcutTargetOf and WriteCommandShortcut build on these two: the first trims the target that
 * was read, and the second splits a command line into program and arguments before writing.
 */
#include "platform/windows/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "platform/windows/win_text.h"

namespace tidyrex::platform::win {

namespace fs = std::filesystem;

namespace {

// COM for the calling thread for the length of one call (apartment-threaded, as the
// shell's objects want it); an apartment the thread already has is used as it is.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    // S_FALSE, meaning the thread already had such an apartment, also counts as success and is
    // balanced here. A failure, such as the thread having an apartment of the other kind, skips
    // CoUninitialize.
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

// Owns one reference to a COM interface, filled through out() and released on destruction. It
// cannot be copied, so the reference is released exactly once.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

std::string hresultText(HRESULT hr) { return ErrorText(static_cast<DWORD>(hr)); }

}  // namespace

std::optional<ShellLink> ReadShellLink(const fs::path& file) {
    ComScope com;
    // Declared after com, so it is released before COM is uninitialised.
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.out()))))
        return std::nullopt;
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.out())))) return std::nullopt;
    if (FAILED(persist->Load(WinPath(file).c_str(), STGM_READ))) return std::nullopt;
    ShellLink out;
    wchar_t buffer[INFOTIPSIZE + MAX_PATH];
    buffer[0] = 0;
    // SLGP_RAWPATH gives the target as stored, without expanding environment variables. Each field
    // is filled only when its call succeeds.
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) out.target = Utf8(buffer);
    buffer[0] = 0;
    if (SUCCEEDED(link->GetArguments(buffer, INFOTIPSIZE))) out.arguments = Utf8(buffer);
    buffer[0] = 0;
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH))) out.workingFolder = Utf8(buffer);
    buffer[0] = 0;
    if (SUCCEEDED(link->GetDescription(buffer, INFOTIPSIZE))) out.description = Utf8(buffer);
    return out;
}

bool WriteShellLink(const fs::path& file, const ShellLink& value, std::string* error) {
    auto fail = [&](const std::string& what, HRESULT hr) {
        if (error) *error = what + ": " + hresultText(hr);
        return false;
    };
    ComScope com;
    ComPtr<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.out()));
    if (FAILED(hr)) return fail("cannot make a shortcut", hr);
    if (FAILED(hr = link->SetPath(Wide(value.target).c_str()))) return fail("cannot set the shortcut's target", hr);
    link->SetArguments(Wide(value.arguments).c_str());
    link->SetWorkingDirectory(Wide(value.workingFolder).c_str());
    if (!value.description.empty()) link->SetDescription(Wide(value.description).c_str());
    ComPtr<IPersistFile> persist;
    if (FAILED(hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.out()))))
        return fail("cannot save a shortcut", hr);
    if (FAILED(hr = persist->Save(WinPath(file).c_str(), TRUE))) return fail("cannot save " + file.string(), hr);
    return true;
}

std::string ShortcutTargetOf(const fs::path& file) {
    auto link = ReadShellLink(file);
    if (!link) return {};
    std::wstring target = Wide(link->target);
    // Cut to 259 UTF-16 units (MAX_PATH - 1) before being turned back into UTF-8.
    if (target.size() > MAX_PATH - 1) target.resize(MAX_PATH - 1);
    return Utf8(target);
}

// Example: the command  "C:\Tools\x.exe" -a b  gives target C:\Tools\x.exe, arguments -a b and
// working folder C:\Tools. The command notepad.exe a.txt splits at the first blank into
// notepad.exe and a.txt, with an empty working folder because the program has no folder part. Only
// spaces count as blanks.
bool WriteCommandShortcut(const fs::path& file, std::string_view command, std::string* error) {
    std::string_view rest = command;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string program;
    if (!rest.empty() && rest.front() == '"') {
        auto close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            if (error) *error = "the command has a quote that is not closed";
            return false;
        }
        program = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
    } else {
        auto blank = rest.find(' ');
        program = std::string(rest.substr(0, blank));
        rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank);
    }
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // A command of only spaces, or one that starts with "", stops here.
    if (program.empty()) {
        if (error) *error = "the command names no program";
        return false;
    }
    ShellLink link;
    link.target = program;
    link.arguments = std::string(rest);
    link.workingFolder = Utf8(fs::path(Wide(program)).parent_path().native());
    return WriteShellLink(file, link, error);
}

}  // namespace tidyrex::platform::win
