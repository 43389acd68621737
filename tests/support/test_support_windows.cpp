// The test helpers on Windows: the same contracts as test_support.cpp over Win32.

#include "support/test_support.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tidyrex::test {

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& s) {
    // Empty input returns at once without calling the conversion API.
    if (s.empty()) return {};
    // The first call only measures the output length; the second fills a buffer of exactly that
    // size.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// One argument quoted as CommandLineToArgvW reads it back.
std::wstring quoteArgument(const std::wstring& arg) {
    // A non-empty argument without blank, tab or quote passes unchanged; an empty one becomes ""
    // so it still counts as an argument.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        // Backslashes are only counted here, because their meaning depends on the character that
        // follows them.
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote: a\"b
        // (backslash, quote) is written as a\\\"b; before any other character they stay as they
        // were.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

fs::path exeFolder() {
    wchar_t buffer[MAX_PATH];
    // GetModuleFileNameW returns the number of characters written, which sizes the wstring.
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, n)).parent_path();
}

}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // CreateDirectoryW fails when the name already exists, so a collision simply tries another
        // random name, up to 100 times.
        fs::path p = fs::temp_directory_path() / ("tidyrex-test-" + std::to_string(rd()));
        if (CreateDirectoryW(p.c_str(), nullptr)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files cannot be removed on Windows until the attribute goes.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // Errors are collected in ec and ignored, so the destructor never throws.
    fs::remove_all(path_, ec);
}

// No mounts on Windows: ok() is false and the tests that need one skip.
ScopedMount ScopedMount::Bind(const fs::path&, const fs::path& at) { return ScopedMount(at, false); }

ScopedMount ScopedMount::Tmpfs(const fs::path& at, const std::string&) { return ScopedMount(at, false); }

ScopedMount::~ScopedMount() = default;

// Windows has no per-process file size limit: ok() is false (scripts/test-windows
// leaves out the tests that need it).
ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long long) {}

ScopedFileSizeLimit::~ScopedFileSizeLimit() = default;

void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    // Both the C runtime copy, which getenv reads, and the Win32 block, which
    // GetEnvironmentStringsW reads for RunCli, are changed; an empty value in _putenv_s and
    // nullptr in SetEnvironmentVariableW remove the variable.
    _putenv_s(name_.c_str(), value ? value->c_str() : "");
    SetEnvironmentVariableW(wide(name_).c_str(), value ? wide(*value).c_str() : nullptr);
}

ScopedEnv::~ScopedEnv() {
    _putenv_s(name_.c_str(), old_ ? old_->c_str() : "");
    // An absent old value removes the variable from both copies again.
    SetEnvironmentVariableW(wide(name_).c_str(), old_ ? wide(*old_).c_str() : nullptr);
}

// The program beside the test program (both are in the build's bin folder).
CliResult RunCli(const std::vector<std::string>& args, const fs::path& home,
                 const std::map<std::string, std::string>& extraEnv) {
    // The block holds NUL-terminated "name=value" entries followed by one more NUL, the layout
    // CreateProcessW expects with CREATE_UNICODE_ENVIRONMENT.
    std::wstring env;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (wchar_t* e = block; *e; e += wcslen(e) + 1) {
            std::string kv = narrow(e);
            if (kv.rfind("HOME=", 0) == 0) continue;
            bool overridden = false;
            // Windows variable names are case-insensitive; comparing k.size()+1 characters
            // includes the "=", so "PATH" matches "Path=..." but not "PATHEXT=...".
            for (auto& [k, v] : extraEnv) overridden |= _strnicmp(kv.c_str(), (k + "=").c_str(), k.size() + 1) == 0;
            if (!overridden) env += std::wstring(e) + L'\0';
        }
        FreeEnvironmentStringsW(block);
    }
    env += L"HOME=" + home.wstring() + L'\0';
    for (auto& [k, v] : extraEnv) env += wide(k + "=" + v) + L'\0';
    env += L'\0';

    // The child receives one command-line string and splits it back into arguments, so every piece
    // is quoted.
    std::wstring commandLine = quoteArgument((exeFolder() / "tidyrex-cli.exe").wstring());
    for (auto& a : args) commandLine += L" " + quoteArgument(wide(a));

    TempDir io;
    fs::path outPath = io / "out", errPath = io / "err";
    // Inheritable handles, together with bInheritHandles TRUE below, let the child use them as its
    // standard handles.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    CliResult r;
    // commandLine.data() is passed because CreateProcessW may write to the command-line buffer.
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                  env.data(), nullptr, &si, &pi);
    // The parent's copies are closed whether or not the process started; the child keeps its own,
    // and the files are read only after it exits.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        r.err = "cannot start tidyrex-cli";
        return r;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The exit code is returned as it is; unlike the POSIX version there is no mapping for
    // signals.
    r.exitCode = static_cast<int>(code);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// Permission denials are not made by the tests on Windows: they run as the only user.
bool RunningAsRoot() { return true; }

// The body runs in this process, with no change of user.
int RunUnprivileged(const fs::path&, const std::function<int()>& body) { return body(); }

}  // namespace tidyrex::test
