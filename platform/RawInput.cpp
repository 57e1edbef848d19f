// The kept raw input records: a ring indexed by the handle's serial number.
#include "platform/RawInput.h"

namespace platform {

namespace {
struct Slot {
    intptr_t mHandle = 0;
    RawInput mInput;
};

struct RawInputState {
    Slot mSlots[kRawInputRecordsKept];
    intptr_t mLastHandle = 0;
    bool mbMouseRegistered = false;
    bool mbButtonsSwapped = false;
};

RawInputState& State() {
    static RawInputState state;
    return state;
}

Slot& SlotOf(intptr_t handle) {
    return State().mSlots[static_cast<uintptr_t>(handle) % kRawInputRecordsKept];
}
} // namespace

void SetRawMouseRegistered(bool registered) {
    State().mbMouseRegistered = registered;
}

bool IsRawMouseRegistered() {
    return State().mbMouseRegistered;
}

intptr_t StoreRawInput(const RawInput& input) {
    RawInputState& s = State();
    // Handles count up from 1 and never come back to 0 (that would take 2^63 messages).
    const intptr_t handle = ++s.mLastHandle;
    Slot& slot = SlotOf(handle);
    slot.mHandle = handle;
    slot.mInput = input;
    return handle;
}

bool GetRawInputData(intptr_t handle, RawInput& out) {
    if (handle <= 0)
        return false;
    const Slot& slot = SlotOf(handle);
    if (slot.mHandle != handle)
        return false;
    out = slot.mInput;
    return true;
}

bool AreMouseButtonsSwapped() {
    return State().mbButtonsSwapped;
}

void SetMouseButtonsSwapped(bool swapped) {
    State().mbButtonsSwapped = swapped;
}

} // namespace platform
