// The quit signals: an async-signal-safe handler (a flag and a semaphore post) and a thread that turns
// the post into a wake of the window system, which no handler may call.
#include "platform/QuitSignals.h"

#include "platform/WindowSystem.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <thread>

namespace platform {
namespace {
constexpr int kQuitSignals[] = {SIGINT, SIGHUP, SIGTERM};

// Lock-free, so the handler may touch them (a locked atomic is not async-signal-safe).
std::atomic<bool> gbQuitPending{false};
std::atomic<bool> gbQuitSignalled{false};
// The first quit signal, which the process ends by once its shutdown has run (0: none came).
std::atomic<int> gQuitSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
sem_t gWakeRequest;

void OnQuitSignal(int signal) {
    if (gbQuitSignalled.exchange(true)) {
        // The second: the shutdown the first asked for takes too long, or hangs. The default action
        // ends the process the way the signal would have without us.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const int savedErrno = errno;
    gQuitSignal = signal;
    gbQuitPending = true;
    sem_post(&gWakeRequest);
    errno = savedErrno;
}

void WakeOnRequest() {
    for (;;) {
        if (sem_wait(&gWakeRequest) == 0)
            GetWindowSystem().Wake();
        else if (errno != EINTR)
            return;
    }
}
} // namespace

void InstallQuitSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sem_init(&gWakeRequest, 0, 0) != 0)
            return;
        // It waits for the process's whole life; the process ends without joining it.
        std::thread(WakeOnRequest).detach();
        for (const int signal : kQuitSignals) {
            struct sigaction previous = {};
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action = {};
            action.sa_handler = OnQuitSignal;
            sigemptyset(&action.sa_mask);
            // Other threads' reads and waits go on as if nothing happened.
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
    });
}

bool TakeQuitSignal() {
    return gbQuitPending.exchange(false);
}

void EndByQuitSignal() {
    const int signal = gQuitSignal;
    if (signal == 0)
        return;
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
}

} // namespace platform
