#pragma once
// The in-use test by write lease: the kernel refuses a write lease while any other
// descriptor of the file is open, in this process or another.

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

namespace tidyrex::platform {

// Another process that opens the file while the lease is held breaks it, and the
// kernel announces that with SIGIO, whose default action ends this program. Ignore it
// unless the program handles it itself. Call before taking leases: it costs one call,
// and a reset disposition (a forked child, a library) is caught again.
inline void KeepLeaseBreaksHarmless() {
    struct sigaction old {};
    if (::sigaction(SIGIO, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, nullptr);
}

// True when a write lease on fd is refused because the file is open elsewhere. A lease
// that is granted stays until the caller drops it (F_UNLCK, or closing fd); a lease that
// cannot be had for another reason (not the owner, a special file) counts as not in use.
inline bool WriteLeaseRefused(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return false;
    return errno == EAGAIN || errno == EBUSY;
}

}  // namespace tidyrex::platform
