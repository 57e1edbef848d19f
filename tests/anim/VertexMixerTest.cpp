// The mixers of animated vertices: one group's weighted average in the result's own block, an upper
// group lerped over a lower one, normals brought back to unit length, records that do not count adding
// nothing (not even their additive part) while still lowering the pass-through, and the create-mixer
// operation of both sample types.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/InstallAnimSeams.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "foundation/Vector.h"
#include "object/MetaOperation.h"
#include "render/C3VertexSampleData.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

using animtest::MixerTest;

template <class S> S Samples(const std::vector<Vector3>& values) {
    S samples;
    C3VertexSampleDataBase* const block = GetOrCreateVertexSampleData(samples.mpData);
    EXPECT_TRUE(block->Resize(int32_t(values.size())));
    for (size_t i = 0; i < values.size(); ++i)
        *block->GetSample(int32_t(i)) = values[i];
    return samples;
}

std::vector<Vector3> ValuesOf(const Ptr<C3VertexSampleDataBase>& block) {
    std::vector<Vector3> out;
    for (int32_t i = 0; block && i < block->GetNumSamples(); ++i)
        out.push_back(*block->GetSampleConst(i));
    return out;
}

// Computes the samples it holds with the incoming weight as contribution (plain) or its additive samples
// with contribution 0 (additive), and its pass-through; a fixed contribution, when given, replaces
// either.
template <class S> class SampleValue final : public AnimatedValueInterface<S> {
public:
    SampleValue(const S& samples, bool additive, float passThrough = 1.0f, float fixedContribution = -1.0f)
        : mSamples(samples), mbAdditive(additive), mPassThrough(passThrough), mFixed(fixedContribution) {
        if (additive)
            this->mFlags |= eValueAdditive;
    }
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& record = *static_cast<ComputedValue<S>*>(result);
        if (mbAdditive) {
            record.mAdditiveValue = mSamples;
            record.mContribution = mFixed >= 0.0f ? mFixed : 0.0f;
        } else {
            record.mValue = mSamples;
            record.mContribution = mFixed >= 0.0f ? mFixed : *contribution;
        }
        record.mPassThrough = mPassThrough;
    }
    S mSamples;
    bool mbAdditive;
    float mPassThrough;
    float mFixed;
};

class VertexMixing : public MixerTest {
protected:
    template <class S>
    void Bind(AnimationMixer<S>& mixer, std::vector<std::unique_ptr<SampleValue<S>>>& values,
              std::vector<Ptr<PlaybackController>>& controllers, int32_t priority, float contribution,
              std::unique_ptr<SampleValue<S>> value, float additiveMix = 1.0f) {
        values.push_back(std::move(value));
        controllers.push_back(Playing(priority, contribution, additiveMix));
        ASSERT_TRUE(mixer.AddEntry(controllers.back().get(), values.back().get(), kFullWeight));
    }
};

} // namespace

