// The built-in render resources on the recording device: the one-texel textures, toon ramps by shade
// count, the shared quad indices and default streams, and a second creation that keeps what exists.
#include <gtest/gtest.h>

#include <string>

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ByteOrder.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/BuiltInTextures.h"
#include "render/C3IndexBuffer.h"
#include "render/C3SamplerStateBlock.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderDevice.h"
#include "render/objects/BuiltInDrawResources.h"
#include "tests/render/RenderTestSupport.h"

using namespace platform;

namespace cvtest {
namespace {

class BuiltIns : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        UseProfile(CapsProfileKind::eShaderModel3);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        BuiltInDrawResources::Create();
    }
    void TearDown() override {
        BuiltInDrawResources::Release();
        RenderDeviceTest::TearDown();
    }
    static uint32_t Texel(C3Texture& t, int32_t i) {
        const uint8_t* const data = static_cast<const uint8_t*>(t.Lock({eSurface_Unknown, 0, true, false}));
        const uint32_t texel = data ? LoadLE32(data + i * 4) : 0;
        t.Unlock();
        return texel;
    }
    // The grey level (blue byte) of each texel of a ramp.
    static std::vector<int> Greys(C3Texture& t) {
        std::vector<int> greys;
        for (int32_t i = 0; i < 64; ++i)
            greys.push_back(int(Texel(t, i) & 0xFF));
        return greys;
    }
};

// White reads 0xFFFFFFFF, black 0; the white one also stands for the missing dynamic light map; the
// spot-light texture samples with border addressing, a transparent black border and no filtering.
TEST_F(BuiltIns, OneTexelTextures) {
    C3Texture* const white = BuiltInDrawResources::GetTexture(eBuiltInTexture_White);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->mName, String("Static White Texture"));
    EXPECT_EQ(Texel(*white, 0), 0xFFFFFFFFu);
    EXPECT_EQ(BuiltInDrawResources::GetTexture(eBuiltInTexture_DynamicLightDefault), white);
    C3Texture* const spot = BuiltInDrawResources::GetTexture(eBuiltInTexture_SpotLight);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(Texel(*spot, 0), 0xFFFFFFFFu);
    EXPECT_EQ(C3SamplerStateBlock::GetField(spot->mSamplerState, eSS_AddressU), uint32_t(eAddress_Border));
    EXPECT_EQ(C3SamplerStateBlock::GetField(spot->mSamplerState, eSS_AddressV), uint32_t(eAddress_Border));
    EXPECT_EQ(C3SamplerStateBlock::GetField(spot->mSamplerState, eSS_BorderColor), 0u);
    EXPECT_EQ(C3SamplerStateBlock::GetField(spot->mSamplerState, eSS_Filtered), 0u);
    EXPECT_EQ(BuiltInDrawResources::GetTexture(kBuiltInTextureCount), nullptr);
    EXPECT_EQ(BuiltInDrawResources::GetTexture(-1), nullptr);
}

// Ramps from grey 178 to white in n bands of ceil(64 / n) texels; more than 64 shades step at every
// texel and stop short of white; fewer than one shade is one; one texture per count, named by it.
TEST_F(BuiltIns, ToonRamps) {
    struct Case {
        int32_t shades;
        std::vector<std::pair<int32_t, int>> texels; // index, grey
    };
    const Case cases[] = {
        {1, {{0, 178}, {63, 178}}},
        {2, {{31, 178}, {32, 255}, {63, 255}}},
        {3, {{21, 178}, {22, 216}, {43, 216}, {44, 255}, {63, 255}}},
        {4, {{15, 178}, {16, 204}, {32, 229}, {48, 255}}},
        {5, {{12, 178}, {13, 197}, {26, 216}, {39, 235}, {52, 254}, {63, 254}}},
        {100, {{0, 178}, {63, 227}}},
        {-3, {{0, 178}, {63, 178}}},
    };
    for (const Case& c : cases) {
        C3Texture* const ramp = BuiltInDrawResources::GetToonTexture(c.shades);
        ASSERT_NE(ramp, nullptr) << c.shades;
        EXPECT_EQ(ramp->mWidth, 64u);
        const std::vector<int> greys = Greys(*ramp);
        for (const auto& [index, grey] : c.texels)
            EXPECT_EQ(greys[size_t(index)], grey) << c.shades << " shades, texel " << index;
        EXPECT_EQ(Texel(*ramp, 0) >> 24, 0xFFu) << "opaque";
        EXPECT_EQ(C3SamplerStateBlock::GetField(ramp->mSamplerState, eSS_AddressU), uint32_t(eAddress_Clamp));
    }
    EXPECT_EQ(BuiltInDrawResources::GetToonTexture(2), BuiltInDrawResources::GetToonTexture(2));
    EXPECT_NE(BuiltInDrawResources::GetToonTexture(2), BuiltInDrawResources::GetToonTexture(3));
    EXPECT_EQ(BuiltInDrawResources::GetToonTexture(3)->mName, String("ToonTexture_3"));
}

// Quad q of the shared index buffer holds 4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q, up to the last quad.
TEST_F(BuiltIns, QuadIndexPattern) {
    C3IndexBuffer* const indices = BuiltInDrawResources::GetQuadIndexBuffer();
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->mNumIndicies, 98304);
    ASSERT_TRUE(indices->Lock());
    const uint16_t* const data = static_cast<const uint16_t*>(indices->GetLockedData());
    ASSERT_NE(data, nullptr);
    const uint16_t first[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(data[i], first[i]) << i;
    const uint16_t last[] = {65532, 65533, 65534, 65534, 65535, 65532};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(data[98298 + i], last[i]) << i;
    indices->Unlock();
}

// A second creation keeps every texture and buffer; the default streams hold their fixed values.
TEST_F(BuiltIns, SecondCreationKeepsWhatExists) {
    C3Texture* const white = BuiltInDrawResources::GetTexture(eBuiltInTexture_White);
    C3VertexBuffer* const colours = BuiltInDrawResources::GetDefaultStream(0);
    C3IndexBuffer* const quads = BuiltInDrawResources::GetQuadIndexBuffer();
    BuiltInDrawResources::Create();
    EXPECT_EQ(BuiltInDrawResources::GetTexture(eBuiltInTexture_White), white);
    EXPECT_EQ(BuiltInDrawResources::GetDefaultStream(0), colours);
    EXPECT_EQ(BuiltInDrawResources::GetQuadIndexBuffer(), quads);
    ASSERT_NE(colours, nullptr);
    ASSERT_TRUE(colours->Lock(true));
    const uint8_t* const bytes = static_cast<const uint8_t*>(colours->GetLockedData());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(LoadLE32(bytes + 4 * 65534), 0xFF000000u);
    colours->Unlock();
    EXPECT_EQ(BuiltInDrawResources::GetDefaultStream(2), nullptr);
}

} // namespace
} // namespace cvtest
