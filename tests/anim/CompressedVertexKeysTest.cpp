// Compressed vertex keys: runs of length 0, the repeat bit, vertices that met in the key before sharing
// their move without data, normals of key 0 from azimuth and polar, later normals renormalised, the blend
// between two keys and the last key exactly, streams of fewer than two keys, and damaged streams failing
// the read with one console line, and the saved form (counts without key bytes or times) reading as none.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "anim/Animation.h"
#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/Console.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/CompressedStreamBytes.h"
#include "tests/anim/CompressedStreamKeysBytes.h"
#include "tests/anim/PhonemeVertexKeysBytes.h"

namespace {

using lipvertex_bytes::FrameTimes;
using lipvertex_bytes::VertexKeysForm;
using lipvertex_bytes::VertexKeyWriter;

const float kVkFrame = std::bit_cast<float>(0x3D088889u);
// Width-2 fields over a range of 3 give -3, -1, 1, 3.
constexpr uint32_t kW = 2;
constexpr float kRange = 3.0f;
constexpr uint32_t kWidthWidth = 2;
constexpr uint32_t kLengthWidth = 3;

template <class V>
ComputedValue<typename V::Samples> VkSample(V& value, float time, float contribution = 1.0f) {
    ComputedValue<typename V::Samples> record;
    value.ComputeValue(&record, nullptr, time, &contribution);
    return record;
}

Vector3 VkAt(const C3VertexSampleDataBase* block, int i) {
    const Vector3* const s = block ? block->GetSampleConst(i) : nullptr;
    return s ? *s : Vector3(1e9f, 1e9f, 1e9f);
}

void ExpectVk(const Vector3& got, const Vector3& want, const char* what, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

void PositionRun(VertexKeyWriter& w, uint32_t length) {
    w.Run(kRange, {kW, kW, kW}, kWidthWidth, length, kLengthWidth);
}
void Fields(VertexKeyWriter& w, uint32_t x, uint32_t y, uint32_t z) {
    w.Put(x, kW);
    w.Put(y, kW);
    w.Put(z, kW);
}

// Three keys over three vertices: key 0 with the repeat bit on the first vertex (the origin) and on the
// third (the second again); keys 1 and 2 where the first and third vertices read nothing (the first sat
// at the origin, the third with the second) and the second moves by (1, 1, 1), then by (-1, -1, -1).
std::vector<uint8_t> SharedPositions() {
    VertexKeyWriter w;
    w.KeyHeader(3, kWidthWidth, kLengthWidth);
    PositionRun(w, 0); // holds nothing
    PositionRun(w, 3);
    w.Put(1, 1);
    w.Put(0, 1);
    Fields(w, 3, 2, 0); // (3, 1, -3)
    w.Put(1, 1);
    w.KeyHeader(3, kWidthWidth, kLengthWidth);
    PositionRun(w, 7); // passes the vertex count: only three are read
    Fields(w, 2, 2, 2);
    w.KeyHeader(3, kWidthWidth, kLengthWidth);
    PositionRun(w, 3);
    Fields(w, 1, 1, 1);
    return w.Bytes();
}

class CompressedVertexKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

} // namespace

// Key 0: a run of length 0 reads only its header, the repeat bit on the first vertex gives the origin and
// on a later one the vertex before; later keys: vertices that met consume no bits and move together, the
// origin vertex stays; at or after the last key the last key exactly; inside the first interval key 0
// blended toward key 1.
TEST_F(CompressedVertexKeysTest, PositionKeysAndSharing) {
    stream_keys::Loaded<CompressedVertexPositionKeys> v(
        VertexKeysForm(SharedPositions(), 3, 3, FrameTimes(3)));
    ASSERT_TRUE(v.mbRead);
    EXPECT_EQ(v.mValue.GetKeyCount(), 3);
    EXPECT_EQ(v.mValue.GetVertexCount(), 3);
    const auto first = VkSample(v.mValue, 0.0f, 0.6f);
    EXPECT_FLOAT_EQ(first.mContribution, 0.6f);
    ASSERT_EQ(first.mValue.GetNumSamples(), 3);
    ExpectVk(VkAt(first.mValue.mpData.get(), 0), {0, 0, 0}, "key 0 vertex 0");
    ExpectVk(VkAt(first.mValue.mpData.get(), 1), {3, 1, -3}, "key 0 vertex 1");
    ExpectVk(VkAt(first.mValue.mpData.get(), 2), {3, 1, -3}, "key 0 vertex 2");
    const auto between = VkSample(v.mValue, 0.5f * kVkFrame);
    ExpectVk(VkAt(between.mValue.mpData.get(), 1), {3.5f, 1.5f, -2.5f}, "halfway", 1e-5f);
    ExpectVk(VkAt(between.mValue.mpData.get(), 2), {3.5f, 1.5f, -2.5f}, "halfway, shared", 1e-5f);
    ExpectVk(VkAt(between.mValue.mpData.get(), 0), {0, 0, 0}, "halfway, origin");
    for (const float time : {2.0f * kVkFrame, 5.0f}) {
        const auto last = VkSample(v.mValue, time);
        EXPECT_EQ(VkAt(last.mValue.mpData.get(), 0), Vector3(0, 0, 0));
        EXPECT_EQ(VkAt(last.mValue.mpData.get(), 1), Vector3(3, 1, -3));
        EXPECT_EQ(VkAt(last.mValue.mpData.get(), 2), Vector3(3, 1, -3));
    }
    const auto key1 = VkSample(v.mValue, kVkFrame + 1e-3f);
    ExpectVk(VkAt(key1.mValue.mpData.get(), 2), {4, 2, -2}, "key 1 after a rewind", 0.04f);
    // The result is a private copy: sampling again does not change an earlier result.
    EXPECT_NE(first.mValue.mpData.get(), between.mValue.mpData.get());
    ExpectVk(VkAt(first.mValue.mpData.get(), 1), {3, 1, -3}, "earlier result kept");
}

// Normals of key 0: all fields of width 0 give (0, 0, 1); azimuth and polar of +pi/2 give (0, 1, 0).
// Key 1 adds (3, 0, 0) and renormalises.
TEST_F(CompressedVertexKeysTest, NormalKeys) {
    const float halfPi = 1.5707964f;
    VertexKeyWriter w;
    w.KeyHeader(2, 1, kLengthWidth);
    w.Run(0.0f, {0, 0}, 1, 2, kLengthWidth); // width 0: nothing per sample
    w.Run(halfPi, {1, 1}, 1, 1, kLengthWidth);
    w.Put(1, 1);
    w.Put(1, 1);
    w.KeyHeader(3, kWidthWidth, kLengthWidth);
    w.Run(kRange, {kW, 0, 0}, kWidthWidth, 3, kLengthWidth);
    w.Put(3, kW);
    w.Put(1, kW);
    w.Put(2, kW);
    stream_keys::Loaded<CompressedVertexNormalKeys> v(VertexKeysForm(w.Bytes(), 2, 3, FrameTimes(2)));
    ASSERT_TRUE(v.mbRead);
    const auto key0 = VkSample(v.mValue, -1.0f);
    ExpectVk(VkAt(key0.mValue.mpData.get(), 0), {0, 0, 1}, "zero fields");
    ExpectVk(VkAt(key0.mValue.mpData.get(), 1), {0, 0, 1}, "zero fields");
    ExpectVk(VkAt(key0.mValue.mpData.get(), 2), {0, 1, 0}, "azimuth and polar");
    const auto key1 = VkSample(v.mValue, 1.0f);
    ExpectVk(VkAt(key1.mValue.mpData.get(), 0), {0.9486833f, 0, 0.3162278f}, "renormalised");
    ExpectVk(VkAt(key1.mValue.mpData.get(), 1), {-0.7071068f, 0, 0.7071068f}, "renormalised");
    ExpectVk(VkAt(key1.mValue.mpData.get(), 2), {0.7071068f, 0.7071068f, 0}, "renormalised");
}

// A later normal key divides each component by the length: (15/7, 0, 1) becomes 0.906183124 across,
// where scaling by the reciprocal of the length would give 0.906183064.
TEST_F(CompressedVertexKeysTest, LaterNormalsAreDividedByTheirLength) {
    VertexKeyWriter w;
    w.KeyHeader(2, 1, kLengthWidth);
    w.Run(0.0f, {0, 0}, 1, 1, kLengthWidth);
    w.KeyHeader(3, kWidthWidth, kLengthWidth);
    w.Run(kRange, {3, 0, 0}, kWidthWidth, 1, kLengthWidth);
    w.Put(6, 3); // -3 + 6 x 6/7
    stream_keys::Loaded<CompressedVertexNormalKeys> v(VertexKeysForm(w.Bytes(), 2, 1, FrameTimes(2)));
    ASSERT_TRUE(v.mbRead);
    const Vector3 n = VkAt(VkSample(v.mValue, 1.0f).mValue.mpData.get(), 0);
    EXPECT_EQ(n.x, 0.906183124f);
    EXPECT_EQ(n.y, 0.0f);
}
// One key plays that key at every time; no keys play no samples with contribution 0.
TEST_F(CompressedVertexKeysTest, FewerThanTwoKeys) {
    VertexKeyWriter w;
    w.KeyHeader(3, kWidthWidth, kLengthWidth);
    PositionRun(w, 1);
    w.Put(0, 1);
    Fields(w, 3, 0, 1);
    stream_keys::Loaded<CompressedVertexPositionKeys> one(VertexKeysForm(w.Bytes(), 1, 1, FrameTimes(1)));
    ASSERT_TRUE(one.mbRead);
    for (const float time : {-1.0f, 0.0f, 0.01f, 9.0f})
        EXPECT_EQ(VkAt(VkSample(one.mValue, time).mValue.mpData.get(), 0), Vector3(3, -3, -1)) << time;

    stream_keys::Loaded<CompressedVertexPositionKeys> none(VertexKeysForm({}, 0, 4, {}));
    ASSERT_TRUE(none.mbRead);
    const auto empty = VkSample(none.mValue, 0.5f, 0.8f);
    EXPECT_EQ(empty.mValue.GetNumSamples(), 0);
    EXPECT_FLOAT_EQ(empty.mContribution, 0.0f);
}

// A copy goes on from where its source stands and shares nothing it writes.
TEST_F(CompressedVertexKeysTest, CopyGoesOnFromTheSource) {
    stream_keys::Loaded<CompressedVertexPositionKeys> v(
        VertexKeysForm(SharedPositions(), 3, 3, FrameTimes(3)));
    ASSERT_TRUE(v.mbRead);
    VkSample(v.mValue, 1.5f * kVkFrame);
    CompressedVertexPositionKeys copy(v.mValue);
    EXPECT_EQ(VkAt(VkSample(copy, 5.0f).mValue.mpData.get(), 1), Vector3(3, 1, -3));
    EXPECT_EQ(VkAt(VkSample(v.mValue, 0.0f).mValue.mpData.get(), 1), Vector3(3, 1, -3));
    ExpectVk(VkAt(VkSample(copy, 1.5f * kVkFrame).mValue.mpData.get(), 1), {3.5f, 1.5f, -2.5f}, "copy",
             1e-5f);
}

// Damaged streams fail the read with one console line and leave no keys: keys cut short, more keys than
// the stream holds, a component width no field has, a byte count past the stream, fewer key times than
// keys, a run-length width of 0 that never covers the vertices, key times without key bytes.
TEST_F(CompressedVertexKeysTest, DamagedStreamsFailCleanly) {
    std::vector<uint8_t> cut = SharedPositions();
    cut.resize(cut.size() - 3);
    VertexKeyWriter wide;
    wide.KeyHeader(3, 6, kLengthWidth);
    wide.Run(kRange, {40, 0, 0}, 6, 1, kLengthWidth);
    wide.Put(0, 1);
    VertexKeyWriter neverCovers;
    neverCovers.KeyHeader(3, kWidthWidth, 0);
    for (int i = 0; i < 4; ++i)
        neverCovers.Run(kRange, {kW, kW, kW}, kWidthWidth, 0, 0);
    std::vector<uint8_t> pastStream = VertexKeysForm(SharedPositions(), 3, 3, FrameTimes(3));
    pastStream[0] = 0xFF;
    const std::vector<std::vector<uint8_t>> forms = {
        VertexKeysForm(cut, 3, 3, FrameTimes(3)),
        VertexKeysForm(SharedPositions(), 5, 3, FrameTimes(5)),
        VertexKeysForm(wide.Bytes(), 1, 1, FrameTimes(1)),
        pastStream,
        VertexKeysForm(SharedPositions(), 3, 3, {0x05}),
        VertexKeysForm(neverCovers.Bytes(), 1, 2, FrameTimes(1)),
        VertexKeysForm({}, 3, 3, FrameTimes(3)),
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        stream_keys::Loaded<CompressedVertexPositionKeys> v(forms[i]);
        EXPECT_FALSE(v.mbRead) << i;
        EXPECT_TRUE(v.mStream.HasError()) << i;
        EXPECT_EQ(v.mValue.GetKeyCount(), 0) << i;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 1u) << i;
        EXPECT_EQ(VkSample(v.mValue, 0.0f).mValue.GetNumSamples(), 0) << i;
    }
}

