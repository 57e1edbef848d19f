// The table of operation ids: names and the defaults that callers run for types without a callback.
#include "object/MetaOperation.h"

#include "foundation/ContainerInterface.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"

int MetaOperationAnswerDone(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

namespace {
int AnswerNotApplicable(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Invalid;
}
int AnswerFailed(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

// Objects without a name of their own answer with the engine's generic one.
int DefaultGetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (userData)
        *static_cast<String*>(userData) = "C3 Object";
    return eMetaOp_Succeed;
}

struct OperationInfo {
    int32_t id;
    const char* name;
    MetaOperationFn defaultFn;
};

// Defaults that belong to other units (convert, equivalence, check state, serialise, version
// info, load, collect, compare, arithmetic, locate) start null and are installed by those units.
OperationInfo gOperations[] = {
    {eMetaOp_SetObjectInfo, "MetaOperation_SetObjectInfo", AnswerNotApplicable},
    {eMetaOp_PlayOnController, "MetaOperation_PlayOnController", AnswerFailed},
    {eMetaOp_ConvertFrom, "MetaOperation_ConvertFrom", nullptr},
    {eMetaOp_CreateAnimMixer, "MetaOperation_CreateAnimMixer", AnswerFailed},
    {eMetaOp_Equivalence, "MetaOperation_Equivalence", nullptr},
    {eMetaOp_FromString, "MetaOperation_FromString", AnswerFailed},
    {eMetaOp_GetLength, "MetaOperation_GetLength", nullptr},
    {eMetaOp_Interpolate, "MetaOperation_Interpolate", nullptr},
    {eMetaOp_LoadDependentResources, "MetaOperation_LoadDependentResources", AnswerNotApplicable},
    {eMetaOp_CheckState, "MetaOperation_CheckState", nullptr},
    {eMetaOp_ScriptLock, "MetaOperation_ScriptLock", AnswerNotApplicable},
    {eMetaOp_ScriptUnlock, "MetaOperation_ScriptUnlock", AnswerNotApplicable},
    {eMetaOp_Serialize, "MetaOperation_Serialize", nullptr},
    {eMetaOp_GetVersionInfo, "MetaOperation_GetVersionInfo", nullptr},
    {eMetaOp_SetObjectName, "MetaOperation_SetObjectName", AnswerNotApplicable},
    {eMetaOp_ToString, "MetaOperation_ToString", AnswerFailed},
    {eMetaOp_GetObjectName, "MetaOperation_GetObjectName", DefaultGetObjectName},
    {eMetaOp_Load, "MetaOperation_Load", nullptr},
    {eMetaOp_Unlock, "MetaOperation_Unlock", AnswerNotApplicable},
    {eMetaOp_Lock, "MetaOperation_Lock", AnswerNotApplicable},
    {eMetaOp_CollectTyped, "MetaOperation_CollectTyped", nullptr},
    {eMetaOp_Comparison, "MetaOperation_Comparison", nullptr},
    {eMetaOp_Arithmetic, "MetaOperation_Arithmetic", nullptr},
    {eMetaOp_Locate, "MetaOperation_Locate", nullptr},
    {eMetaOp_CreateComputedValue, "MetaOperation_CreateComputedValue", nullptr},
    {eMetaOp_VisitHandles, "MetaOperation_VisitHandles", AnswerNotApplicable},
};

OperationInfo* Find(int32_t id) {
    for (OperationInfo& info : gOperations)
        if (info.id == id)
            return &info;
    return nullptr;
}
} // namespace

MetaOperationFn GetMetaOperationDefault(int32_t id) {
    const OperationInfo* info = Find(id);
    return info ? info->defaultFn : nullptr;
}

void SetMetaOperationDefault(int32_t id, MetaOperationFn fn) {
    if (OperationInfo* info = Find(id))
        info->defaultFn = fn;
}

const char* GetMetaOperationName(int32_t id) {
    const OperationInfo* info = Find(id);
    return info ? info->name : nullptr;
}

int RunMetaOperation(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, int32_t id,
                     void* userData) {
    MetaOperationFn fn = desc ? desc->GetOperation(id) : nullptr;
    if (!fn)
        fn = GetMetaOperationDefault(id);
    return fn ? fn(obj, desc, member, userData) : eMetaOp_Fail;
}

String MetaKeyToText(const void* key, MetaClassDescription* keyType) {
    String text;
    if (key && keyType)
        RunMetaOperation(const_cast<void*>(key), keyType, nullptr, eMetaOp_ToString, &text);
    return text;
}

namespace {
// Map element names are their keys' text; containers live below the registry, so it hands them
// the conversion as soon as this unit is part of the program.
const bool gKeyTextInstalled = (ContainerInterface::SetKeyToTextHook(&MetaKeyToText), true);
} // namespace
