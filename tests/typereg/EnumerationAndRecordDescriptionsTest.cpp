// The chore extents wrapper, the light and text-alignment enumerations and the small records of the
// start-up table: their shapes, text conversions, new values and stored forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "object/MetaContainers.h"
#include "audio/FilterArea.h"
#include "chore/Chore.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/TRange.h"
#include "object/MetaClassDescription.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/LightType.h"
#include "tests/object/StreamTestSupport.h"
#include "typereg/FilterRecords.h"
#include "typereg/TypeRegistration.h"

namespace {

using RecordBytes = std::vector<uint8_t>;

void StartTypeTable() {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
}

int RunTypeOp(MetaClassDescription* d, int32_t id, void* obj, void* ud) {
    const MetaOperationFn fn = d->GetOperation(id);
    return fn ? fn(obj, d, nullptr, ud) : -1;
}

uint32_t KindFlags(const MetaClassDescription* d) {
    return d->mFlags & ~uint32_t(eMetaFlag_Initialized);
}

// The body of a plain stream holding one object, after its class table.
template <class T> RecordBytes StoredBody(T& object) {
    return cvtest::PlainBody(cvtest::WriteDescribedChecked(object));
}

// The description a start-up step answered, by the step's listed name; null when none.
MetaClassDescription* BuiltAtStartUp(const char* name) {
    const auto steps = GetTypeRegistrationSteps();
    const auto record = GetTypeRegistrationRecord();
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::string(steps[i].mpName) == name)
            return record[i];
    return nullptr;
}

struct MemberShape {
    const char* mpName;
    uint32_t mFlags;
    MetaClassDescription* mpType;
};

void ExpectMembers(MetaClassDescription* d, const std::vector<MemberShape>& expected) {
    size_t i = 0;
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember, ++i) {
        ASSERT_LT(i, expected.size()) << m->mpName;
        EXPECT_STREQ(m->mpName, expected[i].mpName);
        EXPECT_EQ(m->mFlags, expected[i].mFlags) << m->mpName;
        EXPECT_EQ(m->GetMemberType(), expected[i].mpType) << m->mpName;
    }
    EXPECT_EQ(i, expected.size());
}

} // namespace

// The chore extents mode is a wrapper: one int with the value names, the empty base, and the three
// shared operations; it is built at start-up under its listed name.
TEST(ChoreExtentsMode, WrapperShape) {
    StartTypeTable();
    MetaClassDescription* const d = GetMetaClassDescription<Chore::EnumExtentsMode>();
    EXPECT_EQ(BuiltAtStartUp("Chore::EnumExtentsMode"), d);
    EXPECT_EQ(std::string(d->GetTypeName().c_str()), "Chore::EnumExtentsMode");
    EXPECT_EQ(KindFlags(d), 0x8008u);
    EXPECT_EQ(d->mClassSize, 4u);
    ExpectMembers(d, {{"mVal", 0x40, GetMetaClassDescription<int32_t>()},
                      {"Baseclass_EnumBase", 0x10, GetMetaClassDescription<EnumBase>()}});
    const MetaMemberDescription* const value = d->mpFirstMember;
    EXPECT_STREQ(value->FindEnumName(1), "eLangRes");
    EXPECT_STREQ(value->FindEnumName(2), "eSpillout");
    EXPECT_EQ(value->FindEnumName(0), nullptr);
    // The list runs from the last declared value.
    ASSERT_NE(value->mpEnumDescriptions, nullptr);
    EXPECT_STREQ(value->mpEnumDescriptions->mpEnumName, "eSpillout");
    for (const int32_t id : {eMetaOp_ConvertFrom, eMetaOp_FromString, eMetaOp_ToString})
        EXPECT_NE(d->GetOperation(id), nullptr) << id;
}

