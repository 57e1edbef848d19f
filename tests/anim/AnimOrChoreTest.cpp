// AnimOrChore: names binding the animation or the chore half, its locks (each locked value holds its own),
// its text and conversion operations, and its description laid out as the stored form expects.
#include <gtest/gtest.h>

#include "anim/AnimOrChore.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/ObjCacheManager.h"
#include "object/SerializedVersionInfo.h"
#include "script/ScriptTypeGlue.h"

namespace animtest {
// The two resource types as their libraries will describe them: a name and an extension.
struct TestAnimation {
    int mValue = 0;
};
struct TestChore {
    int mValue = 0;
};
} // namespace animtest

template <> struct MetaTypeTable<animtest::TestAnimation> {
    static constexpr const char* kName = "class Animation";
    static constexpr const char* kExtension = "anm";
};
template <> struct MetaTypeTable<animtest::TestChore> {
    static constexpr const char* kName = "class Chore";
    static constexpr const char* kExtension = "chore";
};

namespace {

using animtest::TestAnimation;
using animtest::TestChore;

// Runs operation 6 on `object` with a String as the source.
int ConvertFromText(void* object, MetaClassDescription* type, const char* text) {
    const String name(text);
    MetaConvertFrom from;
    from.mpFromObject = &name;
    from.mpFromDesc = GetMetaClassDescription<String>();
    return RunMetaOperation(object, type, nullptr, eMetaOp_ConvertFrom, &from);
}

class AnimOrChores : public ::testing::Test {
protected:
    AnimOrChores() {
        mpAnimationType = GetMetaClassDescription<TestAnimation>();
        mpChoreType = GetMetaClassDescription<TestChore>();
        mpWalk = mCache.AddObject(String("walk.anm"), mpAnimationType->New(), mpAnimationType);
        mpGreet = mCache.AddObject(String("greet.chore"), mpChoreType->New(), mpChoreType);
    }

    ObjCacheManager mCache;
    MetaClassDescription* mpAnimationType = nullptr;
    MetaClassDescription* mpChoreType = nullptr;
    HandleObjectInfo* mpWalk = nullptr;
    HandleObjectInfo* mpGreet = nullptr;
};

} // namespace

