// Per-thread pointer slots: every slot registers itself, and each engine thread clears all slot values
// before its body runs, so a new thread never starts with a pointer left by an earlier one.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"

class TlsPtrBase : public ListNode<TlsPtrBase, 0> {
public:
    TlsPtrBase();
    virtual ~TlsPtrBase();
    TlsPtrBase(const TlsPtrBase&) = delete;
    TlsPtrBase& operator=(const TlsPtrBase&) = delete;

    // What a slot of a derived kind holds for a thread: CreateValue makes it when a thread first asks
    // (Acquire), DestroyValue ends it (Release). The base makes nothing and ends nothing.
    virtual void* CreateValue();
    virtual void DestroyValue(void* value);

    void* GetValue() const;
    void SetValue(void* value);
    // The value, made with CreateValue when there is none yet (null when it makes none).
    void* Acquire();
    // Hands the value to DestroyValue and clears the slot; nothing when it is empty.
    void Release();

    // Registered slots. Slots are made and removed while no engine thread is starting.
    static uint32_t GetSlotCount();
    // Sets every registered slot's value to null without ending it: the value belongs to whichever
    // thread put it there. The start-up routine of every engine thread calls it.
    static void ClearAllValues();

private:
    void* mpValue = nullptr; // accessed atomically
};
