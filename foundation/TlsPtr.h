// Per-thread pointer slots: every slot registers itself, and each engine thread clears all slot values
// before its body runs, so a new thread never starts with a pointer left by an earlier one.
#pragma once
#include <cstdint>

class TlsPtrBase {
public:
    TlsPtrBase();
    virtual ~TlsPtrBase();
    TlsPtrBase(const TlsPtrBase&) = delete;
    TlsPtrBase& operator=(const TlsPtrBase&) = delete;

    void* GetValue() const;
    void SetValue(void* value);

    // Registered slots. Slots are made and removed while no engine thread is starting.
    static uint32_t GetSlotCount();
    // Sets every registered slot's value to null; the start-up routine of every engine thread calls it.
    static void ClearAllValues();

private:
    TlsPtrBase* mpPrev = nullptr;
    TlsPtrBase* mpNext = nullptr;
    void* mpValue = nullptr; // accessed atomically
};
