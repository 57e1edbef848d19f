// The device's render-state cache: which render states a block sets, in which order and with which
// values, after a reset, for an equal block and for changed fields (culling with flip, fill modes, the
// depth-bounds test with and without the capability).
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3RenderStateBlock.h"
#include "render/RenderDevice.h"

#include <bit>
#include <gtest/gtest.h>
#include <utility>

using namespace platform;

namespace cvtest {
namespace {

using StateCalls = std::vector<std::pair<uint32_t, uint32_t>>;

const uint32_t kBias = std::bit_cast<uint32_t>(-0.001f);
const uint32_t kOne = std::bit_cast<uint32_t>(1.0f);
const uint32_t kNvdb = 0x4244564Eu; // 'N', 'V', 'D', 'B' as a four-character code

class RenderStateCache : public RenderDeviceTest {
protected:
    void Create(CapsProfileKind kind = CapsProfileKind::eShaderModel3) { CreateWindowedDevice(kind); }
    // (state, value) of each SetRenderState since the last call.
    StateCalls Applied(const C3RenderStateBlock& block) {
        Backend().GetLog().Clear();
        RenderDevice::ApplyRenderStates(block);
        StateCalls calls;
        for (const CallRecord& r : Backend().GetLog().Filter(GraphicsCall::SetRenderState))
            calls.emplace_back(r.mArgs[0].mValue, r.mArgs[1].mValue);
        EXPECT_EQ(calls.size(), Backend().GetLog().GetSize()) << "only render states are set";
        return calls;
    }
};

// The default block after a creation: every state, in the cache's order, with the engine values turned
// into the graphics layer's (compare, cull, blend and stencil values + 1, fill SOLID 3).
const StateCalls kDefaultCalls = {
    {27, 0}, {171, 1},  {19, 2}, {20, 1}, {206, 0}, {209, 1}, {207, 1}, {208, 1}, {7, 0},  {23, 4},
    {14, 0}, {168, 15}, {22, 2}, {15, 0}, {25, 1},  {24, 0},  {52, 0},  {53, 1},  {54, 1}, {55, 1},
    {56, 1}, {57, 0},   {58, 0}, {59, 0}, {175, 0}, {8, 3},   {195, 0}, {180, 0},
};

// The first block after a creation or a reset sets every state; the same block again sets none.
TEST_F(RenderStateCache, FirstApplicationAndEqualBlock) {
    Create();
    const C3RenderStateBlock& d = C3RenderStateBlock::GetDefault();
    EXPECT_EQ(Applied(d), kDefaultCalls);
    EXPECT_EQ(Applied(d), StateCalls{});

    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    EXPECT_EQ(Applied(d), kDefaultCalls) << "a reset forgets what the device holds";
    RenderDevice::ResetRenderStateCache();
    EXPECT_EQ(Applied(d), kDefaultCalls);
}

// From the default block, each change sets only the states of the fields that changed.
TEST_F(RenderStateCache, ChangedFields) {
    Create();
    struct Case {
        const char* what;
        void (*change)(C3RenderStateBlock& b);
        StateCalls calls;
    };
    const Case cases[] = {
        {"alpha blending preset",
         [](C3RenderStateBlock& b) { C3RenderStateBlock::SetPreset(b, eRSPreset_AlphaBlend); },
         {{27, 1}, {19, 5}, {20, 6}}},
        {"blend factor constant",
         [](C3RenderStateBlock& b) { C3RenderStateBlock::SetField(b, eRS_DestFactor, eBlend_BlendFactor); },
         {{20, 14}}},
        {"alpha test preset",
         [](C3RenderStateBlock& b) { C3RenderStateBlock::SetPreset(b, eRSPreset_AlphaTest); },
         {{15, 1}, {25, 5}, {24, 127}}},
        {"stencil",
         [](C3RenderStateBlock& b) {
             C3RenderStateBlock::SetField(b, eRS_StencilTest, 1);
             C3RenderStateBlock::SetField(b, eRS_StencilPass, eStencilOp_Replace);
             C3RenderStateBlock::SetField(b, eRS_StencilCompare, eCompare_Always);
             C3RenderStateBlock::SetField(b, eRS_StencilWriteMask, 0xFF);
         },
         {{52, 1}, {55, 3}, {56, 8}, {59, 255}}},
        {"depth",
         [](C3RenderStateBlock& b) {
             C3RenderStateBlock::SetField(b, eRS_DepthTest, 1);
             C3RenderStateBlock::SetField(b, eRS_DepthWrite, 1);
             C3RenderStateBlock::SetField(b, eRS_SlopeScaledDepthBias, 1);
         },
         {{7, 1}, {14, 1}, {175, kOne}}},
        {"separate alpha blending",
         [](C3RenderStateBlock& b) {
             C3RenderStateBlock::SetField(b, eRS_SeparateAlphaBlend, 1);
             C3RenderStateBlock::SetField(b, eRS_AlphaBlendOp, eBlendOp_Max);
             C3RenderStateBlock::SetField(b, eRS_ColorWriteMask, 0x7);
         },
         {{206, 1}, {209, 5}, {168, 7}}},
    };
    for (const Case& c : cases) {
        RenderDevice::ApplyRenderStates(C3RenderStateBlock::GetDefault());
        C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
        c.change(b);
        EXPECT_EQ(Applied(b), c.calls) << c.what;
    }
}

// Flip culling swaps CW and CCW and leaves NONE alone; a change of either field sets the cull state.
TEST_F(RenderStateCache, CullingWithFlip) {
    Create();
    RenderDevice::ApplyRenderStates(C3RenderStateBlock::GetDefault());
    struct Case {
        uint32_t cull, flip, d3dCull;
    };
    const Case cases[] = {
        {eCull_CW, 1, 3}, {eCull_CCW, 1, 2}, {eCull_CCW, 0, 3}, {eCull_None, 0, 1}, {eCull_None, 1, 1},
    };
    for (const Case& c : cases) {
        C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock::SetField(b, eRS_CullMode, c.cull);
        C3RenderStateBlock::SetField(b, eRS_FlipCulling, c.flip);
        EXPECT_EQ(Applied(b), (StateCalls{{22, c.d3dCull}})) << c.cull << " flip " << c.flip;
    }
}

// Wireframe and point fills push the polygons towards the viewer; solid takes the bias back.
TEST_F(RenderStateCache, FillModes) {
    Create();
    RenderDevice::ApplyRenderStates(C3RenderStateBlock::GetDefault());
    struct Case {
        uint32_t fill;
        StateCalls calls;
    };
    const Case cases[] = {
        {eFill_Wireframe, {{8, 2}, {195, kBias}}},
        {eFill_Point, {{8, 1}, {195, kBias}}},
        {eFill_Solid, {{8, 3}, {195, 0}}},
    };
    for (const Case& c : cases) {
        C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock::SetField(b, eRS_FillMode, c.fill);
        EXPECT_EQ(Applied(b), c.calls) << c.fill;
    }
}

// The depth-bounds test reaches only a device that has it; elsewhere the field changes nothing.
TEST_F(RenderStateCache, DepthBoundsOnlyWithTheCapability) {
    struct Case {
        CapsProfileKind profile;
        StateCalls on, off;
    };
    const Case cases[] = {
        {CapsProfileKind::eShaderModel3, {{180, kNvdb}}, {{180, 0}}},
        {CapsProfileKind::eShaderModel3DepthFetch, {}, {}},
    };
    for (const Case& c : cases) {
        Create(c.profile);
        RenderDevice::ApplyRenderStates(C3RenderStateBlock::GetDefault());
        C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock::SetField(b, eRS_DepthBounds, 1);
        EXPECT_EQ(Applied(b), c.on);
        EXPECT_EQ(Applied(C3RenderStateBlock::GetDefault()), c.off);
        RenderDevice::Shutdown();
    }
    // Without the capability the first application has no depth-bounds state either.
    Create(CapsProfileKind::eShaderModel3DepthFetch);
    const StateCalls all = Applied(C3RenderStateBlock::GetDefault());
    EXPECT_EQ(StateCalls(all.begin(), all.end()), StateCalls(kDefaultCalls.begin(), kDefaultCalls.end() - 1));
}

} // namespace
} // namespace cvtest
