// ScriptPointerMap: the script objects of the engine objects and userdata the script host knows, by
// address. An open-addressing hash table, so that a lookup stays one or two probes however many objects
// scripts hold (an ordered map walked a dozen scattered nodes at ten thousand objects).
#pragma once
#include "foundation/StdAllocator.h"

#include <cstdint>
#include <vector>

class ScriptObject;

class ScriptPointerMap {
public:
    // The key's object, or null.
    ScriptObject* Find(const void* key) const {
        if (mCount == 0)
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & Mask()) {
            const Slot& slot = mSlots[i];
            if (slot.mpKey == key)
                return slot.mpValue;
            if (!slot.mpKey)
                return nullptr;
        }
    }
    // The key now maps to `value` (a null key is not kept).
    void Set(const void* key, ScriptObject* value);
    // Removes the key's entry when it maps to `value`.
    void EraseIf(const void* key, const ScriptObject* value);
    void Clear();
    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }
    // Calls f(key, value) for every entry, in no particular order; f must not change the map.
    template <class F> void ForEach(F f) const {
        for (const Slot& slot : mSlots)
            if (slot.mpKey)
                f(slot.mpKey, slot.mpValue);
    }

private:
    struct Slot {
        const void* mpKey = nullptr;
        ScriptObject* mpValue = nullptr;
    };

    size_t Mask() const { return mSlots.size() - 1; }
    size_t Home(const void* key) const {
        // Fibonacci hashing: the addresses' low bits are alike (alignment), their product's high bits not.
        constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(key)) * kGoldenRatio) >> mShift);
    }
    void Grow();

    std::vector<Slot, StdAllocator<Slot>> mSlots; // a power of two in size, or empty
    size_t mCount = 0;
    int mShift = 64;
};
