// Computed values: fresh records per type, the contribution the property update reads, what a property
// takes of a record (ints truncated, bools switched at 0.5, handles always), and operation 48 on value
// types and handles, including a pool that gives nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/AnimOrChore.h"
#include "anim/InstallAnimSeams.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptTypeGlue.h"

namespace {

struct Thing {
    int mValue = 0;
};

// Runs operation 48 of a type; the made value (null when none) goes to `made`.
int Create(MetaClassDescription* type, ComputedValueBase*& made, const void* first = nullptr) {
    MetaCreateComputedValue request;
    request.mppResult = &made;
    request.mpInitialValue = first;
    return RunMetaOperation(nullptr, type, nullptr, eMetaOp_CreateComputedValue, &request);
}

class ComputedValues : public ::testing::Test {
protected:
    ComputedValues() { InstallAnimSeams(); }
};

} // namespace

template <> struct MetaTypeTable<Thing> {
    static constexpr const char* kName = "struct animtest::Thing";
    static constexpr const char* kExtension = "thing";
};

// A fresh record: contribution 0 and pass-through 1.0; the value all zero (a rotation and a colour too,
// until something computes into them); the additive value the type's identity.
TEST_F(ComputedValues, FreshRecords) {
    const ComputedValue<float> number;
    EXPECT_EQ(number.mValue, 0.0f);
    EXPECT_EQ(number.mAdditiveValue, 0.0f);
    EXPECT_EQ(number.mContribution, 0.0f);
    EXPECT_EQ(number.mPassThrough, 1.0f);
    const ComputedValue<int> integer;
    EXPECT_EQ(integer.mValue, 0);
    const ComputedValue<bool> flag;
    EXPECT_FALSE(flag.mValue);
    EXPECT_FALSE(flag.mAdditiveValue);

    const ComputedValue<Quaternion> rotation;
    EXPECT_EQ(rotation.mValue, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(rotation.mAdditiveValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    const ComputedValue<Color> colour;
    EXPECT_EQ(colour.mValue.a, 0.0f);
    EXPECT_EQ(colour.mAdditiveValue.a, 1.0f);
    EXPECT_EQ(colour.mAdditiveValue.r, 0.0f);
    const ComputedValue<Polar> polar;
    EXPECT_EQ(polar.mValue.mR, 0.0f);
    EXPECT_EQ(polar.mAdditiveValue.mR, 1.0f);
    const ComputedValue<Vector3> vector;
    EXPECT_EQ(vector.mValue.x, 0.0f);
    EXPECT_EQ(vector.mAdditiveValue.z, 0.0f);

    const ComputedValue<Transform> transform;
    EXPECT_EQ(transform.mValue.mRot, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(transform.mAdditiveValue.mRot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(transform.mTranslationContribution, 0.0f);
    EXPECT_EQ(transform.mRotationContribution, 0.0f);
    EXPECT_EQ(transform.mPassThrough, 1.0f);

    const ComputedValue<String> text;
    EXPECT_TRUE(text.mValue.empty());
    const ComputedValue<AnimOrChore> animOrChore;
    EXPECT_TRUE(animOrChore.mValue.IsEmpty());
    EXPECT_FALSE(animOrChore.mValue.IsLocked());
    const ComputedValue<Handle<Thing>> handle;
    EXPECT_TRUE(handle.mValue.IsEmpty());
    EXPECT_TRUE(handle.mAdditiveValue.IsEmpty());
}

// The property update reads 1.0 for any contribution that is not 0 (NaN included), so a record replaces
// the property whatever its weight; a transform answers the larger of its two contributions.
TEST_F(ComputedValues, Contributions) {
    struct Case {
        float contribution;
        float expect;
    };
    const Case cases[] = {
        {0.3f, 1.0f},
        {0.0f, 0.0f},
        {-0.0f, 0.0f},
        {1e-30f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases) {
        ComputedValueDerived<float> value;
        value.mContribution = c.contribution;
        EXPECT_EQ(value.GetContribution(), c.expect) << c.contribution;
    }
    ComputedValueDerived<Transform> transform;
    transform.mTranslationContribution = 0.3f;
    transform.mRotationContribution = 0.6f;
    EXPECT_EQ(transform.GetContribution(), 0.6f);

    // Applied with that factor, the translation moves by 0.18 and the rotation by 0.36.
    transform.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(10.0f, 0.0f, 0.0f));
    Transform property;
    transform.ApplyTo(&property, transform.GetContribution());
    EXPECT_FLOAT_EQ(property.mTrans.x, 1.8f);
}

// An int moves by the truncation toward zero of its weighted difference; an int step past the range stops
// at its end.
TEST_F(ComputedValues, ApplyToInt) {
    struct Case {
        int value;
        float contribution;
        int destination;
        float factor;
        int expect;
    };
    const Case cases[] = {
        {3, 1.0f, 0, 0.5f, 1},
        {-3, 1.0f, 0, 0.5f, -1},
        {10, 0.25f, 2, 1.0f, 4},
        {5, 0.0f, 2, 1.0f, 2},
        {std::numeric_limits<int>::max(), 4.0f, 0, 1.0f, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::min(), 1.0f, std::numeric_limits<int>::max(), 1.0f,
         std::numeric_limits<int>::min()},
        {7, std::numeric_limits<float>::quiet_NaN(), 2, 1.0f, 2},
    };
    for (const Case& c : cases) {
        ComputedValueDerived<int> record;
        record.mValue = c.value;
        record.mContribution = c.contribution;
        int destination = c.destination;
        record.ApplyTo(&destination, c.factor);
        EXPECT_EQ(destination, c.expect) << c.value << " at " << c.contribution << " x " << c.factor;
    }
}

// A bool (and a String, and an AnimOrChore) switches when the weight reaches 0.5; a handle is set whatever
// the weight, even at contribution 0; a float moves by its weight.
TEST_F(ComputedValues, ApplyToBoolTextAndHandle) {
    struct Case {
        float contribution;
        float factor;
        bool expectSet;
    };
    const Case cases[] = {{0.5f, 1.0f, true}, {0.5f, 0.99f, false}, {1.0f, 0.5f, true}, {0.0f, 1.0f, false}};
    for (const Case& c : cases) {
        ComputedValueDerived<bool> flag;
        flag.mValue = true;
        flag.mContribution = c.contribution;
        bool property = false;
        flag.ApplyTo(&property, c.factor);
        EXPECT_EQ(property, c.expectSet) << c.contribution << " x " << c.factor;

        ComputedValueDerived<String> text;
        text.mValue = "walk";
        text.mContribution = c.contribution;
        String textProperty("idle");
        text.ApplyTo(&textProperty, c.factor);
        EXPECT_EQ(textProperty, c.expectSet ? "walk" : "idle");
    }

    ObjCacheManager cache;
    MetaClassDescription* const thing = GetMetaClassDescription<Thing>();
    HandleObjectInfo* const record = cache.AddObject(String("rock.thing"), thing->New(), thing);
    ComputedValueDerived<Handle<Thing>> handle;
    handle.mValue.SetObject(record);
    Handle<Thing> property;
    handle.ApplyTo(&property, 0.0f);
    EXPECT_EQ(property.GetHandleObjectInfo(), record);

    ComputedValueDerived<float> number;
    number.mValue = 10.0f;
    number.mContribution = 0.5f;
    float numberProperty = 2.0f;
    number.ApplyTo(&numberProperty, 0.5f);
    EXPECT_FLOAT_EQ(numberProperty, 4.0f);
}

// Operation 48 of a value type makes a fresh record, starting from a given value; of a handle type, an
// empty handle record (a given value is ignored). The record's value is the address GetValue gives.
TEST_F(ComputedValues, Operation48) {
    ComputedValueBase* made = nullptr;
    const float first = 2.5f;
    ASSERT_EQ(Create(GetMetaClassDescription<float>(), made, &first), eMetaOp_Succeed);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*static_cast<float*>(made->GetValue()), 2.5f);
    auto* const record = static_cast<ComputedValue<float>*>(made->GetComputedValue());
    EXPECT_EQ(&record->mValue, made->GetValue());
    EXPECT_EQ(record->mContribution, 0.0f);
    EXPECT_EQ(record->mPassThrough, 1.0f);
    delete made;

    for (MetaClassDescription* type :
         {GetMetaClassDescription<Vector3>(), GetMetaClassDescription<Quaternion>(),
          GetMetaClassDescription<Transform>(), GetMetaClassDescription<int32_t>(),
          GetMetaClassDescription<bool>(), GetMetaClassDescription<String>(),
          GetMetaClassDescription<Color>(), GetMetaClassDescription<AnimOrChore>(),
          GetMetaClassDescription<Polar>()}) {
        made = nullptr;
        EXPECT_EQ(Create(type, made), eMetaOp_Succeed) << type->GetTypeName();
        EXPECT_NE(made, nullptr) << type->GetTypeName();
        delete made;
    }
    const Quaternion turn(0.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(Create(GetMetaClassDescription<Quaternion>(), made, &turn), eMetaOp_Succeed);
    EXPECT_EQ(*static_cast<Quaternion*>(made->GetValue()), turn);
    delete made;

    MetaClassDescription* const handleType = GetMetaClassDescription<Handle<DialogResource>>();
    Handle<DialogResource> something;
    made = nullptr;
    ASSERT_EQ(Create(handleType, made, &something), eMetaOp_Succeed);
    ASSERT_NE(made, nullptr);
    auto* const handleRecord = static_cast<ComputedValue<HandleBase>*>(made->GetComputedValue());
    EXPECT_TRUE(handleRecord->mValue.IsEmpty());
    EXPECT_TRUE(handleRecord->mAdditiveValue.IsEmpty());
    EXPECT_EQ(handleRecord->mContribution, 0.0f);
    EXPECT_EQ(handleRecord->mPassThrough, 1.0f);
    delete made;

    EXPECT_EQ(RunMetaOperation(nullptr, handleType, nullptr, eMetaOp_CreateComputedValue, nullptr),
              eMetaOp_Fail);
}

// A phoneme key's record, made through operation 48, holds the default key as its value and its
// additive value (the "Neutral" shape, no times, full target contribution); a property takes nothing of
// it, whatever its contribution.
TEST_F(ComputedValues, PhonemeKeyRecord) {
    ComputedValueBase* made = nullptr;
    ASSERT_EQ(Create(GetMetaClassDescription<PhonemeKey>(), made), eMetaOp_Succeed);
    ASSERT_NE(made, nullptr);
    auto* const record = static_cast<ComputedValue<PhonemeKey>*>(made->GetComputedValue());
    for (const PhonemeKey* key : {&record->mValue, &record->mAdditiveValue}) {
        EXPECT_EQ(key->mPhoneme, Symbol("Neutral"));
        EXPECT_EQ(key->mFadeInTime, 0.0f);
        EXPECT_EQ(key->mHoldTime, 0.0f);
        EXPECT_EQ(key->mFadeOutTime, 0.0f);
        EXPECT_EQ(key->mTargetContribution, 1.0f);
    }
    EXPECT_EQ(record->mContribution, 0.0f);
    EXPECT_EQ(record->mPassThrough, 1.0f);

    record->mValue.mPhoneme = Symbol("AI");
    record->mValue.mHoldTime = 0.25f;
    record->mContribution = 1.0f;
    PhonemeKey property;
    property.mPhoneme = Symbol("MBP");
    made->ApplyTo(&property, 1.0f);
    EXPECT_EQ(property.mPhoneme, Symbol("MBP"));
    EXPECT_EQ(property.mHoldTime, 0.0f);
    delete made;
}

// When the pool cannot give a computed value, operation 48 stores null and reports failure, for value types
// and handles alike, so that the caller does not use a record it never got.
TEST_F(ComputedValues, Operation48WithoutMemory) {
    // Every new chunk of pool elements is larger than this; single blocks are smaller.
    constexpr uint64_t kRefuseChunks = 8192;
    constexpr int kMostElements = 1 << 20;
    for (MetaClassDescription* type :
         {GetMetaClassDescription<Transform>(), GetMetaClassDescription<Handle<DialogResource>>()}) {
        std::vector<ComputedValueBase*> taken;
        taken.reserve(kMostElements);
        GlobalHeap::SetRefusalThresholdForTest(kRefuseChunks);
        // Stands for "nothing stored yet": a failure must overwrite it with null.
        ComputedValueBase* const untouched = reinterpret_cast<ComputedValueBase*>(&taken);
        int result = eMetaOp_Succeed;
        ComputedValueBase* made = nullptr;
        for (int i = 0; i < kMostElements && result == eMetaOp_Succeed; ++i) {
            made = untouched;
            result = Create(type, made);
            if (result == eMetaOp_Succeed)
                taken.push_back(made);
        }
        GlobalHeap::SetRefusalThresholdForTest(0);
        EXPECT_EQ(result, eMetaOp_Fail) << type->GetTypeName();
        EXPECT_EQ(made, nullptr) << type->GetTypeName();
        for (ComputedValueBase* value : taken)
            delete value;
    }
}