// A name with the chore extension (any case) binds the chore half, any other the animation half; the
// value's name is the animation's, else the chore's.
TEST_F(AnimOrChores, NamesBindOneHalf) {
    struct Case {
        const char* name;
        bool expectAnimation;
        bool expectChore;
    };
    const Case cases[] = {
        {"walk.anm", true, false},
        {"GREET.CHORE", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        AnimOrChore value;
        value.SetName("greet.chore");
        value.SetName(c.name);
        EXPECT_EQ(value.mhAnim.GetHandleObjectInfo() == mpWalk, c.expectAnimation) << c.name;
        EXPECT_EQ(value.mhChore.GetHandleObjectInfo() == mpGreet, c.expectChore) << c.name;
        EXPECT_EQ(value.IsEmpty(), !c.expectAnimation && !c.expectChore) << c.name;
        EXPECT_TRUE(value.GetName().EqualsIgnoreCase(c.name)) << c.name;
    }
}

// Every locked value holds one lock on its records: a copy of a locked value locks again, an assignment
// moves the target's locks to the new records, a renamed locked value moves its lock along, and each value
// unlocks once as it goes, so the records end unlocked.
TEST_F(AnimOrChores, LocksBalance) {
    {
        AnimOrChore walking;
        walking.SetName("walk.anm");
        walking.Lock();
        walking.Lock();
        EXPECT_EQ(mpWalk->mLockCount, 1);
        AnimOrChore copy(walking);
        EXPECT_EQ(mpWalk->mLockCount, 2);
        AnimOrChore greeting;
        greeting.SetName("greet.chore");
        greeting.Lock();
        greeting = walking;
        EXPECT_EQ(mpGreet->mLockCount, 0);
        EXPECT_EQ(mpWalk->mLockCount, 3);
        copy.SetName("greet.chore");
        EXPECT_EQ(mpWalk->mLockCount, 2);
        EXPECT_EQ(mpGreet->mLockCount, 1);
        greeting = AnimOrChore();
        EXPECT_EQ(mpWalk->mLockCount, 1);
        EXPECT_FALSE(greeting.IsLocked());
    }
    EXPECT_EQ(mpWalk->mLockCount, 0);
    EXPECT_EQ(mpGreet->mLockCount, 0);
}

// Operations 10 and 23 name the value and give its name; 6 takes a String, another AnimOrChore, or a
// handle of an animation or a chore (another resource converts to nothing); 9 compares the halves.
TEST_F(AnimOrChores, TextConversionAndEquivalence) {
    MetaClassDescription* const type = GetMetaClassDescription<AnimOrChore>();
    AnimOrChore value;
    String text("greet.chore");
    EXPECT_EQ(RunMetaOperation(&value, type, nullptr, eMetaOp_FromString, &text), eMetaOp_Succeed);
    EXPECT_EQ(value.mhChore.GetHandleObjectInfo(), mpGreet);
    String back;
    EXPECT_EQ(RunMetaOperation(&value, type, nullptr, eMetaOp_ToString, &back), eMetaOp_Succeed);
    EXPECT_EQ(back, "greet.chore");

    HandleBase walkHandle(mpWalk);
    MetaConvertFrom fromHandle;
    fromHandle.mpFromObject = &walkHandle;
    fromHandle.mpFromDesc = type->GetMemberDescription("mhAnim")->GetMemberType();
    EXPECT_EQ(RunMetaOperation(&value, type, nullptr, eMetaOp_ConvertFrom, &fromHandle), eMetaOp_Succeed);
    EXPECT_EQ(value.mhAnim.GetHandleObjectInfo(), mpWalk);
    EXPECT_TRUE(value.mhChore.IsEmpty());

    MetaClassDescription* const dialogType = GetMetaClassDescription<Handle<DialogResource>>();
    Handle<DialogResource> dialog;
    MetaConvertFrom fromOther;
    fromOther.mpFromObject = &dialog;
    fromOther.mpFromDesc = dialogType;
    EXPECT_EQ(RunMetaOperation(&value, type, nullptr, eMetaOp_ConvertFrom, &fromOther), eMetaOp_Fail);
    EXPECT_EQ(value.mhAnim.GetHandleObjectInfo(), mpWalk);

    AnimOrChore other;
    EXPECT_EQ(ConvertFromText(&other, type, "greet.chore"), eMetaOp_Succeed);
    EXPECT_EQ(other.mhChore.GetHandleObjectInfo(), mpGreet);

    MetaEquivalence equivalence;
    equivalence.mpOther = &other;
    RunMetaOperation(&value, type, nullptr, eMetaOp_Equivalence, &equivalence);
    EXPECT_FALSE(equivalence.mbEqual);
    MetaConvertFrom fromValue;
    fromValue.mpFromObject = &other;
    fromValue.mpFromDesc = type;
    EXPECT_EQ(RunMetaOperation(&value, type, nullptr, eMetaOp_ConvertFrom, &fromValue), eMetaOp_Succeed);
    RunMetaOperation(&value, type, nullptr, eMetaOp_Equivalence, &equivalence);
    EXPECT_TRUE(equivalence.mbEqual);
}

// The description: flag 0x4, the members "mhAnim" and "mhChore", each described as a handle of its
// resource type with the layout checksum every handle has (so stored values read back), binding names read
// from a stream or converted from text with that resource type.
TEST_F(AnimOrChores, Description) {
    MetaClassDescription* const type = GetMetaClassDescription<AnimOrChore>();
    EXPECT_EQ(type->GetTypeName(), "AnimOrChore");
    EXPECT_EQ(type->mFlags & 0x4u, 0x4u);
    const uint32_t handleChecksum =
        GetMetaClassDescription<Handle<DialogResource>>()->GetVersionInfo()->mVersionCrc;
    struct Case {
        const char* member;
        const char* typeName;
    };
    const Case cases[] = {{"mhAnim", "Handle<Animation>"}, {"mhChore", "Handle<Chore>"}};
    for (const Case& c : cases) {
        MetaMemberDescription* const member = type->GetMemberDescription(c.member);
        ASSERT_NE(member, nullptr) << c.member;
        MetaClassDescription* const half = member->GetMemberType();
        ASSERT_NE(half, nullptr) << c.member;
        EXPECT_EQ(half->GetTypeName(), c.typeName);
        EXPECT_EQ(half->mFlags & 0x20004u, 0x20004u) << c.member;
        EXPECT_EQ(half->GetVersionInfo()->mVersionCrc, handleChecksum) << c.member;
    }

    MetaClassDescription* const chorePart = type->GetMemberDescription("mhChore")->GetMemberType();
    HandleBase bound;
    EXPECT_EQ(ConvertFromText(&bound, chorePart, "greet.chore"), eMetaOp_Succeed);
    EXPECT_EQ(bound.GetHandleObjectInfo(), mpGreet);
}
