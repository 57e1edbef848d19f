// ScriptPointerMap: linear probing, grown at half full; a removal moves the entries behind it back, so
// that no probe ever has to pass a removed slot.
#include "script/ScriptPointerMap.h"

namespace {

constexpr size_t kFirstSlots = 16;

} // namespace

void ScriptPointerMap::Set(const void* key, ScriptObject* value) {
    if (!key)
        return;
    if ((mCount + 1) * 2 > mSlots.size())
        Grow();
    for (size_t i = Home(key);; i = (i + 1) & Mask()) {
        Slot& slot = mSlots[i];
        if (slot.mpKey == key) {
            slot.mpValue = value;
            return;
        }
        if (!slot.mpKey) {
            slot = {key, value};
            ++mCount;
            return;
        }
    }
}

void ScriptPointerMap::EraseIf(const void* key, const ScriptObject* value) {
    if (!key || mCount == 0)
        return;
    size_t hole = Home(key);
    for (;; hole = (hole + 1) & Mask()) {
        if (!mSlots[hole].mpKey)
            return;
        if (mSlots[hole].mpKey == key)
            break;
    }
    if (mSlots[hole].mpValue != value)
        return;
    // Each entry after the hole, up to the next empty slot, moves into the hole unless its home lies
    // cyclically after the hole (it would then be found no more).
    for (size_t next = (hole + 1) & Mask(); mSlots[next].mpKey; next = (next + 1) & Mask()) {
        const size_t home = Home(mSlots[next].mpKey);
        const bool homeAfterHole =
            hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeAfterHole) {
            mSlots[hole] = mSlots[next];
            hole = next;
        }
    }
    mSlots[hole] = Slot{};
    --mCount;
}

void ScriptPointerMap::Clear() {
    mSlots.clear();
    mSlots.shrink_to_fit();
    mCount = 0;
    mShift = 64;
}

void ScriptPointerMap::Grow() {
    std::vector<Slot, StdAllocator<Slot>> old(mSlots.empty() ? kFirstSlots : mSlots.size() * 2);
    old.swap(mSlots);
    int bits = 0;
    while ((size_t(1) << bits) < mSlots.size())
        ++bits;
    mShift = 64 - bits;
    mCount = 0;
    for (const Slot& slot : old)
        if (slot.mpKey)
            Set(slot.mpKey, slot.mpValue);
}
