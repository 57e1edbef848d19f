// Start-up registration of the type descriptions and the intrinsic types' operations.
#include "object/RegisterMetaClassDescriptions.h"

#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerializePlan.h"

void RegisterMetaClassDescriptions() {
    InstallObjectOperationDefaults();
    // Built eagerly so that streams naming these types find them before anything else asks.
    MetaClassDescriptionGetter const getters[] = {
        GetMetaClassDescription_bool,          GetMetaClassDescription_char,
        GetMetaClassDescription_unsignedchar,  GetMetaClassDescription_short,
        GetMetaClassDescription_unsignedshort, GetMetaClassDescription_int,
        GetMetaClassDescription_unsignedint,   GetMetaClassDescription_long,
        GetMetaClassDescription_unsignedlong,  GetMetaClassDescription_unsigned__int64,
        GetMetaClassDescription_float,         GetMetaClassDescription_double,
        GetMetaClassDescription_String,        GetMetaClassDescription_Symbol,
        GetMetaClassDescription_DebugString,   GetMetaClassDescription_Flags,
        GetMetaClassDescription_ToolProps,     GetMetaClassDescription_EnumBase,
        GetMetaClassDescription_Vector2,       GetMetaClassDescription_Vector3,
        GetMetaClassDescription_Quaternion,    GetMetaClassDescription_Color,
        GetMetaClassDescription_Polar,         GetMetaClassDescription_UIDGenerator,
        GetMetaClassDescription_UIDOwner,      GetMetaClassDescription_DateStamp,
        GetMetaClassDescription_HandleBase,    GetMetaClassDescription_HandleObjectInfo,
    };
    for (MetaClassDescriptionGetter get : getters)
        get();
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
