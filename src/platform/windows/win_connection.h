#pragma once
// WinINet's view of the connection (its header cannot share a file with WinHTTP's).

#include "platform/http.h"

namespace tidyrex::platform::win {

// InternetGetConnectedState: None, Connected, or Proxy when it goes through one.
ConnectionKind InternetConnection();

}  // namespace tidyrex::platform::win
