// The operations enumeration holders share: conversion from an int, and value names to and from text.
#include <gtest/gtest.h>

#include "foundation/String.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

// A holder with a value that has no name (0) and one declared after a gap (7).
struct Mode : EnumBase {
    int32_t mVal = 0;
};
constexpr MetaValueEntry kModes[] = {{"eLow", 1}, {"eHigh", 2}, {"eLowest", 7}, {"eAlias", 2}};

int RunEnumOp(MetaClassDescription* d, int32_t id, void* obj, void* ud) {
    MetaOperationFn fn = d->GetOperation(id);
    return fn ? fn(obj, d, nullptr, ud) : -1;
}

} // namespace

template <> struct MetaTypeTable<Mode> : MetaEnumOperations {
    static constexpr const char* kName = "class Mode";
    static constexpr uint32_t kFlags = eMetaFlag_EnumWrapper | eMetaFlag_EnumKind;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Mode::mVal>("mVal").EnumValues(kModes),
        MetaBaseClass<Mode, EnumBase>("Baseclass_EnumBase"),
    };
};

class EnumOperations : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
    MetaClassDescription* d = GetMetaClassDescription<Mode>();
};

// Names match whole and with their case: a prefix, a longer text or another case would pick a wrong
// value; a failed match keeps the value.
TEST_F(EnumOperations, FromText) {
    struct Case {
        const char* text;
        int result;
        int32_t value;
    };
    const Case cases[] = {
        {"eHigh", 1, 2}, {"eLowest", 1, 7},  {"eLow", 1, 1}, {"elow", 0, 5},
        {"eLo", 0, 5},   {"eLowestX", 0, 5}, {"", 0, 5},
    };
    for (const Case& c : cases) {
        Mode m;
        m.mVal = 5;
        String text(c.text);
        EXPECT_EQ(RunEnumOp(d, eMetaOp_FromString, &m, &text), c.result) << c.text;
        EXPECT_EQ(m.mVal, c.value) << c.text;
    }
    // A text holding a terminator inside is not the name before it.
    Mode m;
    String embedded(std::string("eLow\0x", 6));
    EXPECT_EQ(RunEnumOp(d, eMetaOp_FromString, &m, &embedded), 0);
    EXPECT_EQ(m.mVal, 0);
}

// The list runs from the last declared value to the first: a value named twice answers the later name.
// An unnamed value has no text and leaves the text alone.
TEST_F(EnumOperations, ToText) {
    struct Case {
        int32_t value;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, "eLow"}, {2, 1, "eAlias"}, {7, 1, "eLowest"}, {0, 0, "kept"}, {-1, 0, "kept"}};
    for (const Case& c : cases) {
        Mode m;
        m.mVal = c.value;
        String text("kept");
        EXPECT_EQ(RunEnumOp(d, eMetaOp_ToString, &m, &text), c.result) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
}

// From an int the value is copied; from another holder it takes the generic conversion, which fails
// for a type it does not know.
TEST_F(EnumOperations, ConvertFrom) {
    Mode m;
    int32_t from = 7;
    MetaConvertFrom c{&from, GetMetaClassDescription<int32_t>()};
    EXPECT_EQ(RunEnumOp(d, eMetaOp_ConvertFrom, &m, &c), 1);
    EXPECT_EQ(m.mVal, 7);

    float other = 2.0f;
    MetaConvertFrom f{&other, GetMetaClassDescription<float>()};
    EXPECT_EQ(RunEnumOp(d, eMetaOp_ConvertFrom, &m, &f), 0);
    EXPECT_EQ(m.mVal, 7);
}

// The three operations are registered in the order 6, 10, 23 under their ids.
TEST_F(EnumOperations, Registered) {
    EXPECT_EQ(d->GetOperation(eMetaOp_ConvertFrom), &EnumMetaOperation_ConvertFrom);
    EXPECT_EQ(d->GetOperation(eMetaOp_FromString), &EnumMetaOperation_FromString);
    EXPECT_EQ(d->GetOperation(eMetaOp_ToString), &EnumMetaOperation_ToString);
}
