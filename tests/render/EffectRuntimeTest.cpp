// The effect runtime on the recording device: passes set and clear shaders, a shader model above the
// device's leaves an effect that draws nothing, samplers are bound once per texture with the effect's
// overrides and filtering by parameter, draws are indexed or not by the vertex array, and the manager
// finds binaries by name.
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/MetaClassDescription.h"
#include "foundation/Console.h"
#include "platform/graphics/GraphicsStates.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/DrawItem.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/C3EffectManager.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "object/Handle.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

using namespace platform;

namespace cvtest {
namespace {

// A 4 x 4 ARGB8 texture of one level: the samplers' tests need only some texture.
TextureCreateParams SmallTextureParams() {
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = params.mHeight = 4;
    params.mNumMips = 1;
    return params;
}

class EffectRuntime : public RenderDeviceTest {
protected:
    void Create(CapsProfileKind kind) {
        UseProfile(kind);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        RegisterEffectBinaryTypes();
        C3HlslEffect_D3D::ResetDeviceCaches();
    }
    // A binary read on the device; its effect for variant 0.
    C3HlslEffect_D3D* Load(C3EffectBinary& stored) {
        ReadEffectBinary(WriteEffectBinary(stored), *mBinary);
        return static_cast<C3HlslEffect_D3D*>(mBinary->GetEffect(0));
    }
    std::vector<CallRecord> Calls(GraphicsCall call) { return Backend().GetLog().Filter(call); }
    // The last value each sampler state of one sampler was set to since the log was cleared.
    std::map<uint32_t, uint32_t> SamplerStates(uint32_t sampler) {
        std::map<uint32_t, uint32_t> states;
        for (const CallRecord& r : Calls(GraphicsCall::SetSamplerState))
            if (r.mArgs[0].mValue == sampler)
                states[r.mArgs[1].mValue] = r.mArgs[2].mValue;
        return states;
    }
    // The effects' shaders go before the device does.
    void TearDown() override {
        mBinary.reset();
        RenderDeviceTest::TearDown();
    }

    std::unique_ptr<C3EffectBinary> mBinary = std::make_unique<C3EffectBinary>();
};

// Begin sets the pass's shaders; end clears shaders, the bound sampler, indices, declaration and streams.
TEST_F(EffectRuntime, PassBeginAndEnd) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetPassCount(), 2);
    Backend().GetLog().Clear();
    effect->BeginPass(5);
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "an index past the passes is ignored";
    effect->BeginPass(1);
    EXPECT_EQ(CallNames(Backend().GetLog()), (std::vector<std::string>{"SetVertexShader", "SetPixelShader"}));
    // Registers: the matrix in vertex registers 0..3, the colour in pixel register 2.
    const float colour[4] = {1, 2, 3, 4};
    EXPECT_TRUE(effect->SetVector(eParam_sLight0Color, colour));
    EXPECT_EQ(GetShadowRegister(eEffectStage_Pixel, 2)[2], 3.0f);
    EXPECT_FALSE(effect->SetFloat(eParam_sFogParams, 1.0f)) << "a parameter the pass does not read";
    EXPECT_EQ(effect->GetPass(1)->mGroupRanges.mRanges[eEffectStage_Vertex][eParamGroup_View],
              (EffectRegisterRange{0, 4}));

    C3Texture texture;
    const TextureCreateParams params = SmallTextureParams();
    ASSERT_TRUE(texture.CreateTexture(params));
    EXPECT_TRUE(effect->SetTexture(eParam_sDiffuseMap, &texture));
    Backend().GetLog().Clear();
    effect->EndPass();
    EXPECT_EQ(CallNames(Backend().GetLog()),
              (std::vector<std::string>{"SetVertexShader", "SetPixelShader", "SetTexture", "SetIndices",
                                        "SetVertexDeclaration"}));
    Backend().GetLog().Clear();
    effect->Draw(DrawItem{});
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "no pass, no draw";
}

