// Chosen values: inside a group the last counted value wins, a higher group takes over at half the largest
// group contribution (a phoneme key keeps the lowest group's), and nothing additive comes out.
#include <memory>
#include <vector>

#include "object/MetaIntrinsics.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/String.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::FixedValue;
using animtest::MixerTest;

template <class T> struct Choice {
    int32_t mPriority;
    float mContribution;
    T mValue;
    bool mbAdditive = false;
};

class ChoiceMixing : public MixerTest {
protected:
    template <class T>
    ComputedValue<T> Mix(const std::vector<Choice<T>>& entries, float incoming = 1.0f,
                         ComputedValue<T> out = {}) {
        std::vector<std::unique_ptr<FixedValue<T>>> values;
        std::vector<Ptr<PlaybackController>> controllers;
        AnimationMixer<T> mixer;
        for (const Choice<T>& e : entries) {
            values.push_back(std::make_unique<FixedValue<T>>(e.mValue, e.mbAdditive));
            controllers.push_back(Playing(e.mPriority, e.mContribution));
            EXPECT_TRUE(mixer.AddEntry(controllers.back().get(), values.back().get(), kFullWeight));
        }
        mixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
        return out;
    }
};

PhonemeKey Key(const char* phoneme) {
    PhonemeKey key;
    key.mPhoneme = Symbol(phoneme);
    return key;
}

} // namespace

// X at priority 10 over Y at priority 5 (contribution 1.0): X wins at 0.6 and at exactly 0.5 of the
// largest group, Y at 0.4; a phoneme key keeps the lower group's in every case.
TEST_F(ChoiceMixing, HigherGroupTakesOverAtHalfTheLargest) {
    struct Case {
        float higher;
        const char* text;
    };
    const Case cases[] = {{0.6f, "X"}, {0.4f, "Y"}, {0.5f, "X"}};
    for (const Case& c : cases) {
        const ComputedValue<String> text = Mix<String>({{10, c.higher, String("X")}, {5, 1.0f, String("Y")}});
        EXPECT_EQ(text.mValue, String(c.text)) << c.higher;
        EXPECT_EQ(text.mContribution, 1.0f) << c.higher;
        const ComputedValue<ScriptEnum> choice =
            Mix<ScriptEnum>({{10, c.higher, ScriptEnum{String("X")}}, {5, 1.0f, ScriptEnum{String("Y")}}});
        EXPECT_EQ(choice.mValue.mCurValue, String(c.text)) << c.higher;
        const ComputedValue<bool> flag = Mix<bool>({{10, c.higher, true}, {5, 1.0f, false}});
        EXPECT_EQ(flag.mValue, String(c.text) == String("X")) << c.higher;
        const ComputedValue<PhonemeKey> key =
            Mix<PhonemeKey>({{10, c.higher, Key("AA")}, {5, 1.0f, Key("EE")}});
        EXPECT_EQ(key.mValue.mPhoneme, Symbol("EE")) << c.higher;
    }
}

// Two entries of one priority added one after the other: the earlier-added one is later in the list and
// so is the group's value; contributions do not weigh it.
TEST_F(ChoiceMixing, LastCountedValueOfAGroupWins) {
    const ComputedValue<String> out = Mix<String>({{3, 1.0f, String("A")}, {3, 0.2f, String("B")}});
    EXPECT_EQ(out.mValue, String("A"));
    EXPECT_EQ(out.mContribution, 1.0f);
}

// A group whose only counted entry is barely above the threshold takes its value; with nothing above the
// threshold the value is left alone and the contribution is 0.
TEST_F(ChoiceMixing, ThresholdOfACountedEntry) {
    const ComputedValue<String> faint = Mix<String>({{3, 1.0f, String("faint")}}, 0.00002f);
    EXPECT_EQ(faint.mValue, String("faint"));
    EXPECT_FLOAT_EQ(faint.mContribution, 0.00002f);
    ComputedValue<String> start;
    start.mValue = "kept";
    const ComputedValue<String> none = Mix<String>({{3, 1.0f, String("lost")}}, 0.000005f, start);
    EXPECT_EQ(none.mValue, String("kept"));
    EXPECT_EQ(none.mContribution, 0.0f);
}

// No additive part comes out, even from additive entries.
TEST_F(ChoiceMixing, NothingAdditiveComesOut) {
    const ComputedValue<bool> flag = Mix<bool>({{5, 1.0f, true, true}, {3, 1.0f, false}});
    EXPECT_FALSE(flag.mAdditiveValue);
    const ComputedValue<String> text =
        Mix<String>({{5, 1.0f, String("add"), true}, {3, 1.0f, String("base")}});
    EXPECT_TRUE(text.mAdditiveValue.empty());
    EXPECT_EQ(text.mValue, String("base"));
}
