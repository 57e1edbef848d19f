// The IK objects' type descriptions: the base that is never written or made by type, the target-animation
// object stored with its animation handle, and the attach object that stores nothing.
#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralOperations.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"

namespace {

// The base is only ever a part of the two objects: made by type it is nothing.
struct BaseFunctions {
    // The base has a pure virtual Attach, so no object of exactly this type can exist and callers
    // get null.
    static void* New() { return nullptr; }
    // The destructor is virtual, so this ends the whole derived object. The cast from void*
    // adjusts nothing: p must point at the base part itself.
    static void Delete(void* p) {
        if (p)
            delete static_cast<InverseKinematicsBase*>(p);
    }
    static void Construct(void*) {}
    static void CopyConstruct(void*, const void*) {}
    // Does nothing, unlike Delete: an object passed here keeps its values, chain and registration.
    static void Destroy(void*) {}
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};

// Made, played and deleted, never copied: the values and the chain belong to one object.
template <class T> struct ObjectFunctions {
    using Made = MetaClassObjectFunctions<T>;
    // The copy slot is null because the base deletes its copy constructor, so a copy function for
    // T could not compile.
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

// ud must point to a float, which receives the length; a null object or ud fails before anything
// is written. The object is cast straight to T, so it must be a pointer to T and not to its base.
template <class T> int IKGetLength(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!object || !ud)
        return eMetaOp_Fail;
    *static_cast<float*>(ud) = static_cast<const T*>(object)->GetLength();
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<InverseKinematicsBase> {
    static constexpr const char* kName = "class InverseKinematicsBase";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    static constexpr const MetaObjectFunctionTable* kFunctions = &BaseFunctions::kTable;
};

template <> struct MetaTypeTable<InverseKinematics> {
    static constexpr const char* kName = "class InverseKinematics";
    static constexpr const MetaObjectFunctionTable* kFunctions = &ObjectFunctions<InverseKinematics>::kTable;
    // Each class gets its own instance of the handlers: here the length comes from the target
    // animation, for the attach object it is a fixed 1.0.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_GetLength, IKGetLength<InverseKinematics>},
        {eMetaOp_PlayOnController, ProceduralPlayOnController<InverseKinematics>},
    };
    // The target node, chain length and match flag are not listed: Attach fills them from the
    // chore resource's keys on each play.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<InverseKinematics, InverseKinematicsBase>("Baseclass_InverseKinematicsBase"),
        MetaMember<&InverseKinematics::mhTargetAnimation>("mhTargetAnimation"),
    };
};

template <> struct MetaTypeTable<InverseKinematicsAttach> {
    static constexpr const char* kName = "class InverseKinematicsAttach";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &ObjectFunctions<InverseKinematicsAttach>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_GetLength, IKGetLength<InverseKinematicsAttach>},
        {eMetaOp_PlayOnController, ProceduralPlayOnController<InverseKinematicsAttach>},
    };
    // The base itself lists no members, so this entry adds no data. The node and agent names come
    // from the keys.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<InverseKinematicsAttach, InverseKinematicsBase>("Baseclass_InverseKinematicsBase"),
    };
};

// The header declares these three specializations, so callers elsewhere link to them instead of
// instantiating the general template.
template <> MetaClassDescription* GetMetaClassDescription<InverseKinematicsBase>() {
    return MetaClassDescriptionFromTable<InverseKinematicsBase>();
}
template <> MetaClassDescription* GetMetaClassDescription<InverseKinematics>() {
    return MetaClassDescriptionFromTable<InverseKinematics>();
}
template <> MetaClassDescription* GetMetaClassDescription<InverseKinematicsAttach>() {
    return MetaClassDescriptionFromTable<InverseKinematicsAttach>();
}
