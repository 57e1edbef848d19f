// OS critical sections: mutual exclusion that the holding thread may enter again (re-entrant).
#pragma once
#include <cstdint>

namespace platform {

class CriticalSection {
public:
    // spinCount: how often Enter tries to take a busy section before it blocks.
    explicit CriticalSection(uint32_t spinCount = 0);
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    bool TryEnter();
    void Leave();

private:
    struct Impl;
    Impl* mpImpl = nullptr;
    uint32_t mSpinCount;
};

} // namespace platform
