// Idle-slot defaults: unset records, the lookup in the preferences and the two descriptions.
#include "anim/IdleSlotDefaults.h"

#include "app/GameEngine.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "object/PropertySet.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Indexed by slot minus kFirstIdleSlot, so the order here is the slot numbering. The background
// slot comes first, which leaves the number in each other name one below its slot: slot 4 reads
// index 3, "Idle Defaults: Idle Slot 3".
const char* const kSlotKeys[] = {
    "Idle Defaults: Background Slot", "Idle Defaults: Idle Slot 1",  "Idle Defaults: Idle Slot 2",
    "Idle Defaults: Idle Slot 3",     "Idle Defaults: Idle Slot 4",  "Idle Defaults: Idle Slot 5",
    "Idle Defaults: Idle Slot 6",     "Idle Defaults: Idle Slot 7",  "Idle Defaults: Idle Slot 8",
    "Idle Defaults: Idle Slot 9",     "Idle Defaults: Idle Slot 10",
};
// The range 1 to 11 needs 11 keys. Moving either bound without changing the table stops the build,
// where the lookup would otherwise index past the array or leave keys unreachable.
static_assert(std::size(kSlotKeys) == kLastIdleSlot - kFirstIdleSlot + 1);

IdleTransitionSettings& AsSettings(void* object) {
    return *static_cast<IdleTransitionSettings*>(object);
}

// The style travels through the dummy because only the dummy is a described member. One path
// serves both directions: on writing, the dummy carries the current style out and the copy back
// changes nothing; on reading, the dummy comes back with the stored style and the copy back puts
// it in place.
int SettingsSerialize(void* object, Desc* desc, Member* member, void* ud) {
    if (!object)
        return eMetaOp_Fail;
    IdleTransitionSettings& s = AsSettings(object);
    s.mTransitionStyleDummy = s.mTransitionStyle;
    MetaOperationFn const serialize = GetMetaOperationDefault(eMetaOp_Serialize);
    const int result = serialize ? serialize(object, desc, member, ud) : eMetaOp_Fail;
    // Runs on failure too. Without a default operation the dummy still equals the style, so the
    // record keeps its value.
    s.mTransitionStyle = s.mTransitionStyleDummy;
    return result;
}

int SettingsCheckState(void* object, Desc*, Member*, void* ud) {
    if (!object)
        return eMetaOp_Fail;
    IdleTransitionSettings& s = AsSettings(object);
    // Checked on the field itself, since the member table lists the dummy and not the style. Both
    // results are taken before they are combined, so a failing style does not skip the check of
    // the time.
    const bool style = RunMetaOperation(&s.mTransitionStyle, GetMetaClassDescription<int32_t>(), nullptr,
                                        eMetaOp_CheckState, ud) != eMetaOp_Fail;
    const bool time = RunMetaOperation(&s.mTransitionTime, GetMetaClassDescription<float>(), nullptr,
                                       eMetaOp_CheckState, ud) != eMetaOp_Fail;
    return style && time ? eMetaOp_Succeed : eMetaOp_Fail;
}

} // namespace

IdleSlotDefaults::~IdleSlotDefaults() {
    ScriptDeleteObjectOfValue(this, mScriptLocks);
}

// Differs from a newly made record, which holds 0.25 seconds, style 4 and priority 100. The dummy
// style is left alone, as serialising overwrites it first.
void IdleSlotDefaults::SetUnset() {
    for (IdleTransitionSettings* t : {&mTransitionInDefault, &mTransitionDefault, &mTransitionOutDefault}) {
        t->mTransitionTime = IdleTransitionSettings::kUnsetTime;
        t->mTransitionStyle = IdleTransitionSettings::kUnsetStyle;
    }
    mBasePriority = kNoBasePriority;
}

const char* GetIdleSlotDefaultsKey(int32_t slot) {
    if (slot < kFirstIdleSlot || slot > kLastIdleSlot)
        return nullptr;
    return kSlotKeys[slot - kFirstIdleSlot];
}

// Each step passes null on to the next, and a slot outside the range, such as 0 or 12, never asks
// for the preferences.
IdleSlotDefaults* GetIdleSlotDefaults(int32_t slot) {
    const char* const key = GetIdleSlotDefaultsKey(slot);
    const Handle<PropertySet>* const prefs = key ? GameEngine::GetPrefsHandle() : nullptr;
    PropertySet* const set = prefs ? prefs->GetObject() : nullptr;
    return set ? set->GetKeyValuePtr<IdleSlotDefaults>(Symbol(key), true) : nullptr;
}

template <> struct MetaTypeTable<IdleTransitionSettings> {
    static constexpr const char* kName = "struct IdleTransitionSettings";
    static constexpr MetaOperationEntry kOperations[] = {
        {kMetaOpMarker4, MetaOperationAnswerDone},
        {kMetaOpMarker34, MetaOperationAnswerDone},
        {eMetaOp_Serialize, SettingsSerialize},
        {eMetaOp_CheckState, SettingsCheckState},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&IdleTransitionSettings::mTransitionTime>("mTransitionTime"),
        MetaMember<&IdleTransitionSettings::mTransitionStyleDummy>("mTransitionStyleDummy"),
    };
};

// A script object binds the record: counted, so the record's end can end the object too.
int SlotScriptLock(void* obj, Desc*, Member*, void*) {
    if (obj)
        ++static_cast<IdleSlotDefaults*>(obj)->mScriptLocks.mCount;
    return eMetaOp_Succeed;
}
// Must pair with an earlier lock on the same record, as the destructor hands this count on. A null
// object succeeds here, unlike in the settings' operations, which fail on it.
int SlotScriptUnlock(void* obj, Desc*, Member*, void*) {
    if (obj)
        --static_cast<IdleSlotDefaults*>(obj)->mScriptLocks.mCount;
    return eMetaOp_Succeed;
}

template <> struct MetaTypeTable<IdleSlotDefaults> {
    static constexpr const char* kName = "struct IdleSlotDefaults";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ScriptLock, SlotScriptLock},
        {eMetaOp_ScriptUnlock, SlotScriptUnlock},
    };
    // The script lock count is left out: it describes live script objects, not a setting.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&IdleSlotDefaults::mTransitionInDefault>("mTransitionInDefault"),
        MetaMember<&IdleSlotDefaults::mTransitionDefault>("mTransitionDefault"),
        MetaMember<&IdleSlotDefaults::mTransitionOutDefault>("mTransitionOutDefault"),
        MetaMember<&IdleSlotDefaults::mBasePriority>("mBasePriority"),
        MetaMember<&IdleSlotDefaults::mSlotFriendlyName>("mSlotFriendlyName"),
    };
};

// Stays below the table's specialisation, which must be declared before this call instantiates it.
template <> MetaClassDescription* GetMetaClassDescription<IdleTransitionSettings>() {
    return MetaClassDescriptionFromTable<IdleTransitionSettings>();
}
template <> MetaClassDescription* GetMetaClassDescription<IdleSlotDefaults>() {
    return MetaClassDescriptionFromTable<IdleSlotDefaults>();
}
