// The type descriptions of input mappers: the ".imap" resource, its mappings, and the raw event that
// native input callbacks receive.
#include "app/input/InputMapper.h"

#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// 22: the object cache names the resource.
int MapperSetObjectName(void* obj, Desc*, Member*, void* userData) {
    static_cast<InputMapper*>(obj)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

// 0: the object cache tells the resource its entry, which an active mapper keeps locked.
int MapperSetObjectInfo(void* obj, Desc*, Member*, void* userData) {
    static_cast<InputMapper*>(obj)->SetCacheRecord(static_cast<HandleObjectInfo*>(userData));
    return eMetaOp_Succeed;
}

// 16: a mapper answers yes.
int MapperAnswerYes(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

constexpr int32_t kMetaOpMapperQuery = 16;

} // namespace

template <> struct MetaTypeTable<InputMapper::EventMapping> {
    static constexpr const char* kName = "struct InputMapper::EventMapping";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&InputMapper::EventMapping::mInputCode>("mInputCode").Enum(),
        MetaMember<&InputMapper::EventMapping::mEvent>("mEvent").Enum(),
        MetaMember<&InputMapper::EventMapping::mScriptFunction>("mScriptFunction"),
        MetaMember<&InputMapper::EventMapping::mControllerIndexOverride>("mControllerIndexOverride"),
    };
};

// Filters name mappers only to compare them: the pointers are never followed or stored.
template <> struct MetaTypeTable<InputMapper*> {
    static constexpr const char* kName = "class InputMapper *";
};

// The code and the event type are enumerations without value names, as in the mappings.
template <> struct MetaTypeTable<InputMapper::RawEvent> {
    static constexpr const char* kName = "struct InputMapper::RawEvent";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&InputMapper::RawEvent::mKey>("mKey").Enum(),
        MetaMember<&InputMapper::RawEvent::mType>("mType").Enum(),
        MetaMember<&InputMapper::RawEvent::mX>("mX"),
        MetaMember<&InputMapper::RawEvent::mY>("mY"),
        MetaMember<&InputMapper::RawEvent::mController>("mController"),
        MetaMember<&InputMapper::RawEvent::mIMAPFilter>("mIMAPFilter"),
    };
};

template <> struct MetaTypeTable<InputMapper> {
    static constexpr const char* kName = "class InputMapper";
    static constexpr const char* kExtension = "imap";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_SetObjectName, MapperSetObjectName},
        {eMetaOp_SetObjectInfo, MapperSetObjectInfo},
        {kMetaOpMapperQuery, MapperAnswerYes},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&InputMapper::mName>("mName"),
        MetaMember<&InputMapper::mMappedEvents>("mMappedEvents"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<InputMapper::EventMapping>() {
    return MetaClassDescriptionFromTable<InputMapper::EventMapping>();
}
template <> MetaClassDescription* GetMetaClassDescription<InputMapper*>() {
    return MetaClassDescriptionFromTable<InputMapper*>();
}
template <> MetaClassDescription* GetMetaClassDescription<InputMapper::RawEvent>() {
    return MetaClassDescriptionFromTable<InputMapper::RawEvent>();
}
template <> MetaClassDescription* GetMetaClassDescription<InputMapper>() {
    return MetaClassDescriptionFromTable<InputMapper>();
}
