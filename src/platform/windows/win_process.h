#pragma once
// Command lines and process starts on Windows.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace tidyrex::platform::win {

// One argument quoted so that CommandLineToArgvW (and the C runtime) read it back.
std::wstring QuoteArgument(const std::wstring& arg);
// The arguments (UTF-8) as one command line.
std::wstring JoinArguments(const std::vector<std::string>& argv);
// CreateProcessW on the command line and a wait without a time-out; output, when
// given, receives the standard output and error.
ProcessOutcome RunAndWait(std::wstring commandLine, HANDLE output);

}  // namespace tidyrex::platform::win