// An animation saved with vertex keys reads back. The keys themselves are not saved (a compressed value
// never writes them): the counts written without their stream read as no keys, not as a damaged stream
// that fails the whole animation's load.
TEST_F(CompressedVertexKeysTest, ASavedAnimationReadsBackWithoutItsKeys) {
    animtest::RawStoredForm form(GetMetaClassDescription<CompressedVertexPositionKeys>(),
                                 VertexKeysForm(SharedPositions(), 3, 3, FrameTimes(3)));
    form.mName = Symbol("mesh");
    animtest::LayoutKnobs knobs;
    knobs.mSampleStorage = 64;
    Animation loaded;
    ASSERT_TRUE(animtest::ReadAnimation(animtest::LayAnimation({&form}, knobs), loaded));
    ASSERT_EQ(loaded.GetValueCount(), 1);
    ASSERT_EQ(static_cast<CompressedVertexPositionKeys*>(loaded.GetValue(0))->GetKeyCount(), 3);
    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    Animation saved;
    const auto* const keys = animtest::SavedSoleValue<CompressedVertexPositionKeys>(loaded, saved);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->GetKeyCount(), 0);
    EXPECT_EQ(keys->GetVertexCount(), 0);
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 0u);
}

// Writing puts a byte count 0, the value's two counts and an empty time stream, and no key bytes.
TEST_F(CompressedVertexKeysTest, WritingPutsTheCountsWithoutKeys) {
    stream_keys::Loaded<CompressedVertexPositionKeys> v(
        VertexKeysForm(SharedPositions(), 3, 3, FrameTimes(3)));
    ASSERT_TRUE(v.mbRead);
    const std::vector<uint8_t> file = stream_bytes::WrittenFile([&](AnimationSerializeContext& context) {
        EXPECT_EQ(v.mValue.Serialize(context, 0), eMetaOp_Succeed);
    });
    EXPECT_EQ(file, stream_bytes::StreamFile({0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00}));
}

// No key bytes and no key times read as no keys whatever counts stand beside them (the saved form, ours
// and other writers'), without a console line or any of the value buffer.
TEST_F(CompressedVertexKeysTest, TheSavedFormReadsAsNoKeys) {
    const std::vector<std::vector<uint8_t>> forms = {
        {0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00}, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        stream_keys::Loaded<CompressedVertexPositionKeys> positions(forms[i], 0);
        EXPECT_TRUE(positions.mbRead) << i;
        EXPECT_FALSE(positions.mStream.HasError()) << i;
        EXPECT_EQ(positions.mValue.GetKeyCount(), 0) << i;
        EXPECT_EQ(positions.mValue.GetVertexCount(), 0) << i;
        EXPECT_EQ(VkSample(positions.mValue, 0.5f).mValue.GetNumSamples(), 0) << i;
        stream_keys::Loaded<CompressedVertexNormalKeys> normals(forms[i], 0);
        EXPECT_TRUE(normals.mbRead) << i;
        EXPECT_EQ(normals.mValue.GetKeyCount(), 0) << i;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 0u) << i;
    }
}