// Names match whole and with their case; a value without a name has no text.
TEST(ChoreExtentsMode, TextBothWays) {
    StartTypeTable();
    MetaClassDescription* const d = GetMetaClassDescription<Chore::EnumExtentsMode>();
    const struct {
        const char* mpText;
        int mResult;
        int32_t mValue;
    } fromText[] = {
        {"eLangRes", 1, 1}, {"eSpillout", 1, 2}, {"elangres", 0, 7}, {"eLangRes ", 0, 7}, {"", 0, 7},
    };
    for (const auto& c : fromText) {
        Chore::EnumExtentsMode mode{7};
        String text(c.mpText);
        EXPECT_EQ(RunTypeOp(d, eMetaOp_FromString, &mode, &text), c.mResult) << c.mpText;
        EXPECT_EQ(mode.mVal, c.mValue) << c.mpText;
    }
    const struct {
        int32_t mValue;
        int mResult;
        const char* mpText;
    } toText[] = {{1, 1, "eLangRes"}, {2, 1, "eSpillout"}, {0, 0, "kept"}, {3, 0, "kept"}};
    for (const auto& c : toText) {
        Chore::EnumExtentsMode mode{c.mValue};
        String text("kept");
        EXPECT_EQ(RunTypeOp(d, eMetaOp_ToString, &mode, &text), c.mResult) << c.mValue;
        EXPECT_EQ(text, c.mpText) << c.mValue;
    }
}

// A wrapper is stored as its int alone and read back from it.
TEST(ChoreExtentsMode, StoredAsItsInt) {
    StartTypeTable();
    Chore::EnumExtentsMode mode{2};
    const RecordBytes body = StoredBody(mode);
    EXPECT_EQ(body, (RecordBytes{2, 0, 0, 0}));

    Chore::EnumExtentsMode read{0};
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(mode), read));
    EXPECT_EQ(read.mVal, 2);
}

// The light type reads its kinds' texts without regard to case, and the value names 3 and 4 as well;
// any other text fails and keeps the value. It answers only that one operation and is made as 0.
TEST(LightTypeDescription, FromTextAndShape) {
    StartTypeTable();
    MetaClassDescription* const d = GetMetaClassDescription<LightType>();
    EXPECT_EQ(BuiltAtStartUp("LightType"), d);
    const struct {
        const char* mpText;
        int mResult;
        int32_t mValue;
    } cases[] = {
        {"point light", 1, 1},
        {"Directional", 1, 0},
        {"Directional casting shadows", 1, 3},
        {"DIRECTIONAL SCENE SHADOWS", 1, 9},
        {"Point casting shadows", 1, 4},
        {"Local Ambient Falloff", 1, 8},
        {"Directional shadows", 0, 6},
        {"point shadows", 0, 6},
        {"Spot", 0, 6},
        {"Point Light ", 0, 6},
        {"", 0, 6},
    };
    for (const auto& c : cases) {
        LightType type;
        type.mLightType = 6;
        String text(c.mpText);
        EXPECT_EQ(RunTypeOp(d, eMetaOp_FromString, &type, &text), c.mResult) << c.mpText;
        EXPECT_EQ(type.mLightType, c.mValue) << c.mpText;
    }
    EXPECT_EQ(d->GetOperation(eMetaOp_ConvertFrom), nullptr);
    EXPECT_EQ(d->GetOperation(eMetaOp_ToString), nullptr);
    EXPECT_EQ(KindFlags(d), 0u);
    ExpectMembers(d, {{"mLightType", 0x40, GetMetaClassDescription<int32_t>()}});
    EXPECT_STREQ(d->mpFirstMember->FindEnumName(3), "Directional shadows");
    EXPECT_STREQ(d->mpFirstMember->FindEnumName(9), "Directional scene shadows");

    void* const made = d->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<LightType*>(made)->mLightType, 0);
    d->Delete(made);
}

// The alignment reads its names exactly; any other text keeps the value and still succeeds.
TEST(TextAlignmentTypeDescription, FromText) {
    StartTypeTable();
    MetaClassDescription* const d = GetMetaClassDescription<TextAlignmentType>();
    EXPECT_EQ(BuiltAtStartUp("TextAlignmentType"), d);
    const struct {
        const char* mpText;
        int32_t mValue;
    } cases[] = {
        {"Middle", 16}, {"middle", 5},  {"Centered", 2}, {"Left Justified", 1}, {"Right Justified", 4},
        {"Top", 8},     {"Bottom", 32}, {"None", 0},     {"Top ", 5},           {"", 5},
    };
    for (const auto& c : cases) {
        TextAlignmentType alignment;
        alignment.mAlignmentType = 5;
        String text(c.mpText);
        EXPECT_EQ(RunTypeOp(d, eMetaOp_FromString, &alignment, &text), eMetaOp_Succeed) << c.mpText;
        EXPECT_EQ(alignment.mAlignmentType, c.mValue) << c.mpText;
    }
    ExpectMembers(d, {{"mAlignmentType", 0, GetMetaClassDescription<int32_t>()}});
}

