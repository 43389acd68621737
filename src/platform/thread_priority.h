#pragma once
// Scheduling priority of the calling thread, for long work started by the user.

namespace tidyrex::platform {

// Sets the calling thread's priority on a scale of 1 (idle) .. 4 (normal) .. 7
// (time critical). Raising above normal may be refused (not privileged); false then.
bool SetCurrentThreadPriority(int level);

}  // namespace tidyrex::platform
