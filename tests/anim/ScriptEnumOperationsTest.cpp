// Script enumerations: their mixing by the share of the largest group, the operations that compare, print
// and parse their text, and the registration that makes the generic type and every named enumeration mix
// and compute.
#include <memory>
#include <string>
#include <vector>

#include "anim/mixers/ComputedValue.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::FixedValue;

class ScriptEnumMixing : public animtest::MixerTest {};

ScriptEnum EnumText(const char* text) {
    return ScriptEnum{String(text)};
}

int OperationRecords(MetaClassDescription* d, int32_t id) {
    int records = 0;
    for (const MetaOperation* o = d->mpFirstOperation; o; o = o->mpNext)
        records += o->id == id;
    return records;
}

// A named enumeration's description, as the script function makes one: its name and no operations. Kept
// in static records, as descriptions live for the run.
MetaClassDescription gMixTestEnum;
MetaClassDescription gMoodEnum;
MetaClassDescription gWeatherEnum;
MetaClassDescription* NamedEnumeration(MetaClassDescription& description, const char* name) {
    if (!description.IsInitialized()) {
        description.Initialize(name);
        description.mClassSize = uint32_t(sizeof(ScriptEnum));
    }
    return &description;
}

} // namespace

// Two groups, the higher at 0.4 or 0.5 of the lower's full contribution, mixed by a mixer that operation 7
// of a named enumeration made: below half the lower group's text wins, at half the higher's; the result's
// contribution is the largest group's, 1.0, and nothing additive comes out.
TEST_F(ScriptEnumMixing, HigherGroupNeedsHalfTheLargest) {
    MetaClassDescription* const named = NamedEnumeration(gMixTestEnum, "ScriptEnum:MixTest");
    ScriptEnum::RegisterOperations(named);
    struct Case {
        float mHigher;
        const char* mpText;
    };
    for (const Case& c : {Case{0.4f, "calm"}, Case{0.5f, "angry"}, Case{0.49f, "calm"}}) {
        // The values and controllers outlive the mixer, whose entries refer to them.
        FixedValue<ScriptEnum> higher(EnumText("angry"));
        FixedValue<ScriptEnum> lower(EnumText("calm"));
        const Ptr<PlaybackController> top = Playing(10, c.mHigher);
        const Ptr<PlaybackController> bottom = Playing(5, 1.0f);
        MetaCreateAnimMixer request;
        ASSERT_EQ(RunMetaOperation(nullptr, named, nullptr, eMetaOp_CreateAnimMixer, &request), 1);
        std::unique_ptr<AnimationValueInterfaceBase> made(request.mpResult);
        ASSERT_NE(made, nullptr);
        auto* const mixer = dynamic_cast<AnimationMixer<ScriptEnum>*>(made.get());
        ASSERT_NE(mixer, nullptr);
        ASSERT_TRUE(mixer->AddEntry(top.get(), &higher, kFullWeight));
        ASSERT_TRUE(mixer->AddEntry(bottom.get(), &lower, kFullWeight));
        ComputedValue<ScriptEnum> out;
        out.mAdditiveValue = EnumText("stale");
        const float incoming = 1.0f;
        mixer->ComputeValue(&out, nullptr, 0.0f, &incoming);
        EXPECT_EQ(out.mValue.mCurValue, String(c.mpText)) << c.mHigher;
        EXPECT_FLOAT_EQ(out.mContribution, 1.0f) << c.mHigher;
        EXPECT_EQ(out.mAdditiveValue.mCurValue, String()) << c.mHigher;
    }
}

// Operation 10 stores any text, named or not; 23 gives it back; 9 compares whole texts, letter case
// counting.
TEST_F(ScriptEnumMixing, TextOperations) {
    ScriptEnum value = EnumText("calm");
    const String unknown("Not One Of The Names");
    EXPECT_EQ(ScriptEnum::FromStringOperation(&value, nullptr, nullptr, const_cast<String*>(&unknown)), 1);
    EXPECT_EQ(value.mCurValue, unknown);
    String text("old");
    EXPECT_EQ(ScriptEnum::ToStringOperation(&value, nullptr, nullptr, &text), 1);
    EXPECT_EQ(text, unknown);

    struct Case {
        const char* mpA;
        const char* mpB;
        bool mbEqual;
    };
    const Case cases[] = {
        {"calm", "calm", true}, {"calm", "Calm", false}, {"calm", "calmer", false}, {"", "", true}};
    for (const Case& c : cases) {
        ScriptEnum a = EnumText(c.mpA);
        const ScriptEnum b = EnumText(c.mpB);
        MetaEquivalence e;
        e.mbEqual = !c.mbEqual;
        e.mpOther = &b;
        EXPECT_EQ(ScriptEnum::EquivalenceOperation(&a, nullptr, nullptr, &e), 1);
        EXPECT_EQ(e.mbEqual, c.mbEqual) << c.mpA << " / " << c.mpB;
    }
}

