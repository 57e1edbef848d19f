// The defaults of the idle system's slots, kept in the preferences: how an idle fades in, changes and
// fades out (IdleTransitionSettings), a slot's defaults (IdleSlotDefaults) and their lookup by slot.
#pragma once
#include <cstdint>

#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"
#include "script/ScriptLockCount.h"

struct IdleTransitionSettings {
    // What a new record holds, and what a setting given nowhere falls back to.
    static constexpr float kDefaultTime = 0.25f;
    static constexpr int32_t kDefaultStyle = 4;
    // The values that say a record carries no setting of its own.
    static constexpr float kUnsetTime = -1.0f;
    static constexpr int32_t kUnsetStyle = 1;

    float mTransitionTime = kDefaultTime; // seconds
    int32_t mTransitionStyle = kDefaultStyle;
    // What is stored in place of the style: serialising copies the style in and back out.
    int32_t mTransitionStyleDummy = 0;
};

struct IdleSlotDefaults {
    IdleSlotDefaults() = default;
    IdleSlotDefaults(const IdleSlotDefaults&) = default;
    IdleSlotDefaults& operator=(const IdleSlotDefaults&) = default;
    // A script object that stands for the record (the preference value a script was handed) goes with it:
    // a script that kept the object past its key finds it empty instead of writing freed memory.
    ~IdleSlotDefaults();

    // Marks a record as carrying no setting: each transition time -1, each style 1, the base priority
    // kNoBasePriority; the friendly name stays.
    void SetUnset();

    // A base priority that says none was given, and the one a slot without any has.
    static constexpr int32_t kNoBasePriority = -99999;
    static constexpr int32_t kDefaultBasePriority = 100;

    IdleTransitionSettings mTransitionInDefault;
    IdleTransitionSettings mTransitionDefault;
    IdleTransitionSettings mTransitionOutDefault;
    int32_t mBasePriority = kDefaultBasePriority;
    Symbol mSlotFriendlyName;

    // How many script objects stand for this record.
    ScriptLockCount mScriptLocks;
};

// The slots with defaults, and the preference keys that hold them.
inline constexpr int32_t kFirstIdleSlot = 1; // "Idle Defaults: Background Slot"
inline constexpr int32_t kLastIdleSlot = 11; // "Idle Defaults: Idle Slot 10"
// The preference key of a slot's defaults; null outside kFirstIdleSlot..kLastIdleSlot.
const char* GetIdleSlotDefaultsKey(int32_t slot);
// The slot's defaults in the preferences (parents searched); null for another slot, without
// preferences, or when the key is missing or holds another type. Valid while the preferences are loaded.
IdleSlotDefaults* GetIdleSlotDefaults(int32_t slot);

// "struct IdleTransitionSettings": "mTransitionTime", "mTransitionStyleDummy"; operations 4 and 34 do
// nothing; 20 stores the style through the dummy member; 15 checks the style as an int and the time as
// a float.
template <> MetaClassDescription* GetMetaClassDescription<IdleTransitionSettings>();
// "struct IdleSlotDefaults": the three transitions, "mBasePriority", "mSlotFriendlyName"; operations 18
// and 19 count the script objects that stand for a record.
template <> MetaClassDescription* GetMetaClassDescription<IdleSlotDefaults>();
