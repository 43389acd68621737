// A stand-in uninstaller for the tests: "tidyrex-test-uninstaller.exe HKCU|HKLM KEY CODE"
// deletes SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\KEY under the root, writes
// its command line to %TEMP%\tidyrex-uninstaller.log, and exits with CODE.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 100;
    HKEY root = std::wcscmp(argv[1], L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + argv[2];
    if (RegDeleteTreeW(root, key.c_str()) != ERROR_SUCCESS) return 101;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring log = std::wstring(temp) + L"tidyrex-uninstaller.log";
    if (FILE* f = _wfopen(log.c_str(), L"ab")) {
        std::fputws(GetCommandLineW(), f);
        std::fputws(L"\r\n", f);
        std::fclose(f);
    }
    return _wtoi(argv[3]);
}
