// Operation 48 (create computed value) of the value types and of every handle type.
#include "anim/AnimOrChore.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/String.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"

namespace {

// Makes a fresh record of T into the request; a given first value is copied into mValue (handles leave
// theirs empty). Null stored and 0 answered when the pool gave nothing, so that the caller's failure
// path runs instead of a null record's use.
template <class T, bool kTakesFirstValue> int Create(const MetaCreateComputedValue* request) {
    if (!request || !request->mppResult)
        return eMetaOp_Fail;
    ComputedValueDerived<T>* value = nullptr;
    if constexpr (kTakesFirstValue) {
        const auto* const first = static_cast<const T*>(request->mpInitialValue);
        value = first ? new ComputedValueDerived<T>(*first) : new ComputedValueDerived<T>();
    } else {
        value = new ComputedValueDerived<T>();
    }
    *request->mppResult = value;
    return value ? eMetaOp_Succeed : eMetaOp_Fail;
}

template <class T>
int CreateComputedValue(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    return Create<T, true>(static_cast<const MetaCreateComputedValue*>(userData));
}

template <class T> void Register() {
    AddStaticMetaOperation(GetMetaClassDescription<T>(), eMetaOp_CreateComputedValue, CreateComputedValue<T>);
}

} // namespace

void RegisterComputedValueOperations() {
    Register<Vector3>();
    Register<Quaternion>();
    Register<Transform>();
    Register<float>();
    Register<int32_t>();
    Register<bool>();
    Register<String>();
    Register<Color>();
    Register<AnimOrChore>();
    Register<PhonemeKey>();
    Register<Polar>();
}

int ScriptEnum::CreateComputedValueOperation(void*, MetaClassDescription*, MetaMemberDescription*,
                                             void* userData) {
    return Create<ScriptEnum, false>(static_cast<const MetaCreateComputedValue*>(userData));
}

int CreateHandleComputedValue(void*, MetaClassDescription*, void* userData) {
    return Create<HandleBase, false>(static_cast<const MetaCreateComputedValue*>(userData));
}
