// The built-in render resources on the recording device: the one-texel textures, toon ramps by shade
// count, the shared quad indices and default streams, the debug shapes and the text box with their
// vertex arrays, and a second creation that keeps what exists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ByteOrder.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/BuiltInTextures.h"
#include "render/C3IndexBuffer.h"
#include "render/C3SamplerStateBlock.h"
#include "render/C3Texture.h"
#include "render/C3VertexArray.h"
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

// The positions of an array's vertex buffer, x, y, z each.
std::vector<float> Positions(C3VertexArray* array) {
    C3VertexBuffer* const buffer = array ? array->GetVertexBuffer(eVertexSlot_Position) : nullptr;
    if (!buffer)
        return {};
    std::vector<float> out(size_t(buffer->mNumVerts) * 3);
    if (!buffer->ReadComponentFloats(out.data(), 12, buffer->mNumVerts, eVertexSlot_Position))
        return {};
    return out;
}

std::vector<uint16_t> Indices(C3IndexBuffer* buffer) {
    if (!buffer || !buffer->Lock() || !buffer->GetLockedData())
        return {};
    const uint16_t* const data = static_cast<const uint16_t*>(buffer->GetLockedData());
    std::vector<uint16_t> out(data, data + buffer->mNumIndicies);
    buffer->Unlock();
    return out;
}

std::vector<float> Point(const std::vector<float>& positions, size_t index) {
    std::vector<float> point(positions.begin() + std::ptrdiff_t(index * 3),
                             positions.begin() + std::ptrdiff_t(index * 3 + 3));
    for (float& v : point)
        v = std::round(v * 1e5f) / 1e5f; // the sphere's cosines are not exactly 0
    return point;
}

