// The light handler installed on the effect runtime: a draw's light block reaches the device as the
// pass's pixel constants, once per block version.
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "platform/graphics/recording/CallLog.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/D3DMesh.h"
#include "render/DrawItem.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/LightParameterHandler.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/ShaderParams.h"

#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace cvtest {
namespace {

// Runs one light block through the parameter-group path on a recording device. The test reads an
// effect back from its serialized form, installs the group handlers, fills and keys a block, then
// applies it twice inside one pass. The first apply must write the pixel constants and the second
// must write nothing. Handlers and the group cache are set through free functions, so the fixture
// clears them after each test.
class BlockHandlersOnDevice : public RenderDeviceTest {
protected:
    void TearDown() override {
        SetParameterGroupHandler(eParamGroup_Lights, nullptr);
        SetParameterGroupHandler(eParamGroup_Material, nullptr);
        ResetParameterGroupCache();
        // The binary goes before the base teardown, so its effects are destroyed while the
        // fixture's device setup still stands.
        mBinary.reset();
        RenderDeviceTest::TearDown();
    }
    std::unique_ptr<C3EffectBinary> mBinary = std::make_unique<C3EffectBinary>();
};

TEST_F(BlockHandlersOnDevice, LightColourReachesThePixelStage) {
    CreateWindowedDevice(CapsProfileKind::eShaderModel3);
    RegisterEffectBinaryTypes();
    C3HlslEffect_D3D::ResetDeviceCaches();
    C3EffectBinary stored;
    FillSampleBinary(stored);
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *mBinary));
    auto* const effect = static_cast<C3HlslEffect_D3D*>(mBinary->GetEffect(0));
    ASSERT_NE(effect, nullptr);
    InstallLightAndMaterialHandlers();
    // Forgets versions applied earlier, so the first apply below cannot be skipped as already
    // current.
    ResetParameterGroupCache();

    D3DMesh::TriangleSet set;
    const ShaderParams shader{set};
    RenderLight light;
    light.mColor = {1.0f, 0.5f, 0.25f, 1.0f};
    light.mFarDistance = 10.0f;
    MeshLightSet lights;
    lights.mCandidates[0] = {&light, 1.0f, 0};
    LightFillParams params;
    params.mpShaderParams = &shader;
    params.mpLightSet = &lights;
    params.mColor = {2.0f, 2.0f, 2.0f, 1.0f};
    LightParameterBlock block;
    block.Fill(params);
    // The key is taken from the filled block and must exist before the draw item copies it as the
    // block's version.
    block.ComputeKey();

    effect->BeginPass(0);
    const C3HlslEffect_D3D::Pass& pass = *effect->GetPass(0);
    DrawItem item;
    item.mBlocks[eParamGroup_Lights] = {&block, block.mKey};
    // Drops the calls made by setup and BeginPass, so the count covers the apply alone.
    Backend().GetLog().Clear();
    EXPECT_TRUE(ApplyParameterGroups(effect, pass.mGroupRanges, item.mBlocks, pass.mParameters,
                                     1u << eParamGroup_Lights));
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::SetPixelShaderConstantF), 1u);
    // The light's colour times the fill colour: 1 * 2 = 2, 0.5 * 2 = 1, 0.25 * 2 = 0.5.
    const float* const colour = GetShadowRegister(eEffectStage_Pixel, 2);
    EXPECT_EQ(colour[0], 2.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 0.5f);

    Backend().GetLog().Clear();
    EXPECT_FALSE(ApplyParameterGroups(effect, pass.mGroupRanges, item.mBlocks, pass.mParameters,
                                      1u << eParamGroup_Lights));
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "the same version applies nothing";
    effect->EndPass();
}

} // namespace
} // namespace cvtest
