/*
 * Wraps libcurl as the platform Http. Each get builds a fresh easy handle limited to http and
 * https, with at most five redirects and the configured timeouts. The body is either collected
 * into the response up to a 1 MiB cap or discarded. connectionKind guesses reachability without
 * sending a request: proxy variables are checked first, then the kernel routing tables in /proc.
 * Global curl setup runs once per process, when the first CurlHttp is built.
 */
#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/http.h"

namespace tidyrex::platform {
namespace {

// The version file is tiny; anything far larger is not ours.
constexpr std::size_t kMaxBody = 1 << 20;

// Returning fewer bytes than curl handed over makes curl abort the transfer with a write error. An
// oversized body therefore ends with answered false, an error message and an emptied body.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    if (body->size() + n > kMaxBody) return 0;  // aborts the transfer
    body->append(data, n);
    return n;
}

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

bool NonEmptyVariable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A default route (destination 0, flag RTF_UP) on an interface other than loopback.
bool HasDefaultRoute() {
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        if (iface != "lo" && destination == "00000000" && (f & 0x1)) return true;
    }
    std::ifstream in6("/proc/net/ipv6_route");
    while (std::getline(in6, line)) {
        std::istringstream fields(line);
        std::string dst, dstLen, src, srcLen, next, metric, ref, use, flags, iface;
        if (!(fields >> dst >> dstLen >> src >> srcLen >> next >> metric >> ref >> use >> flags >> iface)) continue;
        unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        // RTF_UP without RTF_REJECT (0x0200), which the kernel uses for unreachable defaults.
        if (iface != "lo" && dstLen == "00" && dst == std::string(32, '0') && (f & 0x1) && !(f & 0x0200)) return true;
    }
    return false;
}

class CurlHttp final : public Http {
public:
    CurlHttp(std::string agent, HttpTimeouts timeouts) : agent_(std::move(agent)), timeouts_(timeouts) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // status stays 0 when no response arrived. answered needs curl success and a status, so an
    // HTTP error such as 404 still counts as answered, with its body kept when wanted.
    HttpResponse get(std::string_view url, bool wantBody) override {
        HttpResponse r;
        CURL* curl = curl_easy_init();
        if (!curl) {
            r.error = "cannot start a request";
            return r;
        }
        std::string address(url);
        char errors[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent_.c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeouts_.totalSeconds);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe off the main thread
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
        // Always fetch fresh, as a reload would.
        struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (wantBody) {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
        } else {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
        }
        CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        r.answered = (rc == CURLE_OK) && status > 0;
        if (rc != CURLE_OK) {
            // curl's own message for this transfer is preferred; the generic text for the code is
            // used only when the error buffer stayed empty.
            r.error = errors[0] ? errors : curl_easy_strerror(rc);
            r.body.clear();
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return r;
    }

    // Any non-empty proxy variable, in either case, reports Proxy even when no default route
    // exists. The route tables are read only when none is set.
    ConnectionKind connectionKind() const override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            if (NonEmptyVariable(name)) return ConnectionKind::Proxy;
        return HasDefaultRoute() ? ConnectionKind::Connected : ConnectionKind::None;
    }

private:
    std::string agent_;
    HttpTimeouts timeouts_;
};

}  // namespace

// Callers own the returned client. Each one keeps its agent string and timeouts for every request
// it makes.
std::unique_ptr<Http> MakeSystemHttp(std::string agent, HttpTimeouts timeouts) {
    return std::make_unique<CurlHttp>(std::move(agent), timeouts);
}

}  // namespace tidyrex::platform
