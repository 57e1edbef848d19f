// The engine's critical sections (re-entrant for the holding thread) and the scoped lock over them.
#pragma once
#include <cstdint>

#include "platform/CriticalSection.h"

class CriticalSection {
public:
    // Every engine lock spins this often before it blocks.
    static constexpr uint32_t kDefaultSpinCount = 4000;

    explicit CriticalSection(uint32_t spinCount = kDefaultSpinCount) : mSection(spinCount) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mSection.Enter(); }
    bool TryEnter() { return mSection.TryEnter(); }
    void Leave() { mSection.Leave(); }

private:
    platform::CriticalSection mSection;
};

// Holds a section from construction to destruction, so the section is left on every way out.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection* section) : mpSection(section) {
        if (mpSection)
            mpSection->Enter();
    }
    ~CriticalSectionLock() {
        if (mpSection)
            mpSection->Leave();
    }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection* mpSection;
};
