// Start-up registration of the type descriptions and the intrinsic types' operations.
#include "object/RegisterMetaClassDescriptions.h"

#include "object/MetaCoreTypes.h"
#include "object/MetaDebugString.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerializePlan.h"
#include "object/PropertySet.h"
#include "object/SerializedVersionInfo.h"

// Puts the reflection system in its start-up state in three stages whose order matters: the object
// operation defaults go in first, then the description of every type in a fixed table is fetched,
// then the operations are registered one family at a time. The table holds plain function
// pointers, one getter instantiation per type, so adding a type means adding one entry. Nothing is
// returned or reported to the caller.
void RegisterMetaClassDescriptions() {
    // Runs ahead of the first getter, so the defaults are already installed when the descriptions
    // below are asked for.
    InstallObjectOperationDefaults();
    // Built eagerly so that streams naming these types find them before anything else asks.
    MetaClassDescriptionGetter const getters[] = {
        GetMetaClassDescription<bool>,
        GetMetaClassDescription<char>,
        GetMetaClassDescription<uint8_t>,
        GetMetaClassDescription<int16_t>,
        GetMetaClassDescription<uint16_t>,
        GetMetaClassDescription<int32_t>,
        GetMetaClassDescription<uint32_t>,
        GetMetaClassDescription<Long32>,
        GetMetaClassDescription<ULong32>,
        GetMetaClassDescription<uint64_t>,
        GetMetaClassDescription<float>,
        GetMetaClassDescription<double>,
        GetMetaClassDescription<String>,
        GetMetaClassDescription<Symbol>,
        GetMetaClassDescription<DebugString>,
        GetMetaClassDescription<Flags>,
        GetMetaClassDescription<ToolProps>,
        GetMetaClassDescription<EnumBase>,
        GetMetaClassDescription<Vector2>,
        GetMetaClassDescription<Vector3>,
        GetMetaClassDescription<Quaternion>,
        GetMetaClassDescription<Color>,
        GetMetaClassDescription<Polar>,
        GetMetaClassDescription<Rect>,
        GetMetaClassDescription<UID::Generator>,
        GetMetaClassDescription<UID::Owner>,
        GetMetaClassDescription<DateStamp>,
        GetMetaClassDescription<HandleBase>,
        GetMetaClassDescription<HandleObjectInfo>,
        // The object model's own types and the containers it keeps.
        GetMetaClassDescription<ContainerInterface>,
        GetMetaClassDescription<Handle<PropertySet>>,
        GetMetaClassDescription<HandleLock<PropertySet>>,
        GetMetaClassDescription<PropertySet>,
        GetMetaClassDescription<PropertySet::KeyInfo>,
        GetMetaClassDescription<PropertySet::KeyMap>,
        GetMetaClassDescription<PropertyValue>,
        GetMetaClassDescription<List<Handle<PropertySet>>>,
        GetMetaClassDescription<Set<String>>,
        GetMetaClassDescription<Map<ULong32, SerializedVersionInfo>>,
        // Records reflection only holds.
        GetMetaClassDescription<AsyncFileResult>,
        GetMetaClassDescription<ThreadPool_Default::WorkItem>,
        GetMetaClassDescription<PerfCounter>,
        GetMetaClassDescription<PerfCounter::ChildCallInfo>,
        GetMetaClassDescription<SerializedVersionInfo>,
        GetMetaClassDescription<Ptr<PtrBase>>,
        GetMetaClassDescription<FileSys_Directory*>,
        GetMetaClassDescription<PerfCounter*>,
        GetMetaClassDescription<void*>,
    };
    // The returned pointers are dropped, since the calls are made for their effect of having each
    // description built. They run in table order, which is not an order of dependency: the map to
    // SerializedVersionInfo is asked for before SerializedVersionInfo itself.
    for (MetaClassDescriptionGetter get : getters)
        get();
    // From here on the operation families are registered, from state checks to interpolation. They
    // come after the loop so that each listed type's description has been asked for by the time
    // operations are registered; keep a new family below the loop too.
    RegisterCheckStateOperations();
    RegisterEquivalenceOperations();
    RegisterSerializeOperations();
    RegisterConvertFromOperations();
    RegisterToStringOperations();
    RegisterFromStringOperations();
    RegisterArithmeticOperations();
    RegisterComparisonOperations();
    RegisterInterpolateOperations();
}
