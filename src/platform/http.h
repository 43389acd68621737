#pragma once
// HTTP requests and the "is this computer online" test used by the update check.

#include <memory>
#include <string>
#include <string_view>

namespace tidyrex::platform {

// How the computer reaches the network: 0 no connection found, 1 a connection is
// up (a default route), 2 a proxy server is configured.
enum class ConnectionKind { None = 0, Connected = 1, Proxy = 2 };

struct HttpResponse {
    bool answered = false;  // a response arrived (any status)
    long status = 0;        // the final HTTP status code
    std::string body;       // only when the body was asked for
    std::string error;      // why there was no answer
};

class Http {
public:
    virtual ~Http() = default;
    // GET the address (redirects followed), with short time-outs. Never throws.
    virtual HttpResponse get(std::string_view url, bool wantBody) = 0;
    // Whether the computer seems online; no request is made.
    virtual ConnectionKind connectionKind() const = 0;
};

struct HttpTimeouts {
    long connectSeconds = 5;
    long totalSeconds = 10;
};

// libcurl on Linux; agent is the User-Agent sent.
std::unique_ptr<Http> MakeSystemHttp(std::string agent, HttpTimeouts timeouts = {});

}  // namespace tidyrex::platform
