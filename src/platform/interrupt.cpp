#include "platform/interrupt.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tidyrex::platform {

namespace {

// A signal handler may only touch lock-free atomics; a watcher thread turns the flag
// into the stop request, which is not safe to make from inside the handler.
std::atomic<int> g_signals{0};
std::atomic<bool> g_watching{false};
std::thread g_watcher;
// Wakes the watcher at once when the guard ends; the handler cannot notify it, so the
// watcher still polls the flag, but rarely enough to cost nothing.
std::mutex g_mutex;
std::condition_variable g_wake;

extern "C" void onInterrupt(int) {
    if (g_signals.fetch_add(1) >= 1) std::_Exit(130);
}

}  // namespace

InterruptStop::InterruptStop(std::stop_source source) {
    g_signals = 0;
    g_watching = true;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    g_watcher = std::thread([source]() mutable {
        std::unique_lock lock(g_mutex);
        while (g_watching.load()) {
            if (g_signals.load() > 0) {
                source.request_stop();
                return;
            }
            g_wake.wait_for(lock, std::chrono::milliseconds(100));
        }
    });
}

InterruptStop::~InterruptStop() {
    {
        std::lock_guard lock(g_mutex);
        g_watching = false;
    }
    g_wake.notify_all();
    if (g_watcher.joinable()) g_watcher.join();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool InterruptStop::interrupted() const { return g_signals.load() > 0; }

}  // namespace tidyrex::platform
