// The skinning block (scale keys, bone, identity and local-transform palettes in their row format, its
// binding to the shaders) and the spherical-harmonics operations of the mesh lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/Color.h"
#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/SkinningMatrix.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/RenderInputs.h"
#include "render/objects/SkinningBlock.h"
#include "render/objects/SphericalHarmonics.h"
#include "tests/render/ParameterSinkRecorder.h"

namespace cvtest {
namespace {

C3EffectParameters Used(std::initializer_list<int32_t> parameters) {
    C3EffectParameters used;
    for (const int32_t p : parameters)
        used.Add(p);
    return used;
}

class SkinningBlockTest : public ::testing::Test {
protected:
    ~SkinningBlockTest() override { LinearHeap::GetFrameRenderingHeap().Reset(); }

    static Matrix4 Translated(float x, float y, float z) {
        Matrix4 m;
        return Matrix4::Translation(m, Vector3(x, y, z));
    }
    static SkinningMatrix TranslatedBone(float x, float y, float z) {
        return SkinningMatrix::From(Translated(x, y, z));
    }
    static std::vector<float> Row(const SkinningBlock& block, int row) {
        return std::vector<float>(block.mpPalette[row], block.mpPalette[row] + 4);
    }
};

TEST_F(SkinningBlockTest, EqualScalesShareAKeyAndAnotherScaleGetsAnother) {
    SkinningBlock a, b, c;
    a.SetScale(Vector3(1.0f, 1.0f, 1.0f));
    b.SetScale(Vector3(1.0f, 1.0f, 1.0f));
    c.SetScale(Vector3(2.0f, 1.0f, 1.0f));
    // FNV-1 over 3F 80 00 00 three times.
    EXPECT_EQ(a.mKey, 0x1DF32090u);
    EXPECT_EQ(b.mKey, a.mKey);
    EXPECT_EQ(c.mKey, 0x5B7B7525u);
    EXPECT_EQ(a.mPaletteCount, 0);
    EXPECT_EQ(a.mFeatures, 0u);

    // Each key is its scale's own whatever came before: back to 1 after 2, the same 2 twice, -0 after +0
    // (equal values, other bits), and a scale differing in its last axis only.
    SkinningBlock d, e, f, g, h, k;
    d.SetScale(Vector3(1.0f, 1.0f, 1.0f));
    e.SetScale(Vector3(2.0f, 1.0f, 1.0f));
    f.SetScale(Vector3(2.0f, 1.0f, 1.0f));
    g.SetScale(Vector3(0.0f, 1.0f, 1.0f));
    h.SetScale(Vector3(-0.0f, 1.0f, 1.0f));
    k.SetScale(Vector3(-0.0f, 1.0f, 0.5f));
    EXPECT_EQ(d.mKey, 0x1DF32090u);
    EXPECT_EQ(e.mKey, 0x5B7B7525u);
    EXPECT_EQ(f.mKey, 0x5B7B7525u);
    EXPECT_NE(h.mKey, g.mKey);
    EXPECT_NE(k.mKey, h.mKey);
    SkinningBlock gAgain, hAgain;
    gAgain.SetScale(Vector3(0.0f, 1.0f, 1.0f));
    hAgain.SetScale(Vector3(-0.0f, 1.0f, 1.0f));
    EXPECT_EQ(gAgain.mKey, g.mKey);
    EXPECT_EQ(hAgain.mKey, h.mKey);
    EXPECT_EQ(h.mScale.x, 0.0f);
    EXPECT_TRUE(std::signbit(h.mScale.x));
}

TEST_F(SkinningBlockTest, BonePaletteRowsTheFastPathAndMissingBones) {
    DCArray<SkinningMatrix> bones;
    bones.PushBack(SkinningMatrix());
    bones.PushBack(TranslatedBone(1.0f, 2.0f, 3.0f));
    const int32_t entries[] = {1, 0, -1, 7};
    const Matrix4 none;

    // Within 1e-8 (squared) of one: the bone's matrix as it is.
    SkinningBlock* const fast = SkinningBlock::New();
    ASSERT_NE(fast, nullptr);
    ASSERT_TRUE(fast->SetBonePalette(bones, entries, 4, Vector3(1.0f, 1.0f, 1.00005f),
                                     Vector3(1.0f, 1.0f, 1.0f), none, false));
    EXPECT_EQ(fast->mPaletteCount, 4);
    EXPECT_EQ(Row(*fast, 0), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Row(*fast, 1), (std::vector<float>{0.0f, 1.0f, 0.0f, 2.0f}));
    EXPECT_EQ(Row(*fast, 2), (std::vector<float>{0.0f, 0.0f, 1.0f, 3.0f}));
    EXPECT_EQ(Row(*fast, 3), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    // Bones the skeleton lacks (-1, or past its bones) leave their vertices where they are.
    for (int row : {6, 9})
        EXPECT_EQ(Row(*fast, row), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f})) << row;
    EXPECT_EQ(Row(*fast, 11), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));

