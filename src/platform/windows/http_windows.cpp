// HTTP for the update check on Windows: WinHTTP, through the proxy that Internet
// Settings names for this user (ProxyEnable, ProxyServer, ProxyOverride).

#include <windows.h>
#include <winhttp.h>

#include "platform/http.h"
#include "platform/windows/win_connection.h"
#include "platform/windows/win_registry.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {
namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

struct Proxy {
    bool enabled = false;
    std::wstring server, bypass;
};

// Reads the user's proxy settings afresh on each call, so get and connectionKind follow changes
// made while the program runs. A missing key or a value of the wrong type leaves the default: no
// proxy, with an empty server and bypass list. ProxyEnable counts only when it is a nonzero DWORD.
Proxy userProxy() {
    Proxy p;
    win::Key k = win::OpenKey(HKEY_CURRENT_USER, kInternetSettings, KEY_QUERY_VALUE);
    if (!k.valid()) return p;
    auto enable = win::QueryValue(k.get(), "ProxyEnable");
    p.enabled = enable && enable->type == RegType::Dword && enable->dword != 0;
    if (auto s = win::QueryValue(k.get(), "ProxyServer"); s && s->type == RegType::String) p.server = win::Wide(s->text);
    if (auto b = win::QueryValue(k.get(), "ProxyOverride"); b && b->type == RegType::String) p.bypass = win::Wide(b->text);
    // An enabled proxy with no server named would hand WinHttpOpen an empty proxy name, so it
    // counts as disabled.
    if (p.server.empty()) p.enabled = false;
    return p;
}

// Owns one WinHTTP handle and closes it when it leaves scope. Copying is deleted, so each handle
// is closed once. In get, session, connection and request are declared in that order, so they
// close in the reverse order.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    ~InternetHandle() {
        if (h_) WinHttpCloseHandle(h_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

class WinHttp final : public Http {
public:
    WinHttp(std::string agent, HttpTimeouts timeouts) : agent_(win::Wide(agent)), timeouts_(timeouts) {}

    HttpResponse get(std::string_view url, bool wantBody) override {
        HttpResponse r;
        std::wstring wurl = win::Wide(url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof(parts);
        // With null pointers and nonzero lengths, WinHttpCrackUrl points into wurl rather than
        // copying. Host and path below are built from those pointers while wurl still lives.
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts)) {
            r.error = "not an address: " + std::string(url);
            return r;
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        // The query part is appended to the path so it goes out with the request: "/check?v=2"
        // gives "/check" plus "?v=2".
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        const Proxy proxy = userProxy();
        InternetHandle session(WinHttpOpen(agent_.c_str(),
                                           proxy.enabled ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           proxy.enabled ? proxy.server.c_str() : WINHTTP_NO_PROXY_NAME,
                                           proxy.enabled && !proxy.bypass.empty() ? proxy.bypass.c_str()
                                                                                  : WINHTTP_NO_PROXY_BYPASS,
                                           0));
        if (!session) return failed(r);
        // Seconds become milliseconds: connectSeconds 5 gives 5000. Resolving and connecting use
        // the connect limit, while sending and receiving use the total limit.
        const int connectMs = static_cast<int>(timeouts_.connectSeconds * 1000);
        const int totalMs = static_cast<int>(timeouts_.totalSeconds * 1000);
        WinHttpSetTimeouts(session.get(), connectMs, connectMs, totalMs, totalMs);
        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) return failed(r);
        // Only an https address gets WINHTTP_FLAG_SECURE. WINHTTP_FLAG_REFRESH asks caches on the
        // way not to serve a stored copy.
        const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
        InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                  WINHTTP_DEFAULT_ACCEPT_TYPES, secure | WINHTTP_FLAG_REFRESH));
        if (!request) return failed(r);
        if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request.get(), nullptr))
            return failed(r);
        // The status code is asked for as a number, so WinHttpQueryHeaders writes it straight into
        // the DWORD; size holds its byte count.
        DWORD status = 0, size = sizeof(status);
        if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return failed(r);
        // If a later body read fails, failed sets answered back to false but leaves the status in
        // place.
        r.answered = true;
        r.status = static_cast<long>(status);
        if (!wantBody) return r;
        // Reads until WinHttpQueryDataAvailable reports zero bytes, which marks the end of the
        // body. Each chunk appends only the bytes actually read.
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request.get(), &available)) return failed(r);
            if (available == 0) break;
            std::string chunk(available, '\0');
            DWORD got = 0;
            if (!WinHttpReadData(request.get(), chunk.data(), available, &got)) return failed(r);
            r.body.append(chunk.data(), got);
        }
        return r;
    }

    // An enabled user proxy decides the answer before the system's connection state is asked.
    ConnectionKind connectionKind() const override {
        if (userProxy().enabled) return ConnectionKind::Proxy;
        return win::InternetConnection();
    }

private:
    // Takes its text from GetLastError, so it must run right after the failing WinHTTP call,
    // before anything else can change the last error.
    static HttpResponse& failed(HttpResponse& r) {
        r.answered = false;
        r.error = win::ErrorText(GetLastError());
        return r;
    }

    std::wstring agent_;
    HttpTimeouts timeouts_;
};

}  // namespace

// The agent text is converted to wide characters once, in the constructor, and reused for every
// request.
std::unique_ptr<Http> MakeSystemHttp(std::string agent, HttpTimeouts timeouts) {
    return std::make_unique<WinHttp>(std::move(agent), timeouts);
}

}  // namespace tidyrex::platform
