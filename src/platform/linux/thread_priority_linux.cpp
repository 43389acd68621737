#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/thread_priority.h"

namespace tidyrex::platform {

bool SetCurrentThreadPriority(int level) {
    // Under the default scheduler only the nice value of the thread has an effect.
    static constexpr int kNice[] = {19, 15, 5, 0, -5, -10, -15};
    if (level < 1 || level > 7) level = 4;
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNice[level - 1]) == 0;
}

}  // namespace tidyrex::platform
