// OS critical sections over a recursive pthread mutex, with a short spin before blocking.
#include "platform/CriticalSection.h"

#include <pthread.h>
#include <sched.h>

#include <new>

namespace platform {

// Holds the recursive mutex on the heap, which keeps pthread types out of the header. Enter may
// nest on one thread, and each successful entry needs its own Leave. When construction fails
// mpImpl stays null: Enter and Leave then return at once and TryEnter answers false.
struct CriticalSection::Impl {
    pthread_mutex_t mutex;
};

CriticalSection::CriticalSection(uint32_t spinCount) : mSpinCount(spinCount) {
    mpImpl = new (std::nothrow) Impl;
    if (!mpImpl)
        return;
    pthread_mutexattr_t attr;
    bool ok = pthread_mutexattr_init(&attr) == 0;
    if (ok) {
        ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
             pthread_mutex_init(&mpImpl->mutex, &attr) == 0;
        pthread_mutexattr_destroy(&attr);
    }
    // The mutex was not initialised here, so only its memory is freed, without
    // pthread_mutex_destroy.
    if (!ok) {
        delete mpImpl;
        mpImpl = nullptr;
    }
}

CriticalSection::~CriticalSection() {
    if (!mpImpl)
        return;
    pthread_mutex_destroy(&mpImpl->mutex);
    delete mpImpl;
}

void CriticalSection::Enter() {
    if (!mpImpl)
        return;
    // A count of 3 gives up to three attempts before blocking; 0 blocks straight away.
    for (uint32_t i = 0; i < mSpinCount; ++i) {
        if (pthread_mutex_trylock(&mpImpl->mutex) == 0)
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    pthread_mutex_lock(&mpImpl->mutex);
}

bool CriticalSection::TryEnter() {
    return mpImpl && pthread_mutex_trylock(&mpImpl->mutex) == 0;
}

void CriticalSection::Leave() {
    if (mpImpl)
        pthread_mutex_unlock(&mpImpl->mutex);
}

} // namespace platform