// One texture bound twice sets it once; the effect's override replaces the texture's U addressing, and
// only the anisotropic parameters filter anisotropically.
TEST_F(EffectRuntime, SamplerBinding) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    auto& pass = dynamic_cast<C3EffectBinaryDataCg*>(stored.GetPayloads().GetHead())->mPasses[0];
    pass.mFragmentParameters.PushBack({eParam_sLightMap, 1});
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    C3Texture texture;
    const TextureCreateParams params = SmallTextureParams();
    ASSERT_TRUE(texture.CreateTexture(params));
    effect->BeginPass(0);
    Backend().GetLog().Clear();
    ASSERT_TRUE(effect->SetTexture(eParam_sDiffuseMap, &texture));
    ASSERT_TRUE(effect->SetTexture(eParam_sDiffuseMap, &texture));
    EXPECT_EQ(Calls(GraphicsCall::SetTexture).size(), 1u);
    std::map<uint32_t, uint32_t> states = SamplerStates(0);
    EXPECT_EQ(states[D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP) << "the effect's override";
    EXPECT_EQ(states[D3DSAMP_ADDRESSV], D3DTADDRESS_WRAP) << "the texture's own";
    EXPECT_EQ(states[D3DSAMP_MINFILTER], D3DTEXF_ANISOTROPIC);

    Backend().GetLog().Clear();
    ASSERT_TRUE(effect->SetTexture(eParam_sLightMap, &texture));
    for (const CallRecord& r : Calls(GraphicsCall::SetSamplerState))
        if (r.mArgs[0].mValue == 1 && r.mArgs[1].mValue == D3DSAMP_MINFILTER) {
            EXPECT_EQ(r.mArgs[2].mValue, D3DTEXF_LINEAR);
        }
    effect->EndPass();
}

// A texture with the default sampler word (wrap, filtered) sets its states on its first binding after a
// pass end, though the cache had forgotten the sampler: the device still held the last pass's clamping
// and point filtering, which a cache holding the default word would have taken for the texture's own.
TEST_F(EffectRuntime, DefaultWordIsSetAfterAPassEnd) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    const TextureCreateParams params = SmallTextureParams();
    C3Texture clamped;
    ASSERT_TRUE(clamped.CreateTexture(params));
    C3SamplerStateBlock::SetField(clamped.mSamplerState, eSS_AddressV, eAddress_Clamp);
    C3SamplerStateBlock::SetField(clamped.mSamplerState, eSS_Filtered, 0);
    C3Texture plain;
    ASSERT_TRUE(plain.CreateTexture(params));
    ASSERT_EQ(plain.mSamplerState.mData, C3SamplerStateBlock::GetDefault().mData);

    effect->BeginPass(0);
    ASSERT_TRUE(effect->SetTexture(eParam_sDiffuseMap, &clamped));
    effect->EndPass();
    effect->BeginPass(0);
    Backend().GetLog().Clear();
    ASSERT_TRUE(effect->SetTexture(eParam_sDiffuseMap, &plain));
    std::map<uint32_t, uint32_t> states = SamplerStates(0);
    EXPECT_EQ(states[D3DSAMP_ADDRESSV], D3DTADDRESS_WRAP);
    EXPECT_EQ(states[D3DSAMP_MAGFILTER], D3DTEXF_LINEAR);
    EXPECT_EQ(states[D3DSAMP_MINFILTER], D3DTEXF_ANISOTROPIC);
    effect->EndPass();
}

