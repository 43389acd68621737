/*
 * flush only counts its calls and fails while writes are made to fail.
 */
#include "platform/memory/memory_registry.h"

namespace tidyrex::platform {

bool MemoryRegistry::flush() {
    ++flushCount_;
    return !failWrites_;
}

}  // namespace tidyrex::platform