// One group: the average weighted by the contributions' shares, in a block of the result's own (the
// values' blocks stay as they were); a half-contributing upper group moves it halfway.
TEST_F(VertexMixing, PositionGroups) {
    std::vector<std::unique_ptr<SampleValue<C3PositionSamples>>> values;
    std::vector<Ptr<PlaybackController>> controllers;
    AnimationMixer<C3PositionSamples> mixer;
    const C3PositionSamples a = Samples<C3PositionSamples>({{1, 0, 0}, {0, 4, 0}});
    const C3PositionSamples b = Samples<C3PositionSamples>({{3, 0, 0}, {0, 8, 0}});
    Bind(mixer, values, controllers, 0, 0.5f, std::make_unique<SampleValue<C3PositionSamples>>(a, false));
    Bind(mixer, values, controllers, 0, 0.5f, std::make_unique<SampleValue<C3PositionSamples>>(b, false));
    ComputedValue<C3PositionSamples> out;
    const float incoming = 1.0f;
    mixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    EXPECT_EQ(ValuesOf(out.mValue.mpData), (std::vector<Vector3>{{2, 0, 0}, {0, 6, 0}}));
    EXPECT_FLOAT_EQ(out.mContribution, 0.5f);
    EXPECT_NE(out.mValue.mpData.get(), a.mpData.get());
    EXPECT_NE(out.mValue.mpData.get(), b.mpData.get());
    EXPECT_EQ(ValuesOf(a.mpData), (std::vector<Vector3>{{1, 0, 0}, {0, 4, 0}}));

    const C3PositionSamples top = Samples<C3PositionSamples>({{10, 0, 0}, {0, 0, 0}});
    Bind(mixer, values, controllers, 9, 1.0f, std::make_unique<SampleValue<C3PositionSamples>>(top, false));
    controllers[0]->SetContribution(1.0f);
    controllers[1]->SetContribution(1.0f);
    controllers[2]->SetContribution(0.5f);
    mixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    EXPECT_EQ(ValuesOf(out.mValue.mpData), (std::vector<Vector3>{{6, 0, 0}, {0, 3, 0}}));
    EXPECT_FLOAT_EQ(out.mContribution, 1.0f);
}

// The normal mixer's result has unit normals; a zero normal stays zero.
TEST_F(VertexMixing, NormalsAreNormalised) {
    std::vector<std::unique_ptr<SampleValue<C3NormalSamples>>> values;
    std::vector<Ptr<PlaybackController>> controllers;
    AnimationMixer<C3NormalSamples> mixer;
    Bind(mixer, values, controllers, 0, 1.0f,
         std::make_unique<SampleValue<C3NormalSamples>>(Samples<C3NormalSamples>({{0, 2, 0}, {0, 0, 0}}),
                                                        false));
    Bind(mixer, values, controllers, 0, 1.0f,
         std::make_unique<SampleValue<C3NormalSamples>>(Samples<C3NormalSamples>({{2, 0, 0}, {0, 0, 0}}),
                                                        false));
    ComputedValue<C3NormalSamples> out;
    const float incoming = 1.0f;
    mixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    const std::vector<Vector3> got = ValuesOf(out.mValue.mpData);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0].x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(got[0].y, std::sqrt(0.5f));
    EXPECT_EQ(got[1], Vector3(0, 0, 0));
}

// Additive samples below a full group reach the result's additive block scaled by the pass product. A
// record contributing 1e-5 or less adds nothing, not even its additive part, yet its pass-through still
// lowers the group's.
TEST_F(VertexMixing, AdditiveParts) {
    const C3PositionSamples base = Samples<C3PositionSamples>({{1, 1, 1}});
    const C3PositionSamples offset = Samples<C3PositionSamples>({{2, 4, 6}});
    {
        std::vector<std::unique_ptr<SampleValue<C3PositionSamples>>> values;
        std::vector<Ptr<PlaybackController>> controllers;
        AnimationMixer<C3PositionSamples> mixer;
        Bind(mixer, values, controllers, 10, 1.0f,
             std::make_unique<SampleValue<C3PositionSamples>>(base, false), 0.5f);
        // Counted (contribution 1), so its additive part folds.
        Bind(mixer, values, controllers, 5, 1.0f,
             std::make_unique<SampleValue<C3PositionSamples>>(offset, true, 1.0f, 1.0f));
        ComputedValue<C3PositionSamples> out;
        const float incoming = 1.0f;
        mixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
        EXPECT_EQ(ValuesOf(out.mAdditiveValue.mpData), (std::vector<Vector3>{{1, 2, 3}}));
        EXPECT_FLOAT_EQ(out.mPassThrough, 0.5f);
    }
    {
        std::vector<std::unique_ptr<SampleValue<C3PositionSamples>>> values;
        std::vector<Ptr<PlaybackController>> controllers;
        AnimationMixer<C3PositionSamples> mixer;
        Bind(mixer, values, controllers, 10, 1.0f,
             std::make_unique<SampleValue<C3PositionSamples>>(base, false));
        Bind(mixer, values, controllers, 5, 1.0f,
             std::make_unique<SampleValue<C3PositionSamples>>(offset, true, 0.0f), 0.5f);
        ComputedValue<C3PositionSamples> out;
        const float incoming = 1.0f;
        mixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
        EXPECT_FALSE(out.mAdditiveValue.mpData);
        EXPECT_EQ(ValuesOf(out.mValue.mpData), (std::vector<Vector3>{{1, 1, 1}}));
        // q = (0 x 0.5 - 1) x 1 + 1 = 0
        EXPECT_FLOAT_EQ(out.mPassThrough, 0.0f);
    }
}

