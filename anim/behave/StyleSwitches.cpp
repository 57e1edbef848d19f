// The style module's process-wide switches.
#include "anim/behave/StyleSwitches.h"

namespace {

struct Switches {
    bool mPersistent[StyleSwitches::kSlotCount] = {};
    bool mbManual = false;
};

Switches& State() {
    // Built on first use, so a call made while other static objects are still being set up finds
    // every switch off.
    static Switches sSwitches;
    return sSwitches;
}

} // namespace

namespace StyleSwitches {

void SetPersistentIdleBehavior(bool on, int32_t index) {
    if (index < 0) {
        for (bool& flag : State().mPersistent)
            flag = on;
        return;
    }
    if (index < kSlotCount)
        State().mPersistent[index] = on;
}

void SetManualIdleControl(bool on) {
    State().mbManual = on;
    if (on)
        SetPersistentIdleBehavior(true, -1);
}

bool IsPersistent(int32_t slot) {
    // The range is tested before the array is read: slot 5 reads element 4, while 0 and 6 never
    // reach it.
    return slot >= 1 && slot <= kSlotCount && State().mPersistent[slot - 1];
}

bool IsManualIdleControl() {
    return State().mbManual;
}

void Reset() {
    State() = Switches();
}

} // namespace StyleSwitches