// The debug shapes: cube corners with the wire and solid indices, the sphere's rings and lines, the
// arrow, the coloured axis cross, the text box's triangles, and which arrays have index buffers.
TEST_F(BuiltIns, ShapesAndTheirArrays) {
    using V = std::vector<float>;
    const std::vector<float> cube = Positions(BuiltInDrawResources::GetVertexArray(2));
    ASSERT_EQ(cube.size(), 24u);
    EXPECT_EQ(Point(cube, 0), (V{-1, -1, -1}));
    EXPECT_EQ(Point(cube, 5), (V{1, -1, 1}));
    EXPECT_EQ(Point(cube, 2), (V{-1, 1, -1}));
    EXPECT_EQ(Indices(BuiltInDrawResources::GetVertexArray(2)->GetIndexBuffer()),
              (std::vector<uint16_t>{7, 6, 2, 3, 6, 4, 0, 2, 4, 5, 1, 0, 5, 7, 3, 1}));
    const std::vector<uint16_t> solid = Indices(BuiltInDrawResources::GetVertexArray(3)->GetIndexBuffer());
    ASSERT_EQ(solid.size(), 36u);
    EXPECT_EQ(std::vector<uint16_t>(solid.begin(), solid.begin() + 6),
              (std::vector<uint16_t>{6, 2, 0, 0, 4, 6}));
    EXPECT_EQ(std::vector<uint16_t>(solid.end() - 3, solid.end()), (std::vector<uint16_t>{7, 6, 4}));
    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(3)->GetVertexBuffer(eVertexSlot_Position),
              BuiltInDrawResources::GetVertexArray(2)->GetVertexBuffer(eVertexSlot_Position));

    const std::vector<float> sphere = Positions(BuiltInDrawResources::GetVertexArray(4));
    ASSERT_EQ(sphere.size(), 231u * 3);
    EXPECT_EQ(Point(sphere, 7), (V{0, 1, 0})) << "the first ring is the top";
    EXPECT_EQ(Point(sphere, 5 * 21), (V{1, 0, 0})) << "ring 5 lies on the equator";
    EXPECT_EQ(Point(sphere, 5 * 21 + 5), (V{0, 0, 1})) << "a quarter turn on";
    EXPECT_EQ(Point(sphere, 230), (V{0, -1, 0}));
    const std::vector<uint16_t> lines = Indices(BuiltInDrawResources::GetVertexArray(4)->GetIndexBuffer());
    ASSERT_EQ(lines.size(), 800u);
    EXPECT_EQ(std::vector<uint16_t>(lines.begin(), lines.begin() + 4), (std::vector<uint16_t>{0, 1, 1, 22}));
    EXPECT_EQ(std::vector<uint16_t>(lines.end() - 4, lines.end()),
              (std::vector<uint16_t>{208, 209, 209, 230}));

    const std::vector<float> arrow = Positions(BuiltInDrawResources::GetVertexArray(5));
    ASSERT_EQ(arrow.size(), 14u * 3);
    EXPECT_EQ(Point(arrow, 1), (V{0, 0, 0.75f}));
    EXPECT_EQ(Point(arrow, 2), (V{-0.075f, -0.075f, 0.75f}));
    EXPECT_EQ(Point(arrow, 4), (V{0, 0, 1}));
    EXPECT_EQ(Point(arrow, 9), (V{0.075f, 0.075f, 0.75f}));
    EXPECT_EQ(Point(arrow, 12), (V{0.075f, -0.075f, 0.75f}));
    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(5)->GetIndexBuffer(), nullptr);

    C3VertexBuffer* const axis = BuiltInDrawResources::GetVertexArray(6)->GetVertexBuffer(eVertexSlot_Color0);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(Point(Positions(BuiltInDrawResources::GetVertexArray(6)), 2), (V{0, 1, 0}));
    ASSERT_TRUE(axis->Lock(true));
    const uint8_t* const bytes = static_cast<const uint8_t*>(axis->GetLockedData());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(LoadLE32(bytes + 12), 0xFF0000FFu) << "red x";
    EXPECT_EQ(LoadLE32(bytes + 3 * 16 + 12), 0xFF00FF00u) << "green y";
    EXPECT_EQ(LoadLE32(bytes + 5 * 16 + 12), 0xFFFF0000u) << "blue z";
    axis->Unlock();

    const std::vector<uint16_t> box = Indices(BuiltInDrawResources::GetTextBoxIndexBuffer());
    ASSERT_EQ(box.size(), 42u);
    EXPECT_EQ(std::vector<uint16_t>(box.begin(), box.begin() + 6), (std::vector<uint16_t>{0, 1, 3, 3, 1, 4}));
    EXPECT_EQ(std::vector<uint16_t>(box.end() - 3, box.end()), (std::vector<uint16_t>{11, 8, 9}));

    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(0)->GetVertexBuffer(eVertexSlot_TexCoord0),
              BuiltInDrawResources::GetUnitQuad());
    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(1)->GetVertexBuffer(eVertexSlot_Position),
              BuiltInDrawResources::GetFullScreenQuad());
    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(7), nullptr);
    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(-1), nullptr);
}

// A second creation keeps every texture and buffer; the default streams hold their fixed values.
TEST_F(BuiltIns, SecondCreationKeepsWhatExists) {
    C3Texture* const white = BuiltInDrawResources::GetTexture(eBuiltInTexture_White);
    C3VertexBuffer* const colours = BuiltInDrawResources::GetDefaultStream(0);
    C3IndexBuffer* const quads = BuiltInDrawResources::GetQuadIndexBuffer();
    C3VertexArray* const sphere = BuiltInDrawResources::GetVertexArray(4);
    BuiltInDrawResources::Create();
    EXPECT_EQ(BuiltInDrawResources::GetTexture(eBuiltInTexture_White), white);
    EXPECT_EQ(BuiltInDrawResources::GetDefaultStream(0), colours);
    EXPECT_EQ(BuiltInDrawResources::GetQuadIndexBuffer(), quads);
    EXPECT_EQ(BuiltInDrawResources::GetVertexArray(4), sphere);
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