// A sampler word read from a file may have every bit set, which is also what the cache holds for a
// sampler it has forgotten: the first binding still sets every state (unknown fields clamp, the border
// is transparent black) instead of taking the word for the one already set.
TEST_F(EffectRuntime, WordWithEveryBitSetIsSetOnItsFirstBinding) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    auto& pass = dynamic_cast<C3EffectBinaryDataCg*>(stored.GetPayloads().GetHead())->mPasses[0];
    pass.mFragmentParameters.PushBack({eParam_sLightMap, 1});
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    C3Texture texture;
    ASSERT_TRUE(texture.CreateTexture(SmallTextureParams()));
    texture.mSamplerState.mData = 0xFFFFFFFFu;

    effect->BeginPass(0);
    Backend().GetLog().Clear();
    ASSERT_TRUE(effect->SetTexture(eParam_sLightMap, &texture));
    std::map<uint32_t, uint32_t> states = SamplerStates(1);
    ASSERT_EQ(states.count(D3DSAMP_ADDRESSU), 1u) << "the word was taken for the one already set";
    EXPECT_EQ(states[D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
    EXPECT_EQ(states[D3DSAMP_ADDRESSV], D3DTADDRESS_CLAMP);
    EXPECT_EQ(states[D3DSAMP_BORDERCOLOR], 0u);
    EXPECT_EQ(states[D3DSAMP_MINFILTER], D3DTEXF_LINEAR);
    EXPECT_EQ(states[D3DSAMP_MAGFILTER], D3DTEXF_LINEAR);
    effect->EndPass();
}

// A texture whose device texture is not there yet binds nothing; once it has one, the next pass binds it,
// however many passes used it before.
TEST_F(EffectRuntime, TextureWithoutDeviceTextureIsBoundOnceItHasOne) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    C3Texture texture;
    // Both passes, as a draw list runs them: one pass end after the last.
    for (int32_t p = 0; p < effect->GetPassCount(); ++p) {
        effect->BeginPass(p);
        effect->SetTexture(eParam_sDiffuseMap, &texture);
    }
    effect->EndPass();

    const TextureCreateParams params = SmallTextureParams();
    ASSERT_TRUE(texture.CreateTexture(params));
    effect->BeginPass(0);
    Backend().GetLog().Clear();
    ASSERT_TRUE(effect->SetTexture(eParam_sDiffuseMap, &texture));
    const std::vector<CallRecord> binds = Calls(GraphicsCall::SetTexture);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_NE(binds[0].mArgs[1].mValue, 0u) << "the device texture reaches sampler 0";
    effect->EndPass();
}

// A program above the device's shader model: the effect has no passes and its draws reach nothing.
TEST_F(EffectRuntime, ShaderModelAboveTheDevice) {
    Create(CapsProfileKind::eShaderModel2Minimum);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    auto& pass = dynamic_cast<C3EffectBinaryDataCg*>(stored.GetPayloads().GetHead())->mPasses[0];
    const std::vector<uint32_t> ps3 = EmptyProgram(0xFFFF0300u);
    pass.mFragmentProgram.SetData(ps3.data(), int32_t(ps3.size() * 4));
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetPassCount(), 0);
    Backend().GetLog().Clear();
    effect->BeginPass(0);
    DrawItem item;
    item.mPrimitives.PushBack({4, 0, 2});
    effect->Draw(item);
    EXPECT_EQ(Calls(GraphicsCall::DrawPrimitive).size() + Calls(GraphicsCall::DrawIndexedPrimitive).size(),
              0u);
}

