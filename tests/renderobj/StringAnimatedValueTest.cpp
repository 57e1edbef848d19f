// An animated text replaces the current one from a contribution of one half on.
#include <gtest/gtest.h>

#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/String.h"
#include "render/objects/StringAnimatedValue.h"

namespace cvtest {
namespace {

// Answers its text with a set contribution, and remembers the time and weight it was asked with.
class FixedTextValue final : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueDescription() const override { return nullptr; }
    void ComputeValue(void* result, PlaybackController*, float time, const float* contribution) override {
        auto* const out = static_cast<ComputedValue<String>*>(result);
        mStartContribution = out->mContribution;
        mTime = time;
        mWeight = contribution ? *contribution : -1.0f;
        out->mValue = String("water_2.d3dtx");
        out->mContribution = mContribution;
    }
    float mContribution = 0.0f;
    float mStartContribution = -1.0f;
    float mTime = -1.0f;
    float mWeight = 0.0f;
};

TEST(StringAnimatedValue, TakesTheAnimatedTextFromHalfOn) {
    const struct {
        float contribution;
        const char* expected;
    } cases[] = {
        {0.5f, "water_2.d3dtx"}, {0.49f, "water_1.d3dtx"}, {1.0f, "water_2.d3dtx"}, {0.0f, "water_1.d3dtx"}};
    for (const auto& c : cases) {
        FixedTextValue value;
        value.mContribution = c.contribution;
        String out("stale");
        SampleStringAnimatedValue(value, out, String("water_1.d3dtx"), 2.5f);
        EXPECT_EQ(out, String(c.expected)) << c.contribution;
        EXPECT_EQ(value.mStartContribution, 0.0f);
        EXPECT_EQ(value.mTime, 2.5f);
        EXPECT_EQ(value.mWeight, 1.0f);
    }
}

} // namespace
} // namespace cvtest
