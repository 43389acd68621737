/*
 * Lists a folder with FindFirstFileExW and FindNextFileW on a "\*" pattern. Each entry except "."
 * and ".." goes to the visitor. The result is ERROR_SUCCESS or the code of the first failure.
 */
#include "platform/windows/win_listing.h"

namespace tidyrex::platform::win {

DWORD ListNames(const std::wstring& longPath, const std::function<bool(const WIN32_FIND_DATAW&)>& visit) {
    std::wstring pattern = longPath;
    // The separator is added only when missing, so "C:\" becomes "C:\*", not "C:\\*".
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // An empty folder (a drive root has no "." entry) lists nothing.
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : e;
    }
    DWORD result = ERROR_SUCCESS;
    for (;;) {
        const wchar_t* n = data.cFileName;
        const bool dots = n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
        // A false return from visit ends the listing early, and the result is still ERROR_SUCCESS.
        if (!dots && !visit(data)) break;
        if (!FindNextFileW(h, &data)) {
            const DWORD e = GetLastError();
            // Running out of entries is the normal end. Any other error from FindNextFileW is
            // returned after the handle is closed.
            if (e != ERROR_NO_MORE_FILES) result = e;
            break;
        }
    }
    FindClose(h);
    return result;
}

}  // namespace tidyrex::platform::win
