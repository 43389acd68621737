// Starting programs on Windows: CreateProcessW on a command line, waited for.

#include <thread>
#include <vector>

#include "platform/packages.h"
#include "platform/process.h"
#include "platform/windows/win_process.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace win {

std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

std::wstring JoinArguments(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const auto& a : argv) {
        if (!line.empty()) line += L' ';
        line += QuoteArgument(Wide(a));
    }
    return line;
}

// Takes the command line by value because CreateProcessW may write into the buffer it is given.
// With an output handle, the child's standard output and error both go to it, handles are
// inherited, and stdin is INVALID_HANDLE_VALUE. started is set as soon as the process exists, so a
// failed wait still reports it as started.
ProcessOutcome RunAndWait(std::wstring commandLine, HANDLE output) {
    ProcessOutcome r;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    if (output) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = INVALID_HANDLE_VALUE;
        si.hStdOutput = output;
        si.hStdError = output;
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output ? TRUE : FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        r.error = "cannot start \"" + Utf8(commandLine) + "\": " + ErrorText(GetLastError());
        return r;
    }
    r.started = true;
    // Only the process handle is waited on, so the thread handle is released at once.
    CloseHandle(pi.hThread);
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0) {
        r.error = "cannot wait for \"" + Utf8(commandLine) + "\": " + ErrorText(GetLastError());
        CloseHandle(pi.hProcess);
        return r;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    r.exitCode = static_cast<int>(code);
    return r;
}

}  // namespace win

namespace {

class WindowsProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome runAndWait(const std::vector<std::string>& argv) override {
        if (argv.empty()) return ProcessOutcome{false, -1, 0, "no program given"};
        return win::RunAndWait(win::JoinArguments(argv), nullptr);
    }
    // An uninstall command line is handed to CreateProcessW as stored: the system's
    // own reading of it (the program, then its arguments), no command shell.
    ProcessOutcome runCommandLine(const std::string& commandLine) override {
        if (commandLine.empty()) return ProcessOutcome{false, -1, 0, "empty command line"};
        return win::RunAndWait(win::Wide(commandLine), nullptr);
    }
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeSystemProcessRunner() { return std::make_unique<WindowsProcessRunner>(); }

// No package databases on Windows: installed software is read from the Uninstall keys.
PackageSystem SystemPackageSystem() { return {}; }
PackageSystem PackageSystemUnder(const std::filesystem::path&) { return {}; }

// Runs a tool and streams its combined output to run.output as it arrives. Both pipe ends are
// created inheritable, and then the read end is made non-inheritable, so the child holds only the
// write end. A reader thread drains the pipe while the child runs, so a child that writes more
// than the pipe holds does not block. run.output is called on that thread.
ProcessOutcome RunTool(const ToolRun& run) {
    if (run.argv.empty()) return ProcessOutcome{false, -1, 0, "no program given"};
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return ProcessOutcome{false, -1, 0, "cannot make a pipe: " + win::ErrorText(GetLastError())};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    ProcessOutcome outcome;
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            if (run.output) run.output(std::string_view(buffer, got));
    });
    outcome = win::RunAndWait(win::JoinArguments(run.argv), writeEnd);
    // Closing this copy of the write end lets ReadFile see the end of the pipe once the child's
    // copy is gone as well; joining before this would wait forever.
    CloseHandle(writeEnd);
    reader.join();
    CloseHandle(readEnd);
    return outcome;
}

}  // namespace tidyrex::platform