// After the registration for two names, both and the generic description answer operation 7 with a
// ScriptEnum mixer and 48 with a fresh record {"", "", 0, 1} (a given first value ignored); the generic
// description is marked a script enumeration; a second call links nothing twice, and an operation a
// description already held stays.
TEST_F(ScriptEnumMixing, RegistrationOnTwoNames) {
    MetaClassDescription* const first = NamedEnumeration(gMoodEnum, "ScriptEnum:Mood");
    MetaClassDescription* const second = NamedEnumeration(gWeatherEnum, "ScriptEnum:Weather");
    int keptCalls = 0;
    static int* sKeptCalls = nullptr;
    sKeptCalls = &keptCalls;
    AddStaticMetaOperation(second, eMetaOp_ToString,
                           [](void*, MetaClassDescription*, MetaMemberDescription*, void*) {
                               ++*sKeptCalls;
                               return 1;
                           });
    ScriptEnum::RegisterOperations(first);
    ScriptEnum::RegisterOperations(second);
    ScriptEnum::RegisterOperations(first);
    MetaClassDescription* const generic = GetMetaClassDescription<ScriptEnum>();
    EXPECT_EQ(generic->mFlags & 0x200u, 0x200u);
    const std::vector<int32_t> ids = {eMetaOp_Equivalence, eMetaOp_ToString, eMetaOp_FromString,
                                      eMetaOp_CreateAnimMixer, eMetaOp_CreateComputedValue};
    for (MetaClassDescription* d : {first, second, generic}) {
        const std::string name = d->GetTypeName().c_str();
        for (const int32_t id : ids)
            EXPECT_EQ(OperationRecords(d, id), 1) << name << " " << id;

        MetaCreateAnimMixer mixerRequest;
        EXPECT_EQ(RunMetaOperation(nullptr, d, nullptr, eMetaOp_CreateAnimMixer, &mixerRequest), 1);
        const std::unique_ptr<AnimationValueInterfaceBase> mixer(mixerRequest.mpResult);
        EXPECT_NE(dynamic_cast<AnimationMixer<ScriptEnum>*>(mixer.get()), nullptr) << name;

        ComputedValueBase* made = nullptr;
        const ScriptEnum initial = EnumText("ignored");
        MetaCreateComputedValue valueRequest;
        valueRequest.mppResult = &made;
        valueRequest.mpInitialValue = &initial;
        EXPECT_EQ(RunMetaOperation(nullptr, d, nullptr, eMetaOp_CreateComputedValue, &valueRequest), 1);
        const std::unique_ptr<ComputedValueBase> value(made);
        ASSERT_NE(value, nullptr) << name;
        const auto* const record = static_cast<const ComputedValue<ScriptEnum>*>(value->GetComputedValue());
        EXPECT_EQ(record->mValue.mCurValue, String()) << name;
        EXPECT_EQ(record->mAdditiveValue.mCurValue, String()) << name;
        EXPECT_EQ(record->mContribution, 0.0f) << name;
        EXPECT_EQ(record->mPassThrough, 1.0f) << name;
    }
    String text;
    ScriptEnum value = EnumText("rain");
    RunMetaOperation(&value, second, nullptr, eMetaOp_ToString, &text);
    EXPECT_EQ(keptCalls, 1) << "the operation the description held stays";
    EXPECT_EQ(text, String());
}

// A computed text goes to the property when its contribution times the factor is at least 0.5.
TEST_F(ScriptEnumMixing, ComputedTextAppliesFromHalf) {
    struct Case {
        float mContribution;
        float mFactor;
        const char* mpResult;
    };
    for (const Case& c : {Case{1.0f, 0.5f, "angry"}, Case{0.6f, 0.8f, "only"}, Case{0.5f, 1.0f, "angry"},
                          Case{0.0f, 1.0f, "only"}}) {
        ComputedValue<ScriptEnum> record;
        record.mValue = EnumText("angry");
        record.mContribution = c.mContribution;
        ScriptEnum property = EnumText("only");
        ApplyComputedValue(property, record, c.mFactor);
        EXPECT_EQ(property.mCurValue, String(c.mpResult)) << c.mContribution << " x " << c.mFactor;
    }
}
