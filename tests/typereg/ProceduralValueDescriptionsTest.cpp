// The descriptions of the animated values that are no keyframed, single-value or mixer template: the
// compressed key streams, the single vector and quaternion, the whole-skeleton pose value, the look-at,
// the eyes and the two inverse-kinematics objects, each checked row by row: its name, its members in
// serialisation order, the operations it carries and the kind flag of the IK base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/SkeletonPoseValue.h"
#include "anim/compressed/CompressedPhonemeKeys.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "anim/compressed/CompressedStreamKeys.h"
#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/SingleValue.h"
#include "object/MetaClassDescription.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "typereg/TypeRegistration.h"

namespace {

// One expected description: a getter to call, then what the description it returns must hold. The
// name and members are compared for equality, while the operations are only looked up, so a row
// may leave out operations that its type also carries.
struct ValueRow {
    // Holds the address of a GetMetaClassDescription instantiation, so that types with nothing in
    // common fit one table; building a row does not call it, the loop below does.
    MetaClassDescription* (*mpGet)();
    const char* mpName;
    // The complete list in link order: a missing, extra or reordered member fails the row, and an
    // empty list demands a type with no members.
    std::vector<std::string> mMembers;
    // Each id listed must have a handler. An empty list checks nothing; it does not claim that the
    // type has no operations.
    std::vector<int32_t> mOperations;
};

// Follows the description's linked members from mpFirstMember to the null end, keeping their
// order. The type is dereferenced at once, so callers must rule out null first. Copying into
// std::string makes the later comparison go by text, not by pointer.
std::vector<std::string> MemberNames(MetaClassDescription* type) {
    std::vector<std::string> names;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    return names;
}

// Shared by the rows whose only member is the value base class; a type that adds a member, as
// CompressedSkeletonPoseKeys does with mDataSize, spells out its whole list instead.
const std::vector<std::string> kValueBase{"Baseclass_AnimationValueInterfaceBase"};

TEST(ProceduralValueDescriptions, EveryRowAsItsTableSays) {
    // Both registrations run before any description is inspected, so the checks below see the
    // state that start-up leaves.
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
    // Strings here are matched letter for letter, so a member such as mUpDownFixedOffsset must
    // stay spelt as its description has it.
    const ValueRow rows[] = {
        {&GetMetaClassDescription<CompressedVector3Keys2>, "CompressedVector3Keys2", kValueBase, {}},
        {&GetMetaClassDescription<CompressedQuaternionKeys2>, "CompressedQuaternionKeys2", kValueBase, {}},
        {&GetMetaClassDescription<CompressedTransformKeys>, "CompressedTransformKeys", kValueBase, {}},
        {&GetMetaClassDescription<CompressedPhonemeKeys>, "CompressedPhonemeKeys", kValueBase, {}},
        {&GetMetaClassDescription<CompressedVertexPositionKeys>,
         "CompressedVertexPositionKeys",
         kValueBase,
         {}},
        {&GetMetaClassDescription<CompressedVertexNormalKeys>, "CompressedVertexNormalKeys", kValueBase, {}},
        {&GetMetaClassDescription<CompressedSkeletonPoseKeys>,
         "CompressedSkeletonPoseKeys",
         {"Baseclass_AnimationValueInterfaceBase", "mDataSize"},
         {}},
        {&GetMetaClassDescription<SingleVector3Value>, "SingleVector3Value", kValueBase, {20}},
        {&GetMetaClassDescription<SingleQuaternionValue>, "SingleQuaternionValue", kValueBase, {20}},
        {&GetMetaClassDescription<SkeletonPoseValue>,
         "SkeletonPoseValue",
         {"Baseclass_AnimationValueInterfaceBase", "mBones", "mSamples"},
         {}},
        {&GetMetaClassDescription<Procedural_LookAt_Value>,
         "Procedural_LookAt_Value",
         {"Baseclass_AnimatedValueInterface<Transform>"},
         {20}},
        {&GetMetaClassDescription<Procedural_LookAt>,
         "Procedural_LookAt",
         {"Baseclass_Animation", "mHostNode", "mTargetAgent", "mTargetNode", "mTargetOffset",
          "mbUsePrivateNode"},
         {20, 11, 2, 3}},
        {&GetMetaClassDescription<ProceduralEyes>, "ProceduralEyes", {"Baseclass_Animation"}, {20, 11, 2, 3}},
        {&GetMetaClassDescription<InverseKinematicsBase>, "InverseKinematicsBase", {}, {}},
        {&GetMetaClassDescription<InverseKinematics>,
         "InverseKinematics",
         {"Baseclass_InverseKinematicsBase", "mhTargetAnimation"},
         {11, 3}},
        {&GetMetaClassDescription<InverseKinematicsAttach>,
         "InverseKinematicsAttach",
         {"Baseclass_InverseKinematicsBase"},
         {11, 3}},
        {&GetMetaClassDescription<SkeletonPoseValue::BoneEntry>,
         "SkeletonPoseValue::BoneEntry",
         {"mName", "mFlags"},
         {}},
        {&GetMetaClassDescription<SkeletonPoseValue::Sample>,
         "SkeletonPoseValue::Sample",
         {"mTime", "mRecipTimeToNextSample", "mValues", "mTangents"},
         {}},
        {&GetMetaClassDescription<Procedural_LookAt::Constraint>,
         "Procedural_LookAt::Constraint",
         {"mMaxLeftRight", "mMinLeftRight", "mMaxUp", "mMinUp", "mLeftRightFixedOffsset",
          "mUpDownFixedOffsset"},
         {}},
    };
    for (const ValueRow& row : rows) {
        MetaClassDescription* const type = row.mpGet();
        // An ASSERT, since every check after it dereferences the type; a null ends the whole test
        // here, whereas a failed EXPECT lets the remaining rows run.
        ASSERT_NE(type, nullptr) << row.mpName;
        // The std::string makes this a comparison of characters; two plain char pointers would
        // compare addresses.
        EXPECT_EQ(std::string(type->GetTypeName().c_str()), row.mpName);
        EXPECT_EQ(MemberNames(type), row.mMembers) << row.mpName;
        // For the row {20, 11, 2, 3} this makes four lookups, and a failure names both the type
        // and the operation id.
        for (const int32_t op : row.mOperations)
            EXPECT_NE(type->GetOperation(op), nullptr) << row.mpName << " operation " << op;
        // Only the IK base adds a kind flag: it is never written by the default serialiser.
        EXPECT_EQ((type->mFlags & 0x1u) != 0, row.mpName == std::string("InverseKinematicsBase"))
            << row.mpName;
    }
    // The polymorphic values find their most-derived object and description; the procedural animations
    // are made, played and deleted, never copied.
    for (MetaClassDescription* const type :
         {GetMetaClassDescription<CompressedVector3Keys2>(),
          GetMetaClassDescription<CompressedQuaternionKeys2>(),
          GetMetaClassDescription<CompressedTransformKeys>(),
          GetMetaClassDescription<CompressedPhonemeKeys>(),
          GetMetaClassDescription<CompressedVertexPositionKeys>(),
          GetMetaClassDescription<CompressedVertexNormalKeys>(),
          GetMetaClassDescription<CompressedSkeletonPoseKeys>(),
          GetMetaClassDescription<SingleVector3Value>(), GetMetaClassDescription<SingleQuaternionValue>(),
          GetMetaClassDescription<SkeletonPoseValue>(), GetMetaClassDescription<Procedural_LookAt_Value>()}) {
        // The table pointer is asserted before the next line reads a slot through it.
        ASSERT_NE(type->mpVTable, nullptr) << type->GetTypeName().c_str();
        EXPECT_NE(type->mpVTable->CastToConcrete, nullptr) << type->GetTypeName().c_str();
    }
    // These four also fall outside ReadableEngineTypes, which skips a type whose CopyConstruct is
    // null.
    for (MetaClassDescription* const type :
         {GetMetaClassDescription<Procedural_LookAt>(), GetMetaClassDescription<ProceduralEyes>(),
          GetMetaClassDescription<InverseKinematics>(), GetMetaClassDescription<InverseKinematicsAttach>()}) {
        ASSERT_NE(type->mpVTable, nullptr) << type->GetTypeName().c_str();
        // A null slot is the expected result here: giving one of these types a copy constructor
        // must fail the test.
        EXPECT_EQ(type->mpVTable->CopyConstruct, nullptr) << type->GetTypeName().c_str();
        // Checked beside the empty copy slot to show that the table is filled in and only copying
        // is withheld.
        EXPECT_NE(type->mpVTable->New, nullptr) << type->GetTypeName().c_str();
    }
    // Of the values, the IK base alone cannot be made by type.
    EXPECT_EQ(GetMetaClassDescription<InverseKinematicsBase>()->New(), nullptr);
}

} // namespace
