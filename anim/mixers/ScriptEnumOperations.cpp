// The operations of script enumerations: the generic ScriptEnum and every enumeration scripts name compare,
// print, parse, mix and compute their current text.
#include "anim/mixers/AnimationMixer.h"
#include "anim/values/DiscreteValueTypes.h"
#include "object/MetaClassDescription.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"

// Handles script enumerations through untyped pointers: each handler casts the object to
// ScriptEnum and works on its mCurValue text, with userData carrying the operand or receiving the
// answer. RegisterOperations ties these handlers, the mixer factory and the computed-value factory
// to two descriptions, so a named enumeration's objects must be usable as ScriptEnum.
int ScriptEnum::EquivalenceOperation(void* obj, MetaClassDescription*, MetaMemberDescription*,
                                     void* userData) {
    auto* const e = static_cast<MetaEquivalence*>(userData);
    if (!e)
        return eMetaOp_Fail;
    // A null on either side compares unequal, even null with null. The answer lies in mbEqual
    // alone; the return value tells only whether there was a place to write it.
    e->mbEqual = obj && e->mpOther &&
                 static_cast<const ScriptEnum*>(obj)->mCurValue ==
                     static_cast<const ScriptEnum*>(e->mpOther)->mCurValue;
    return eMetaOp_Succeed;
}

int ScriptEnum::ToStringOperation(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (!obj || !userData)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = static_cast<const ScriptEnum*>(obj)->mCurValue;
    return eMetaOp_Succeed;
}

int ScriptEnum::FromStringOperation(void* obj, MetaClassDescription*, MetaMemberDescription*,
                                    void* userData) {
    if (!obj || !userData)
        return eMetaOp_Fail;
    // Any text is stored as it stands, so failure here means a null pointer, not an unknown value.
    static_cast<ScriptEnum*>(obj)->mCurValue = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

void ScriptEnum::RegisterOperations(MetaClassDescription* named) {
    MetaClassDescription* const generic = GetMetaClassDescription<ScriptEnum>();
    // Setting the bit again on a later call changes nothing; the named description's flags are not
    // touched here.
    generic->mFlags |= eMetaFlag_ScriptEnum;
    const MetaOperationEntry operations[] = {
        {eMetaOp_Equivalence, &ScriptEnum::EquivalenceOperation},
        {eMetaOp_ToString, &ScriptEnum::ToStringOperation},
        {eMetaOp_FromString, &ScriptEnum::FromStringOperation},
        {eMetaOp_CreateAnimMixer, &AnimationMixer<ScriptEnum>::CreateAnimMixer},
        {eMetaOp_CreateComputedValue, &ScriptEnum::CreateComputedValueOperation},
    };
    for (const MetaOperationEntry& op : operations) {
        AddStaticMetaOperation(generic, op.mId, op.mpFn);
        AddStaticMetaOperation(named, op.mId, op.mpFn);
    }
}