// Draws: the declaration and streams bound once per array, then one call per range; indexed with an
// index buffer, plain without.
TEST_F(EffectRuntime, Draws) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    C3HlslEffect_D3D* const effect = Load(stored);
    ASSERT_NE(effect, nullptr);
    C3VertexBuffer positions;
    positions.Create(4, 12, eVertexStream_Position, eVertexUsage_Static);
    positions.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
    C3IndexBuffer indices;
    indices.Create(6, C3IndexBuffer::kFormatIndex16, 0);
    C3VertexArray plain;
    plain.SetVertexBuffer(&positions);
    C3VertexArray indexed;
    indexed.SetVertexBuffer(&positions);
    indexed.SetIndexBuffer(&indices);

    DrawItem item;
    item.mPrimitives.PushBack({4, 0, 2});
    item.mPrimitives.PushBack({4, 3, 1});
    item.mMinIndex = 1;
    item.mMaxIndex = 3;
    effect->BeginPass(0);
    Backend().GetLog().Clear();
    item.mpVertexArray = &plain;
    effect->Draw(item);
    effect->Draw(item);
    EXPECT_EQ(Calls(GraphicsCall::SetVertexDeclaration).size(), 1u);
    const std::vector<CallRecord> plainDraws = Calls(GraphicsCall::DrawPrimitive);
    ASSERT_EQ(plainDraws.size(), 4u);
    EXPECT_EQ(plainDraws[1].mArgs[1].mValue, 3u);
    EXPECT_EQ(Calls(GraphicsCall::DrawIndexedPrimitive).size(), 0u);

    Backend().GetLog().Clear();
    item.mpVertexArray = &indexed;
    effect->Draw(item);
    const std::vector<CallRecord> indexedDraws = Calls(GraphicsCall::DrawIndexedPrimitive);
    ASSERT_EQ(indexedDraws.size(), 2u);
    // (type, base vertex, minimum index, vertex count, start index, primitives)
    EXPECT_EQ(indexedDraws[0].mArgs[2].mValue, 1u);
    EXPECT_EQ(indexedDraws[0].mArgs[3].mValue, 3u);
    EXPECT_EQ(indexedDraws[1].mArgs[4].mValue, 3u);
    EXPECT_EQ(Calls(GraphicsCall::SetIndices).size(), 1u);
    // The pass's end unbinds every stream the draws bound.
    Backend().GetLog().Clear();
    effect->EndPass();
    const std::vector<CallRecord> streams = Calls(GraphicsCall::SetStreamSource);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].mArgs[1].mValue, 0u);

    // Vertex ranges pass 65535: meshes with 32-bit indices draw vertices past it.
    const uint32_t first = 70000;
    item.mMinIndex = first;
    item.mMaxIndex = first + 9;
    effect->BeginPass(0);
    Backend().GetLog().Clear();
    effect->Draw(item);
    const std::vector<CallRecord> wide = Calls(GraphicsCall::DrawIndexedPrimitive);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].mArgs[2].mValue, first);
    EXPECT_EQ(wide[0].mArgs[3].mValue, 10u);
    effect->EndPass();
}

// Profiler markers: the colour of the kind, and a name from data taken as it is.
TEST_F(EffectRuntime, RenderEvents) {
    Create(CapsProfileKind::eShaderModel3);
    Backend().GetLog().Clear();
    BeginRenderEvent(5, "%s", "100%s of %d");
    EndRenderEvent();
    const std::vector<CallRecord> begins = Calls(GraphicsCall::BeginPerfEvent);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].mArgs[0].mValue, 0xFF0000FFu);
    const std::u16string name = u"100%s of %d";
    EXPECT_EQ(begins[0].mArgs[1].mBytes,
              std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2));
}

// The manager names the file of (type, features, quality); a name no folder holds loads nothing.
TEST_F(EffectRuntime, ManagerNamesTheFile) {
    Create(CapsProfileKind::eShaderModel3);
    InstallEffectManagerHooks();
    ASSERT_TRUE(gRenderDeviceHooks.CreateEffectManager());
    EXPECT_TRUE(gRenderDeviceHooks.EffectManagerExists());
    const Handle<C3EffectBinary> h = GetEffectForType(eEffect_Mesh, 0x5, 0);
    EXPECT_EQ(std::string(h.GetObjectName().c_str()), "mesh_skn_bmp_qhi.c3fxb");
    EXPECT_EQ(h.GetObject(), nullptr);
    EXPECT_TRUE(GetEffectForType(eEffect_SceneGlow, 0, 1).IsEmpty()) << "no low-quality compilation";
    gRenderDeviceHooks.ShutdownEffectManager();
    EXPECT_FALSE(gRenderDeviceHooks.EffectManagerExists());
}

} // namespace
} // namespace cvtest