    // Off by 0.001: scaled before the bone.
    SkinningBlock* const scaled = SkinningBlock::New();
    ASSERT_TRUE(scaled->SetBonePalette(bones, entries, 4, Vector3(1.0f, 1.0f, 1.001f),
                                       Vector3(1.0f, 1.0f, 1.0f), none, false));
    EXPECT_EQ(Row(*scaled, 2), (std::vector<float>{0.0f, 0.0f, 1.001f, 3.0f}));
    // Palette blocks are never shared.
    EXPECT_NE(fast->mKey, scaled->mKey);
    EXPECT_NE(fast->mKey, 0u);

    // A local transform comes before the bone, the object's scale after it.
    SkinningBlock* const local = SkinningBlock::New();
    ASSERT_TRUE(local->SetBonePalette(bones, entries, 1, Vector3(1.0f, 1.0f, 1.0f), Vector3(2.0f, 2.0f, 2.0f),
                                      Translated(0.0f, 0.0f, 5.0f), true));
    EXPECT_EQ(Row(*local, 0), (std::vector<float>{2.0f, 0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(Row(*local, 2), (std::vector<float>{0.0f, 0.0f, 2.0f, 16.0f}));
}

// Long palettes: the bone order is found over all of a palette the shaders take (40 bones, one entry
// off at the end, at the start), and past that size (70) too.
TEST_F(SkinningBlockTest, LongPalettesInTheBoneOrderAreTheSkeletonsRows) {
    DCArray<SkinningMatrix> bones;
    for (int32_t b = 0; b < 70; ++b)
        bones.PushBack(TranslatedBone(float(b), 0.0f, 0.0f));
    const auto* const skeletonRows = reinterpret_cast<const float(*)[4]>(bones.GetData());
    const Vector3 unit(1.0f, 1.0f, 1.0f);
    const Matrix4 none;
    std::vector<int32_t> order(70);
    for (int32_t k = 0; k < 70; ++k)
        order[size_t(k)] = k;
    std::vector<int32_t> lastOff(order.begin(), order.begin() + 40);
    lastOff[39] = 38;
    std::vector<int32_t> firstOff(order.begin(), order.begin() + 40);
    firstOff[0] = 1;
    const struct {
        const int32_t* mpEntries;
        int32_t mCount;
        bool mbOwnRows;
    } cases[] = {{order.data(), 40, true},
                 {lastOff.data(), 40, false},
                 {firstOff.data(), 40, false},
                 {order.data(), 64, true},
                 {order.data(), 70, true}};
    for (const auto& c : cases) {
        SkinningBlock* const block = SkinningBlock::New();
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(block->SetBonePalette(bones, c.mpEntries, c.mCount, unit, unit, none, false));
        EXPECT_EQ(block->mpPalette == skeletonRows, c.mbOwnRows) << c.mCount << " " << c.mpEntries[0];
        // Matrix 39's translation row: bone 39's, or bone 38's where the last entry is off.
        EXPECT_EQ(Row(*block, 3 * 39)[3], c.mpEntries == lastOff.data() ? 38.0f : 39.0f);
    }
}

// Unscaled bones 0 to n - 1 in their own order are the skeleton's rows as they stand: the block reads
// them there and takes nothing of the frame heap. Any other palette is a copy of its own.
TEST_F(SkinningBlockTest, APaletteOfTheBonesInTheirOrderIsTheSkeletonsOwnRows) {
    DCArray<SkinningMatrix> bones;
    bones.PushBack(TranslatedBone(1.0f, 0.0f, 0.0f));
    bones.PushBack(TranslatedBone(0.0f, 2.0f, 0.0f));
    bones.PushBack(TranslatedBone(0.0f, 0.0f, 3.0f));
    const int32_t inOrder[] = {0, 1, 2, 3};
    const int32_t swapped[] = {0, 2, 1};
    const Vector3 unit(1.0f, 1.0f, 1.0f);
    const Matrix4 none;
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    const auto* const skeletonRows = reinterpret_cast<const float(*)[4]>(bones.GetData());

    for (int32_t n : {3, 2}) {
        SkinningBlock* const own = SkinningBlock::New();
        ASSERT_NE(own, nullptr);
        // Two 16-byte probes around the call lie next to each other when it took nothing.
        auto* const probe = static_cast<uint8_t*>(heap.Alloc(16, 16));
        ASSERT_TRUE(own->SetBonePalette(bones, inOrder, n, unit, unit, none, false));
        auto* const next = static_cast<uint8_t*>(heap.Alloc(16, 16));
        EXPECT_EQ(own->mpPalette, skeletonRows) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(own->mpPalette) % 16, 0u) << "rows are 16-byte vectors";
        EXPECT_EQ(own->mPaletteCount, n);
        EXPECT_EQ(next - probe, 16) << "no palette taken";
        EXPECT_NE(own->mKey, 0u);
        EXPECT_EQ(Row(*own, 3 * (n - 1) + 1), (std::vector<float>{0.0f, 1.0f, 0.0f, n == 3 ? 0.0f : 2.0f}));
    }
    // Bound for a pass, the rows go to the shaders as a copied palette's would.
    SkinningBlock* const bound = SkinningBlock::New();
    ASSERT_TRUE(bound->SetBonePalette(bones, inOrder, 3, unit, unit, none, false));
    ParameterSinkRecorder sink(Used({eParam_sSkinningMatrices}));
    ApplySkinningParameters(sink, Used({eParam_sSkinningMatrices}), *bound, nullptr);
    const std::vector<float> rows = sink.Values(eParam_sSkinningMatrices);
    ASSERT_EQ(rows.size(), 36u) << "9 float4 values";
    EXPECT_EQ(rows[3], 1.0f);
    EXPECT_EQ(rows[12 + 7], 2.0f);
    EXPECT_EQ(rows[24 + 11], 3.0f);

    struct Case {
        const char* mWhat;
        const int32_t* mpEntries;
        int32_t mCount;
        Vector3 mV;
        Vector3 mS;
        bool mbLocal;
        std::vector<float> mRow4; // row 4: the second matrix's second row
    };
    const Case cases[] = {
        {"another order", swapped, 3, unit, unit, false, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"more entries than bones", inOrder, 4, unit, unit, false, {0.0f, 1.0f, 0.0f, 2.0f}},
        {"a view scale", inOrder, 3, Vector3(1.0f, 2.0f, 1.0f), unit, false, {0.0f, 2.0f, 0.0f, 2.0f}},
        {"an object scale", inOrder, 3, unit, Vector3(1.0f, 0.5f, 1.0f), false, {0.0f, 0.5f, 0.0f, 1.0f}},
        {"a local transform", inOrder, 3, unit, unit, true, {0.0f, 1.0f, 0.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SkinningBlock* const copied = SkinningBlock::New();
        ASSERT_TRUE(copied->SetBonePalette(bones, c.mpEntries, c.mCount, c.mV, c.mS, none, c.mbLocal))
            << c.mWhat;
        EXPECT_NE(copied->mpPalette, skeletonRows) << c.mWhat;
        EXPECT_EQ(copied->mPaletteCount, c.mCount) << c.mWhat;
        EXPECT_EQ(Row(*copied, 4), c.mRow4) << c.mWhat;
    }
    // The entry past the skeleton's bones leaves its vertices where they are.
    SkinningBlock* const longer = SkinningBlock::New();
    ASSERT_TRUE(longer->SetBonePalette(bones, inOrder, 4, unit, unit, none, false));
    EXPECT_EQ(Row(*longer, 9), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Row(*longer, 11), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
}

// The frame heap hands the same memory out again the next frame: a palette block there must not take the
// key of last frame's block (its address), or the renderer would skip binding the new pose's palette.
TEST_F(SkinningBlockTest, APaletteBlockOfTheNextFrameAtTheSameAddressGetsANewKey) {
    DCArray<SkinningMatrix> bones;
    bones.PushBack(TranslatedBone(0.0f, 1.0f, 0.0f));
    const int32_t entries[] = {0};
    const Matrix4 none;
    const Vector3 unit(1.0f, 1.0f, 1.0f);
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    heap.Reset();
    SkinningBlock* const first = SkinningBlock::New();
    ASSERT_TRUE(first->SetBonePalette(bones, entries, 1, unit, unit, none, false));
    const uint32_t firstKey = first->mKey;
    heap.Reset();
    SkinningBlock* const next = SkinningBlock::New();
    ASSERT_EQ(next, first) << "the heap gave other memory; the case needs the same";
    bones[0] = TranslatedBone(0.0f, 2.0f, 0.0f);
    ASSERT_TRUE(next->SetBonePalette(bones, entries, 1, unit, unit, none, false));
    EXPECT_NE(next->mKey, firstKey);
    EXPECT_NE(next->mKey, 0u);
}

TEST_F(SkinningBlockTest, IdentityAndLocalTransformPalettes) {
    SkinningBlock* const identity = SkinningBlock::New();
    identity->SetScale(Vector3(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(identity->SetIdentityPalette());
    EXPECT_EQ(identity->mPaletteCount, 64);
    EXPECT_EQ(identity->mKey, 0u);
    EXPECT_EQ(Row(*identity, 3 * 63 + 1), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));

    const Matrix4 matrices[] = {Translated(1.0f, 2.0f, 3.0f)};
    SkinningBlock* const same = SkinningBlock::New();
    ASSERT_TRUE(same->SetLocalTransformPalette(matrices, 1, Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(Row(*same, 0), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    SkinningBlock* const doubled = SkinningBlock::New();
    ASSERT_TRUE(doubled->SetLocalTransformPalette(matrices, 1, Vector3(2.0f, 2.0f, 2.0f)));
    EXPECT_EQ(Row(*doubled, 0), (std::vector<float>{2.0f, 0.0f, 0.0f, 1.0f})) << "scaled, then moved";
    EXPECT_EQ(doubled->mPaletteCount, 1);
}

TEST_F(SkinningBlockTest, BindingSetsWhatThePassReads) {
    DCArray<SkinningMatrix> bones;
    bones.PushBack(TranslatedBone(1.0f, 2.0f, 3.0f));
    const int32_t entries[10] = {};
    SkinningBlock* const block = SkinningBlock::New();
    ASSERT_TRUE(block->SetBonePalette(bones, entries, 10, Vector3(1.0f, 1.0f, 1.0f),
                                      Vector3(1.0f, 1.0f, 1.0f), Matrix4(), false));
    block->mScale = Vector3(2.0f, 3.0f, 4.0f);

    ParameterSinkRecorder both(Used({eParam_sSkinningMatrices, eParam_sObjectScale}));
    ApplySkinningParameters(both, Used({eParam_sSkinningMatrices, eParam_sObjectScale}), *block, nullptr);
    const std::vector<float> rows = both.Values(eParam_sSkinningMatrices);
    ASSERT_EQ(rows.size(), 120u) << "30 float4 values";
    EXPECT_EQ(rows[3], 1.0f);
    EXPECT_EQ(rows[7], 2.0f);
    EXPECT_EQ(both.Values(eParam_sObjectScale), (std::vector<float>{2.0f, 3.0f, 4.0f, 1.0f}));

    // The block before had the same scale: the scale stays as it is.
    SkinningBlock previous;
    previous.SetScale(Vector3(2.0f, 3.0f, 4.0f));
    ParameterSinkRecorder again(Used({eParam_sSkinningMatrices, eParam_sObjectScale}));
    ApplySkinningParameters(again, Used({eParam_sSkinningMatrices, eParam_sObjectScale}), *block, &previous);
    EXPECT_TRUE(again.WasSet(eParam_sSkinningMatrices));
    EXPECT_FALSE(again.WasSet(eParam_sObjectScale));

    ParameterSinkRecorder neither(Used({eParam_sViewMatrix}));
    ApplySkinningParameters(neither, Used({eParam_sViewMatrix}), *block, nullptr);
    EXPECT_TRUE(neither.Order().empty());
}

// ---- spherical harmonics ----

TEST(SphericalHarmonics, FullWrapAddsNoBandTwoAndHalfAgainToBandZero) {
    SHCoefficients sh;
    sh.AddDirectionalLight(Vector3(0.0f, 0.0f, 1.0f), Color(1.0f, 0.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(sh.mTerms[0].x, 1.5f * 0.235294089f);
    EXPECT_FLOAT_EQ(sh.mTerms[0].y, 0.75f * 0.235294089f);
    // Band 1: K1 x (2/3 - 1/6) along z.
    EXPECT_FLOAT_EQ(sh.mTerms[2].x, 0.5f * 0.705882311f);
    EXPECT_EQ(sh.mTerms[1].x, 0.0f);
    for (int i = 4; i < 9; ++i)
        EXPECT_EQ(sh.mTerms[i], Vector4()) << i;

    SHScalarCoefficients scalar;
    scalar.AddDirectionalLight(Vector3(0.0f, 0.0f, 1.0f), 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(scalar.mTerms[0], 2.0f * 0.235294089f);
    // No wrap: 3z^2 - 1 = 2, times K3 / 4.
    EXPECT_FLOAT_EQ(scalar.mTerms[6], 2.0f * 0.25f * 0.294117659f * 2.0f);
}

TEST(SphericalHarmonics, DominantLightComesBackOut) {
    SHCoefficients zero;
    Vector3 d(5.0f, 5.0f, 5.0f);
    Color c(1.0f, 1.0f, 1.0f, 1.0f);
    zero.ExtractDominantLight(d, c);
    EXPECT_EQ(d, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(c, Color(0.0f, 0.0f, 0.0f, 0.0f));
    for (const Vector4& term : zero.mTerms)
        EXPECT_EQ(term, Vector4());

    SHCoefficients sh;
    sh.AddDirectionalLight(Vector3(0.0f, 1.0f, 0.0f), Color(0.5f, 0.5f, 0.5f, 1.0f), 0.0f);
    sh.ExtractDominantLight(d, c);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    EXPECT_NEAR(c.r, 0.5f, 1e-5f);
    EXPECT_NEAR(c.a, 1.0f, 1e-5f);
    for (const Vector4& term : sh.mTerms)
        EXPECT_NEAR(term.x, 0.0f, 1e-6f) << "the light is gone";
}

TEST(SphericalHarmonics, TheLightBlocksAccumulatorIsInstalled) {
    InstallSphericalHarmonicsAccumulator();
    SphericalHarmonicsAccumulator const accumulate = GetSphericalHarmonicsAccumulator();
    ASSERT_NE(accumulate, nullptr);
    Vector4 terms[9];
    accumulate(terms, Vector3(1.0f, 0.0f, 0.0f), Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(terms[3].x, 0.6666667f * 0.705882311f) << "the x term";
    EXPECT_FLOAT_EQ(terms[8].y, 0.25f * 0.882352829f) << "x^2 - y^2";
}

} // namespace
} // namespace cvtest