namespace {

// Samples stored 16 bytes apart (a size files may give): four 12-byte samples read back as three of 16.
C3PositionSamples WideSamples() {
    C3PositionSamples stored = Samples<C3PositionSamples>({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}});
    std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(*stored.mpData);
    const int32_t counts[2] = {4, 12};
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(counts),
                                reinterpret_cast<const uint8_t*>(counts) + sizeof(counts));
    EXPECT_NE(at, bytes.end());
    const int32_t wide[2] = {3, 16};
    std::memcpy(&*at, wide, sizeof(wide));
    C3PositionSamples samples;
    samples.mpData = new C3VertexSampleDataBase;
    EXPECT_TRUE(cvtest::ReadDescribed(bytes, *samples.mpData));
    EXPECT_EQ(samples.mpData->GetSampleSize(), 16);
    return samples;
}

} // namespace

// A mixer whose result cannot be made (its samples are not 12 bytes apart, or no memory) contributes
// nothing: an enclosing mixer's group is then its other value alone, not half of it and half zeros.
TEST_F(VertexMixing, UnmadeResultContributesNothing) {
    std::vector<std::unique_ptr<SampleValue<C3PositionSamples>>> values;
    std::vector<Ptr<PlaybackController>> controllers;
    AnimationMixer<C3PositionSamples> inner;
    Bind(inner, values, controllers, 0, 1.0f,
         std::make_unique<SampleValue<C3PositionSamples>>(WideSamples(), false));
    ComputedValue<C3PositionSamples> alone;
    const float incoming = 1.0f;
    inner.ComputeValue(&alone, nullptr, 0.0f, &incoming);
    EXPECT_EQ(alone.mContribution, 0.0f);

    AnimationMixer<C3PositionSamples> outer;
    controllers.push_back(Playing(0, 1.0f));
    ASSERT_TRUE(outer.AddEntry(controllers.back().get(), &inner, kFullWeight));
    Bind(outer, values, controllers, 0, 1.0f,
         std::make_unique<SampleValue<C3PositionSamples>>(Samples<C3PositionSamples>({{2, 0, 0}}), false));
    ComputedValue<C3PositionSamples> out;
    outer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    EXPECT_EQ(ValuesOf(out.mValue.mpData), (std::vector<Vector3>{{2, 0, 0}}));
    EXPECT_FLOAT_EQ(out.mContribution, 1.0f);
}

// Both sample types make their mixers through operation 7.
TEST_F(VertexMixing, CreateMixerOperation) {
    InstallAnimSeams();
    MetaClassDescription* const types[] = {GetMetaClassDescription<C3PositionSamples>(),
                                           GetMetaClassDescription<C3NormalSamples>()};
    for (MetaClassDescription* const type : types) {
        MetaCreateAnimMixer request;
        EXPECT_EQ(RunMetaOperation(nullptr, type, nullptr, eMetaOp_CreateAnimMixer, &request),
                  eMetaOp_Succeed);
        ASSERT_NE(request.mpResult, nullptr);
        EXPECT_EQ(request.mpResult->GetValueDescription(), type);
        delete request.mpResult;
    }
}
