// The look-at's type descriptions and its stored form: the look-at (stored as the animation it is), its
// constraint and their array, its value (which stores nothing) and the instance data of a controller.
#include "anim/AnimationPlay.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/procedural/ProceduralOperations.h"
#include "anim/values/KeyframedValueMeta.h"
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Describes the look-at types to the meta system and gives the look-at its stored form. The tables
// name each type's functions, operations and members, and the getters at the end turn them into
// descriptions. A serialize operation on a look-at goes through LookAtSerialize to the member
// Serialize, which leaves the storing to Animation and then checks what was read. The value's own
// operation stores nothing, so the link back to its look-at has to be restored after a read.
Procedural_LookAt& AsLookAt(void* object) {
    return *static_cast<Procedural_LookAt*>(object);
}

// Adapts the member function to the operation's signature, with the stream passed as user data. A
// null object or stream fails the operation instead of being dereferenced.
int LookAtSerialize(void* object, Desc*, Member*, void* ud) {
    if (!object || !ud)
        return eMetaOp_Fail;
    return AsLookAt(object).Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

// A look-at is made with its value; it is never copied (its value and callbacks belong to one object).
struct LookAtFunctions {
    using Made = MetaClassObjectFunctions<Procedural_LookAt>;
    // The null fourth slot is the copy constructor, which the class deletes.
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

// Unlike the look-at, the value offers a copy constructor. The class declares none of its own, so
// a copy's mpLookAt still points at the same look-at.
struct ValueFunctions {
    using Made = MetaClassObjectFunctions<Procedural_LookAt_Value>;
    static constexpr MetaObjectFunctionTable kTable{
        Made::New,           Made::Delete,  Made::Construct,
        Made::CopyConstruct, Made::Destroy, AnimationValueInterfaceBase::CastToConcrete};
};

} // namespace

bool Procedural_LookAt::Serialize(MetaStream& stream) {
    const bool done = Animation::Serialize(stream);
    // A write changes nothing in the object, so the checks below concern reads alone.
    if (stream.IsWrite())
        return done;
    // A failed read, two values or one value of a foreign type all leave value null, and the kind
    // then falls back to one the test below refuses.
    Procedural_LookAt_Value* const value = done ? GetLookAtValue() : nullptr;
    const int32_t kind = value ? value->GetKind() : eValueKind_Ordinary;
    if (value && (kind == eValueKind_SkeletonNode || kind == eValueKind_SkeletonPose)) {
        // The pointer is not part of the stored data. While it is null, ComputeValue yields an
        // identity transform.
        value->mpLookAt = this;
        return true;
    }
    // The message is only for a read that succeeded but produced the wrong values. A failed base
    // read goes straight to the reset.
    if (done) {
        ConsoleLine(eConsoleError, "Animation")
            << "look-at " << stream.GetFileName() << ": the animation holds no single look-at value";
        stream.SetError();
    }
    // Both failures end here, so the object still has exactly one value with a valid back pointer
    // although the answer is false.
    ResetValue();
    return false;
}

template <> struct MetaTypeTable<Procedural_LookAt> {
    static constexpr const char* kName = "class Procedural_LookAt";
    static constexpr const MetaObjectFunctionTable* kFunctions = &LookAtFunctions::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, LookAtSerialize},
        {eMetaOp_GetLength, ProceduralGetLength<Procedural_LookAt>},
        {kMetaOpTypeQuery, MetaOperationAnswerDone},
        {eMetaOp_PlayOnController, ProceduralPlayOnController<Procedural_LookAt>},
    };
    // Being listed makes these members visible through the description but does not store them,
    // since LookAtSerialize calls the animation's serialization. The constraints, the forced index
    // and the rest rotation are not listed.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Procedural_LookAt, Animation>("Baseclass_Animation"),
        MetaMember<&Procedural_LookAt::mHostNode>("mHostNode"),
        MetaMember<&Procedural_LookAt::mTargetAgent>("mTargetAgent"),
        MetaMember<&Procedural_LookAt::mTargetNode>("mTargetNode"),
        MetaMember<&Procedural_LookAt::mTargetOffset>("mTargetOffset"),
        MetaMember<&Procedural_LookAt::mbUsePrivateNode>("mbUsePrivateNode"),
    };
};

template <> struct MetaTypeTable<Procedural_LookAt::Constraint> {
    using Constraint = Procedural_LookAt::Constraint;
    static constexpr const char* kName = "struct Procedural_LookAt::Constraint";
    // Constraints are plain values that get copied into and out of arrays, so they use the general
    // value functions.
    static constexpr const MetaObjectFunctionTable* kFunctions = MetaValueFunctions<Constraint>();
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Constraint::mMaxLeftRight>("mMaxLeftRight"),
        MetaMember<&Constraint::mMinLeftRight>("mMinLeftRight"),
        MetaMember<&Constraint::mMaxUp>("mMaxUp"),
        MetaMember<&Constraint::mMinUp>("mMinUp"),
        MetaMember<&Constraint::mLeftRightFixedOffsset>("mLeftRightFixedOffsset"),
        MetaMember<&Constraint::mUpDownFixedOffsset>("mUpDownFixedOffsset"),
    };
};

template <> struct MetaTypeTable<Procedural_LookAt_Value> {
    static constexpr const char* kName = "class Procedural_LookAt_Value";
    static constexpr const MetaObjectFunctionTable* kFunctions = &ValueFunctions::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        // The value stores nothing of its own: the look-at sets its name, kind and flags.
        {eMetaOp_Serialize, MetaOperationAnswerDone}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Procedural_LookAt_Value, AnimatedValueInterface<Transform>>(
            "Baseclass_AnimatedValueInterface<Transform>"),
    };
};

template <> struct MetaTypeTable<Procedural_LookAt_InstanceData> {
    static constexpr const char* kName = "class Procedural_LookAt_InstanceData";
    // Described as a Ptr to PtrBase although the field is a weak pointer to an Agent. The routing
    // flag is left out, as binding sets it again each time.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Procedural_LookAt_InstanceData::mpHostAgent, Ptr<PtrBase>>("mpHostAgent"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt>() {
    // A stored look-at names its value's type, and the keys that configure it name the constraints'
    // array: whatever can read a look-at (or a chore resource with its keys) must find both types.
    GetMetaClassDescription<Procedural_LookAt_Value>();
    // The array is not a described member of the look-at, so nothing in the table above would
    // bring in its description.
    GetMetaClassDescription<DCArray<Procedural_LookAt::Constraint>>();
    return MetaClassDescriptionFromTable<Procedural_LookAt>();
}
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt::Constraint>() {
    return MetaClassDescriptionFromTable<Procedural_LookAt::Constraint>();
}
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt_Value>() {
    return MetaClassDescriptionFromTable<Procedural_LookAt_Value>();
}
template <> MetaClassDescription* GetMetaClassDescription<Procedural_LookAt_InstanceData>() {
    return MetaClassDescriptionFromTable<Procedural_LookAt_InstanceData>();
}

// The leading colons are needed: inside this member the plain name finds the member function,
// which hides the global template.
MetaClassDescription* Procedural_LookAt_Value::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<Procedural_LookAt_Value>();
}
