// Idle-slot defaults and movie capture settings: what a new record holds, the unset record, the style
// stored through its dummy member, the slot lookup in the preferences, and the compressor enumeration.
#include <gtest/gtest.h>

#include "anim/IdleSlotDefaults.h"
#include "anim/MovieCaptureInfo.h"
#include "app/GameEngine.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"

namespace {

class IdleSlotDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
};

int IdRunOp(MetaClassDescription* d, int32_t id, void* obj, void* ud) {
    const MetaOperationFn fn = d->GetOperation(id);
    return fn ? fn(obj, d, nullptr, ud) : -1;
}

} // namespace

// New records: transitions of 0.25 s in style 4, base priority 100; SetUnset gives -1 s, style 1 and
// -99999 and keeps the friendly name.
TEST_F(IdleSlotDefaultsTest, NewAndUnsetRecords) {
    MetaClassDescription* const d = GetMetaClassDescription<IdleSlotDefaults>();
    auto* const made = static_cast<IdleSlotDefaults*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->mTransitionOutDefault.mTransitionTime, 0.25f);
    EXPECT_EQ(made->mTransitionInDefault.mTransitionStyle, 4);
    EXPECT_EQ(made->mBasePriority, 100);
    made->mSlotFriendlyName = Symbol("Background");
    made->SetUnset();
    for (const IdleTransitionSettings* t :
         {&made->mTransitionInDefault, &made->mTransitionDefault, &made->mTransitionOutDefault}) {
        EXPECT_FLOAT_EQ(t->mTransitionTime, -1.0f);
        EXPECT_EQ(t->mTransitionStyle, 1);
    }
    EXPECT_EQ(made->mBasePriority, -99999);
    EXPECT_EQ(made->mSlotFriendlyName, Symbol("Background"));
    d->Delete(made);
    for (const int32_t id : {eMetaOp_ScriptLock, eMetaOp_ScriptUnlock})
        EXPECT_EQ(IdRunOp(d, id, nullptr, nullptr), eMetaOp_Succeed) << id;
}

// The style is stored as the dummy member: style 7 comes back as 7 and the bytes end with it; the time
// is stored before it.
TEST_F(IdleSlotDefaultsTest, StyleTravelsThroughTheDummyMember) {
    IdleTransitionSettings written;
    written.mTransitionTime = 0.6f;
    written.mTransitionStyle = 7;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[bytes.size() - 4], 7);
    IdleTransitionSettings read;
    read.mTransitionStyleDummy = 3;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    EXPECT_EQ(read.mTransitionStyle, 7);
    EXPECT_FLOAT_EQ(read.mTransitionTime, 0.6f);
    MetaClassDescription* const d = GetMetaClassDescription<IdleTransitionSettings>();
    for (const int32_t id : {4, 34})
        EXPECT_EQ(IdRunOp(d, id, &read, nullptr), eMetaOp_Succeed) << id;
    MetaCheckState check;
    EXPECT_NE(IdRunOp(d, eMetaOp_CheckState, &read, &check), eMetaOp_Fail);

    IdleSlotDefaults slot;
    slot.mTransitionDefault.mTransitionStyle = 9;
    slot.mBasePriority = 42;
    IdleSlotDefaults slotRead;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(slot), slotRead));
    EXPECT_EQ(slotRead.mTransitionDefault.mTransitionStyle, 9);
    EXPECT_EQ(slotRead.mTransitionInDefault.mTransitionStyle, 4);
    EXPECT_EQ(slotRead.mBasePriority, 42);
}

// Slots 1 to 11 read their keys from the preferences; slots 0 and 12, a missing key and a key of another
// type give none.
TEST_F(IdleSlotDefaultsTest, SlotLookupInThePreferences) {
    EXPECT_EQ(GetIdleSlotDefaults(2), nullptr); // no engine, no preferences
    ASSERT_NE(GameEngine::CreateBare(), nullptr);
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    IdleSlotDefaults third;
    third.mBasePriority = 55;
    prefs->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), third);
    IdleSlotDefaults background;
    background.mBasePriority = 7;
    prefs->SetKeyValue(Symbol("Idle Defaults: Background Slot"), background);
    prefs->SetKeyValue(Symbol("Idle Defaults: Idle Slot 10"), 3);
    struct Case {
        int32_t mSlot;
        int32_t mPriority; // 0: none
    };
    const Case cases[] = {{0, 0}, {1, 7}, {2, 0}, {4, 55}, {11, 0}, {12, 0}, {-1, 0}};
    for (const Case& c : cases) {
        const IdleSlotDefaults* const found = GetIdleSlotDefaults(c.mSlot);
        EXPECT_EQ(found ? found->mBasePriority : 0, c.mPriority) << c.mSlot;
    }
    EXPECT_STREQ(GetIdleSlotDefaultsKey(11), "Idle Defaults: Idle Slot 10");
    GameEngine::DestroyBare();
}

// A new capture record is 30 frames a second, uncompressed; the compressor names convert both ways.
TEST_F(IdleSlotDefaultsTest, MovieCaptureInfo) {
    MetaClassDescription* const d = GetMetaClassDescription<MovieCaptureInfo>();
    auto* const made = static_cast<MovieCaptureInfo*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mFPS, 30);
    EXPECT_EQ(made->mCType.mVal, 1);
    d->Delete(made);
    EXPECT_EQ(IdRunOp(d, 4, nullptr, nullptr), eMetaOp_Succeed);
    MetaClassDescription* const e = GetMetaClassDescription<MovieCaptureInfo::EnumCompressorType>();
    MovieCaptureInfo::EnumCompressorType mode;
    String text("IV50");
    EXPECT_EQ(IdRunOp(e, eMetaOp_FromString, &mode, &text), eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, 5);
    text = String("iv50");
    EXPECT_EQ(IdRunOp(e, eMetaOp_FromString, &mode, &text), eMetaOp_Fail);
    mode.mVal = 1;
    EXPECT_EQ(IdRunOp(e, eMetaOp_ToString, &mode, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, String("Uncompressed"));
    MovieCaptureInfo written;
    written.mCType.mVal = 3;
    MovieCaptureInfo read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(written), read));
    EXPECT_EQ(read.mCType.mVal, 3);
    EXPECT_EQ(read.mFPS, 30);
}