// A range of unsigned longs: flags 0x6, "min" then "max" as 32-bit unsigned, new as 0 to 0, stored as
// two 32-bit words; it is built on first use, not by a start-up step.
TEST(UnsignedRangeDescription, ShapeNewAndStoredForm) {
    StartTypeTable();
    MetaClassDescription* const d = GetMetaClassDescription<TRange<uint32_t>>();
    // The platform's spelling "class TRange<unsigned long>", normalised without keyword and spaces.
    EXPECT_EQ(std::string(d->GetTypeName().c_str()), "TRange<unsignedlong>");
    EXPECT_EQ(d->GetTypeSymbol().GetCRC(), Symbol("TRange<unsignedlong>").GetCRC());
    EXPECT_EQ(KindFlags(d), 0x6u);
    EXPECT_EQ(d->mClassSize, 8u);
    ExpectMembers(
        d, {{"min", 0, GetMetaClassDescription<ULong32>()}, {"max", 0, GetMetaClassDescription<ULong32>()}});
    EXPECT_EQ(BuiltAtStartUp("TRange<unsigned long>"), nullptr);

    void* const made = d->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<TRange<uint32_t>*>(made)->min, 0u);
    EXPECT_EQ(static_cast<TRange<uint32_t>*>(made)->max, 0u);
    d->Delete(made);

    TRange<uint32_t> range{3, 0xFFFFFFFEu};
    EXPECT_EQ(StoredBody(range), (RecordBytes{3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

// The filter records: one member each, no flags, built at start-up; new ones are empty and what they
// hold comes back from a stream.
TEST(FilterRecordDescriptions, ShapesAndStartUp) {
    StartTypeTable();
    MetaClassDescription* const area = GetMetaClassDescription<FilterArea>();
    MetaClassDescription* const filter = GetMetaClassDescription<StringFilter>();
    EXPECT_EQ(BuiltAtStartUp("FilterArea"), area);
    EXPECT_EQ(BuiltAtStartUp("StringFilter"), filter);
    EXPECT_EQ(std::string(area->GetTypeName().c_str()), "FilterArea");
    EXPECT_EQ(std::string(filter->GetTypeName().c_str()), "StringFilter");
    EXPECT_EQ(KindFlags(area), 0u);
    EXPECT_EQ(KindFlags(filter), 0u);
    ExpectMembers(area, {{"mText", 0, GetMetaClassDescription<String>()}});
    ExpectMembers(filter, {{"mFilterStrings", 0, GetMetaClassDescription<Set<String>>()}});
    EXPECT_EQ(area->mpFirstMember->GetMemberType(), GetMetaClassDescription<String>());
    EXPECT_EQ(area->GetOperation(eMetaOp_Serialize), nullptr);
    EXPECT_EQ(filter->GetOperation(eMetaOp_Serialize), nullptr);

    void* const newFilter = filter->New();
    ASSERT_NE(newFilter, nullptr);
    EXPECT_EQ(static_cast<StringFilter*>(newFilter)->mFilterStrings.size(), 0u);
    filter->Delete(newFilter);
    void* const newArea = area->New();
    ASSERT_NE(newArea, nullptr);
    EXPECT_TRUE(static_cast<FilterArea*>(newArea)->mText.empty());
    area->Delete(newArea);
}

TEST(FilterRecordDescriptions, WhatTheyHoldComesBack) {
    StartTypeTable();
    StringFilter stored;
    stored.mFilterStrings.insert(String("wolf"));
    stored.mFilterStrings.insert(String("bear"));
    StringFilter read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(stored), read));
    EXPECT_EQ(read.mFilterStrings.size(), 2u);
    EXPECT_EQ(read.mFilterStrings.count(String("wolf")), 1u);
    EXPECT_EQ(read.mFilterStrings.count(String("bear")), 1u);

    FilterArea text;
    text.mText = String("cellar");
    FilterArea areaRead;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(text), areaRead));
    EXPECT_EQ(areaRead.mText, "cellar");
}
