/*
 * Gives the program's arguments as UTF-8, split from the wide command line rather than taken from
 * argv, with argv used only when that split fails. Console output is switched to UTF-8 first.
 */
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/win_text.h"

namespace tidyrex::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(win::Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace tidyrex::platform
