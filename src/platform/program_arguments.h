#pragma once
// The program's command line as UTF-8 text.

#include <string>
#include <vector>

namespace tidyrex::platform {

// The arguments (argv[0] first) as UTF-8, with standard output and error made to take
// UTF-8. On Linux that is argv as given. On Windows argv holds the ANSI code page, so
// the arguments are read from the wide command line instead, and the console's output
// code page is set to UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace tidyrex::platform
