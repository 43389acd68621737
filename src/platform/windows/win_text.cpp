/*
 * Converts between the engine's UTF-8 and Win32's UTF-16, and shapes paths for the wide calls.
 * WinPath decodes UTF-8 bytes that were widened one per character, turns "/" into "\" and resolves
 * "." and ".." steps. LongPath builds on WinPath and adds the "\\?\" prefix; WithoutLongPrefix and
 * FromWide strip it again on the way back. ErrorText and FileTimeToUnixNs turn Win32 error codes
 * and file times into text and Unix nanoseconds.
 */
#include "platform/windows/win_text.h"

#include <vector>

namespace tidyrex::platform::win {

namespace fs = std::filesystem;

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // Two passes: the first, without a buffer, returns the UTF-16 length, and the second fills a
    // string of exactly that size.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // The same two-pass sizing as Wide, counted in bytes.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n, nullptr, nullptr);
    return s;
}

namespace {

// Length of the UTF-8 sequence of lead byte c, 0 when c cannot lead one.
size_t sequenceLength(unsigned c) {
    // C0, C1 and F5 and above cannot begin a well-formed sequence, and 80 to BF are continuation
    // bytes, so all of them return 0.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Decodes runs of characters U+0080..U+00FF that spell valid UTF-8.
std::wstring joinUtf8Bytes(std::wstring_view in) {
    std::wstring out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const wchar_t c = in[i];
        // A character at U+0100 or above is real UTF-16 and never begins a run.
        const size_t len = c < 0x100 ? sequenceLength(c) : 0;
        bool valid = len > 0 && i + len <= in.size();
        // Each following character must be a continuation byte, 0x80 to 0xBF. For example, U+00C3
        // U+00A9 passes and decodes to U+00E9.
        for (size_t k = 1; valid && k < len; ++k) valid = in[i + k] >= 0x80 && in[i + k] <= 0xBF;
        if (valid) {
            std::string bytes;
            for (size_t k = 0; k < len; ++k) bytes += static_cast<char>(in[i + k]);
            std::wstring decoded;
            decoded.resize(4);
            // MB_ERR_INVALID_CHARS rejects overlong and surrogate forms that the range checks let
            // through, such as E0 80 80. Those characters are then kept one by one.
            int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(len),
                                        decoded.data(), 4);
            if (n > 0) {
                out.append(decoded.data(), static_cast<size_t>(n));
                i += len;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

std::wstring WinPath(const fs::path& path) {
    std::wstring w = joinUtf8Bytes(path.native());
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    // A path already in long form is returned as it is. Win32 takes "." and ".." literally there,
    // so they are not resolved.
    if (w.rfind(L"\\\\?\\", 0) == 0) return w;
    // Resolve "." and ".." lexically: the long-path form does not do it for us.
    if (w.find(L"\\.") != std::wstring::npos || w.find(L".\\") != std::wstring::npos) {
        fs::path normal = fs::path(w).lexically_normal();
        w = normal.native();
    }
    return w;
}

std::wstring LongPath(const fs::path& path) {
    std::wstring w = WinPath(path);
    // No trailing separator but a drive root's: callers append "\\" and a name, and the
    // long form takes no doubled separator.
    while (w.size() > 3 && w.back() == L'\\' && w[w.size() - 2] != L':') w.pop_back();
    if (w.rfind(L"\\\\?\\", 0) == 0) return w;
    // Drive paths get "\\?\", so "C:\x" becomes "\\?\C:\x". Relative paths fall through without a
    // prefix.
    if (w.size() >= 3 && w[1] == L':' && w[2] == L'\\') return L"\\\\?\\" + w;
    // UNC paths replace their leading "\\" with "\\?\UNC\", so "\\srv\share" becomes
    // "\\?\UNC\srv\share".
    if (w.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + w.substr(2);
    return w;
}

std::wstring JoinPath(const std::wstring& folder, std::wstring_view name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + std::wstring(name);
    return folder + L'\\' + std::wstring(name);
}

std::wstring WithoutLongPrefix(std::wstring_view path) {
    // The UNC prefix is tested first because it also begins with "\\?\". 8 and 4 are the lengths
    // of the two prefixes.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + std::wstring(path.substr(8));
    if (path.rfind(L"\\\\?\\", 0) == 0) return std::wstring(path.substr(4));
    return std::wstring(path);
}

fs::path FromWide(std::wstring_view path) { return fs::path(WithoutLongPrefix(path)); }

std::string ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When the system has no text for the code, the message is "error " followed by the number.
    std::wstring text = n ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, and LocalFree releases
    // it.
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return Utf8(text);
}

std::int64_t FileTimeToUnixNs(const FILETIME& t) {
    const std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    constexpr std::int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns
    // Times before 1970 come out negative.
    return (ticks - kEpochDifference) * 100;
}

}  // namespace tidyrex::platform::win
