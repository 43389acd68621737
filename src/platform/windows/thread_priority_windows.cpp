/*
 * Maps the program's thread priority levels onto Windows thread priorities, and reports no drive
 * path as a pseudo file system.
 */
#include <windows.h>

#include "platform/file_system_kind.h"
#include "platform/thread_priority.h"

namespace tidyrex::platform {

bool SetCurrentThreadPriority(int level) {
    static constexpr int kPriorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                          THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                          THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                          THREAD_PRIORITY_TIME_CRITICAL};
    // Levels are clamped to 1..7 and used as an index into the table: 0 becomes 1 (idle), 4 is
    // normal, and 9 becomes 7 (time critical).
    if (level < 1) level = 1;
    if (level > 7) level = 7;
    return SetThreadPriority(GetCurrentThread(), kPriorities[level - 1]) != 0;
}

// Windows has no kernel pseudo file systems among the drives.
bool IsPseudoFileSystem(const std::filesystem::path&) { return false; }

}  // namespace tidyrex::platform
