#pragma once
// Ctrl-C as a stop request: the first interrupt asks the running operation to stop
// through its stop source; a second one ends the program at once.

#include <stop_token>

namespace tidyrex::platform {

// Routes SIGINT (and SIGTERM) to source.request_stop() until the guard ends.
class InterruptStop {
public:
    explicit InterruptStop(std::stop_source source);
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;
    // True when an interrupt arrived.
    bool interrupted() const;
};

}  // namespace tidyrex::platform
