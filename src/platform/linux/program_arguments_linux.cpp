/*
 * Copies all argc command-line arguments, program name included, into strings unchanged.
 */
#include "platform/program_arguments.h"

namespace tidyrex::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace tidyrex::platform
