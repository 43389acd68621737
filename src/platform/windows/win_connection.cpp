/*
 * Asks WinINet whether the machine is online and reports None, Connected, or Proxy when its flags
 * show a proxy.
 */
#include "platform/windows/win_connection.h"

#include <windows.h>
#include <wininet.h>

namespace tidyrex::platform::win {

ConnectionKind InternetConnection() {
    DWORD flags = 0;
    if (!InternetGetConnectedState(&flags, 0)) return ConnectionKind::None;
    return (flags & INTERNET_CONNECTION_PROXY) ? ConnectionKind::Proxy : ConnectionKind::Connected;
}

}  // namespace tidyrex::platform::win
