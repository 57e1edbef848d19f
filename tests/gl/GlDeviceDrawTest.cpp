// Draws through the OpenGL device on Mesa's software rasteriser, checked pixel by pixel: texels sample
// with their channels in place (A8R8G8B8 and DXT1), texels map to pixels one to one under Direct3D's
// pixel centres, a target's top row stays on top through a render target and the back buffer, winding
// survives the flip, and the alpha test and the blend colour behave as Direct3D's.
#include <cstdlib>
#include <cstring>

#include "platform/graphics/GraphicsDevice.h"
#include "tests/gl/GlTestDevice.h"
#include "tools/ShaderAssembler.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Position (clip space) and one texture coordinate.
struct QuadVertex {
    float x, y, z, w, u, v;
};

const char kPassVertex[] = "vs_3_0\ndcl_position v0\ndcl_texcoord v1\ndcl_position o0\ndcl_texcoord o1\n"
                           "mov o0, v0\nmov o1, v1\n";
const char kTexturePixel[] = "ps_3_0\ndcl_texcoord v0\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0\n";
// The colour of pixel constant c0.
const char kConstantPixel[] = "ps_3_0\nmov oC0, c0\n";

// Shaders, a declaration and a vertex buffer for drawing quads and triangles.
class Drawer {
public:
    explicit Drawer(GraphicsDevice* device) : mpDevice(device) {
        // The probes draw flat: no depth test against a depth surface nobody cleared.
        EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
        const GraphicsVertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                                  {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                  {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        EXPECT_EQ(device->CreateVertexDeclaration(elements, &mpDeclaration), D3D_OK);
        EXPECT_EQ(
            device->CreateVertexBuffer(sizeof(QuadVertex) * 6, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, &mpBuffer),
            D3D_OK);
        const std::vector<uint32_t> vs = Assemble(kPassVertex), tex = Assemble(kTexturePixel),
                                    constant = Assemble(kConstantPixel);
        EXPECT_EQ(device->CreateVertexShader(vs.data(), uint32_t(vs.size() * 4), &mpVertex), D3D_OK);
        EXPECT_EQ(device->CreatePixelShader(tex.data(), uint32_t(tex.size() * 4), &mpTexture), D3D_OK);
        EXPECT_EQ(device->CreatePixelShader(constant.data(), uint32_t(constant.size() * 4), &mpConstant),
                  D3D_OK);
    }
    ~Drawer() {
        for (GraphicsObject* o :
             std::initializer_list<GraphicsObject*>{mpDeclaration, mpBuffer, mpVertex, mpTexture, mpConstant})
            if (o)
                o->Release();
    }

    static std::vector<uint32_t> Assemble(const char* source) {
        const ShaderAssembly a = AssembleShader(source);
        EXPECT_EQ(a.mError, "") << source;
        return a.mTokens;
    }

    // Triangles from vertices (a multiple of 3, at most 6), textured from sampler 0 or in `colour`.
    void Draw(const std::vector<QuadVertex>& vertices, bool textured, const float colour[4] = nullptr) {
        void* data = nullptr;
        ASSERT_EQ(mpBuffer->Lock(&data, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(QuadVertex));
        ASSERT_EQ(mpBuffer->Unlock(), D3D_OK);
        ASSERT_EQ(mpDevice->SetVertexDeclaration(mpDeclaration), D3D_OK);
        ASSERT_EQ(mpDevice->SetStreamSource(0, mpBuffer, 0, sizeof(QuadVertex)), D3D_OK);
        ASSERT_EQ(mpDevice->SetVertexShader(mpVertex), D3D_OK);
        ASSERT_EQ(mpDevice->SetPixelShader(textured ? mpTexture : mpConstant), D3D_OK);
        if (colour) {
            ASSERT_EQ(mpDevice->SetPixelShaderConstantF(0, colour, 1), D3D_OK);
        }
        ASSERT_EQ(mpDevice->BeginScene(), D3D_OK);
        EXPECT_EQ(mpDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(vertices.size() / 3)), D3D_OK);
        ASSERT_EQ(mpDevice->EndScene(), D3D_OK);
    }

    // A rectangle in clip space (x0, y0 top-left), texture coordinates 0..1 from its top-left corner.
    static std::vector<QuadVertex> Rect(float x0, float y0, float x1, float y1) {
        const QuadVertex tl{x0, y0, 0.5f, 1, 0, 0}, tr{x1, y0, 0.5f, 1, 1, 0}, bl{x0, y1, 0.5f, 1, 0, 1},
            br{x1, y1, 0.5f, 1, 1, 1};
        return {tl, tr, bl, bl, tr, br}; // clockwise on screen: Direct3D's front faces
    }
    // The rectangle covering a width x height target texel for pixel under Direct3D's pixel centres:
    // shifted half a pixel up and left.
    static std::vector<QuadVertex> TargetRect(uint32_t width, uint32_t height) {
        const float dx = 1.0f / float(width), dy = 1.0f / float(height);
        return Rect(-1 - dx, 1 + dy, 1 - dx, -1 + dy);
    }

private:
    GraphicsDevice* mpDevice;
    GraphicsVertexDeclaration* mpDeclaration = nullptr;
    GraphicsVertexBuffer* mpBuffer = nullptr;
    GraphicsVertexShader* mpVertex = nullptr;
    GraphicsPixelShader* mpTexture = nullptr;
    GraphicsPixelShader* mpConstant = nullptr;
};

GraphicsTexture* MakeTexture(GraphicsDevice* device, uint32_t width, uint32_t height, uint32_t format,
                             const void* bytes, size_t rowBytes, size_t rows) {
    GraphicsTexture* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (!texture)
        return nullptr;
    GraphicsSurface* level = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    GraphicsLockedRect locked;
    EXPECT_EQ(level->LockRect(&locked, 0), D3D_OK);
    for (size_t r = 0; r < rows; ++r)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + r * size_t(locked.Pitch),
                    static_cast<const uint8_t*>(bytes) + r * rowBytes, rowBytes);
    EXPECT_EQ(level->UnlockRect(), D3D_OK);
    level->Release();
    return texture;
}

GraphicsSurface* MakeTarget(GraphicsDevice* device, uint32_t width, uint32_t height) {
    GraphicsSurface* target = nullptr;
    EXPECT_EQ(
        device->CreateRenderTarget(width, height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &target),
        D3D_OK);
    return target;
}

// A texel keeps its channels: red, green, blue and alpha in place (the BGRA byte order of A8R8G8B8
// against GL's RGBA), and a 4 x 4 texture copies texel for texel under linear filtering, which blends
// neighbours if pixel centres sat half a pixel off.
TEST(GlDeviceDraw, ArgbTexelsSampleInPlace) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    uint32_t texels[16];
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0x80FF4010u + i * 0x01020301u; // every texel distinct in every channel
    GraphicsTexture* texture = MakeTexture(device, 4, 4, D3DFMT_A8R8G8B8, texels, 16, 4);
    ASSERT_NE(texture, nullptr);
    GraphicsSurface* target = MakeTarget(device, 4, 4);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    drawer.Draw(Drawer::TargetRect(4, 4), true);
    const std::vector<uint32_t> pixels = gl.ReadTarget(target);
    ASSERT_EQ(pixels.size(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], texels[i]) << "texel " << i << std::hex << " got " << pixels[i];
    texture->Release();
    target->Release();
}

// One DXT1 block: colour 0 red, colour 1 blue; the top row picks colour 1, the others colour 0. The
// block uploads as is and samples with the top row on top.
TEST(GlDeviceDraw, Dxt1BlockUploadsAndSamples) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    // colour0 0xF800 (red) > colour1 0x001F (blue): four-colour mode; two index bits per texel,
    // row 0 first, texel 0 in the low bits.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00};
    GraphicsTexture* texture = MakeTexture(device, 4, 4, D3DFMT_DXT1, block, 8, 1);
    ASSERT_NE(texture, nullptr);
    GraphicsSurface* target = MakeTarget(device, 4, 4);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    drawer.Draw(Drawer::TargetRect(4, 4), true);
    const std::vector<uint32_t> pixels = gl.ReadTarget(target);
    ASSERT_EQ(pixels.size(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], i < 4 ? 0xFF0000FFu : 0xFFFF0000u)
            << "pixel " << i << std::hex << " got " << pixels[i];
    texture->Release();
    target->Release();
}

// A marker drawn into the top-left quarter of a render target, then the target drawn over the back
// buffer, ends in the back buffer's top-left corner: a flip missed or made twice puts it at the bottom.
TEST(GlDeviceDraw, RenderTargetThenBackBufferKeepsTopLeft) {
    cvtest::GlTestDevice gl(16, 16);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    GraphicsSurface* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
        D3D_OK);
    GraphicsSurface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    const float red[4] = {1, 0, 0, 1};
    drawer.Draw(Drawer::Rect(-1.25f, 1.25f, 0.0f, 0.0f), false, red);

    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    drawer.Draw(Drawer::TargetRect(16, 16), true);
    ASSERT_EQ(device->Present(nullptr), D3D_OK);
    const std::vector<uint32_t> pixels = gl.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u) << "top-left";
    EXPECT_EQ(pixels[7 * 16 + 7] & 0xFFFFFF, 0xFF0000u) << "last of the marker";
    EXPECT_EQ(pixels[8 * 16 + 8] & 0xFFFFFF, 0u) << "past the marker";
    EXPECT_EQ(pixels[15 * 16] & 0xFFFFFF, 0u) << "bottom-left";
    EXPECT_EQ(pixels[15] & 0xFFFFFF, 0u) << "top-right";
    level->Release();
    texture->Release();
    backBuffer->Release();
}

// Winding under the flip: with the default D3DCULL_CCW, a triangle clockwise on screen is drawn and the
// same triangle counter-clockwise is culled; D3DCULL_CW turns that round.
TEST(GlDeviceDraw, CullModesKeepScreenWinding) {
    cvtest::GlTestDevice gl(8, 8);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    const QuadVertex a{-1, 1, 0.5f, 1, 0, 0}, b{3, 1, 0.5f, 1, 0, 0}, c{-1, -3, 0.5f, 1, 0, 0};
    const std::vector<QuadVertex> clockwise{a, b, c}, counterClockwise{a, c, b};
    const float white[4] = {1, 1, 1, 1};
    struct Case {
        uint32_t cull;
        const std::vector<QuadVertex>* triangle;
        bool drawn;
    };
    const Case cases[] = {{D3DCULL_CCW, &clockwise, true},
                          {D3DCULL_CCW, &counterClockwise, false},
                          {2, &clockwise, false},
                          {2, &counterClockwise, true},
                          {1, &counterClockwise, true}};
    for (const Case& k : cases) {
        ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, k.cull), D3D_OK);
        drawer.Draw(*k.triangle, false, white);
        const std::vector<uint32_t> pixels = gl.ReadBackBuffer();
        ASSERT_EQ(pixels.size(), 64u);
        EXPECT_EQ((pixels[27] & 0xFFFFFF) != 0, k.drawn) << "cull " << k.cull;
    }
}

// The alpha test discards pixels whose alpha fails the reference; the blend colour starts white, so
// blending by it keeps the source.
TEST(GlDeviceDraw, AlphaTestAndBlendColourDefault) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    const float quarter[4] = {0, 1, 0, 0.25f};
    struct Case {
        uint32_t func, ref;
        bool drawn;
    };
    constexpr uint32_t kGreater = 5, kLess = 2;
    const Case cases[] = {
        {kGreater, 0x80, false}, {kGreater, 0x20, true}, {kLess, 0x80, true}, {kLess, 0x20, false}};
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, 1), D3D_OK);
    for (const Case& k : cases) {
        ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, k.func), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAREF, k.ref), D3D_OK);
        drawer.Draw(Drawer::TargetRect(4, 4), false, quarter);
        EXPECT_EQ((gl.ReadBackBuffer()[5] & 0xFFFFFF) == 0x00FF00, k.drawn) << k.func << " " << k.ref;
    }
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, 0), D3D_OK);
    constexpr uint32_t kBlendFactor = 14;
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, kBlendFactor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO), D3D_OK);
    drawer.Draw(Drawer::TargetRect(4, 4), false, quarter);
    EXPECT_EQ(gl.ReadBackBuffer()[5] & 0xFFFFFF, 0x00FF00u);
}

// sRGB: a sampler with D3DSAMP_SRGBTEXTURE decodes (sRGB 0x80 reads 0.216, written raw as 0x37), one
// without reads the byte raw; D3DRS_SRGBWRITEENABLE encodes the write back (0.216 lands as 0x80).
TEST(GlDeviceDraw, SrgbReadAndWrite) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    const uint32_t texel = 0xFF808080u;
    GraphicsTexture* texture = MakeTexture(device, 1, 1, D3DFMT_A8R8G8B8, &texel, 4, 1);
    ASSERT_NE(texture, nullptr);
    GraphicsSurface* target = MakeTarget(device, 4, 4);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    struct Case {
        uint32_t read, write, expected;
    };
    const Case cases[] = {{0, 0, 0xFF808080u}, {1, 0, 0xFF373737u}, {1, 1, 0xFF808080u}, {0, 1, 0xFFBCBCBCu}};
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, c.read), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_SRGBWRITEENABLE, c.write), D3D_OK);
        drawer.Draw(Drawer::TargetRect(4, 4), true);
        const std::vector<uint32_t> pixels = gl.ReadTarget(target);
        ASSERT_EQ(pixels.size(), 16u);
        // Rounding of the two conversions may differ by one step.
        for (int shift = 0; shift < 24; shift += 8) {
            const int got = int((pixels[5] >> shift) & 0xFF), want = int((c.expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(got - want), 1)
                << "read " << c.read << " write " << c.write << std::hex << " got " << pixels[5];
        }
    }
    texture->Release();
    target->Release();
}

// Untrusted shader code and element lists are refused cleanly: damaged tokens (a cut stream, no end
// token, a garbage version), and a declaration with no end element within any device's limit.
TEST(GlDeviceDraw, DamagedInputIsRefused) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    std::vector<uint32_t> good = Drawer::Assemble(kTexturePixel);
    std::vector<uint32_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint32_t> noEnd = good;
    noEnd.pop_back();
    std::vector<uint32_t> garbage = {0xDEADBEEFu, 0x0000FFFFu};
    for (std::vector<uint32_t>* code : {&cut, &noEnd, &garbage}) {
        GraphicsPixelShader* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(code->data(), uint32_t(code->size() * 4), &shader),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(shader, nullptr);
    }
    GraphicsVertexShader* vertex = nullptr;
    EXPECT_EQ(device->CreateVertexShader(good.data(), uint32_t(good.size() * 4), &vertex), D3DERR_INVALIDCALL)
        << "pixel code is not a vertex shader";
    std::vector<GraphicsVertexElement> endless(100, GraphicsVertexElement{0, 0, D3DDECLTYPE_FLOAT4, 0, 0, 0});
    endless.back() = GraphicsVertexElement{kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    GraphicsVertexDeclaration* declaration = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(endless.data(), &declaration), D3DERR_INVALIDCALL);
    const GraphicsVertexElement badType[] = {{0, 0, 99, 0, 0, 0},
                                             {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    EXPECT_EQ(device->CreateVertexDeclaration(badType, &declaration), D3DERR_INVALIDCALL);
    EXPECT_EQ(declaration, nullptr);
}

// Draw ranges come from callers that read them from data: a draw whose vertices or indices reach past
// their buffers is refused instead of letting GL read beyond them.
TEST(GlDeviceDraw, DrawsPastTheirBuffersAreRefused) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    Drawer drawer(device);
    const float red[4] = {1, 0, 0, 1};
    drawer.Draw(Drawer::Rect(-1, 1, 1, -1), false, red); // binds six vertices
    GraphicsIndexBuffer* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(8 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(&data, 0), D3D_OK);
    const uint16_t values[8] = {0, 1, 2, 3, 4, 5, 200, 0};
    std::memcpy(data, values, sizeof(values));
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetIndices(indices), D3D_OK);

    struct Plain {
        uint32_t start, primitives;
        GraphicsResult result;
    };
    const Plain plain[] = {
        {0, 2, D3D_OK},
        {0, 3, D3DERR_INVALIDCALL},          // nine vertices from six
        {4, 1, D3DERR_INVALIDCALL},          // the last vertex is the seventh
        {0, 0x7FFFFFFF, D3DERR_INVALIDCALL}, // more than GL can count
        {0xFFFFFFF0u, 1, D3DERR_INVALIDCALL},
    };
    struct Indexed {
        int32_t base;
        uint32_t minIndex, vertexCount, startIndex, primitives;
        GraphicsResult result;
    };
    const Indexed indexed[] = {
        {0, 0, 6, 0, 2, D3D_OK},
        {0, 0, 6, 4, 1, D3DERR_INVALIDCALL},  // reads index 200
        {1, 0, 6, 0, 2, D3DERR_INVALIDCALL},  // index 5 + 1 is the seventh vertex
        {-1, 0, 6, 0, 2, D3DERR_INVALIDCALL}, // index 0 - 1 is before the buffer
        {0, 0, 3, 0, 2, D3DERR_INVALIDCALL},  // indices outside the range the draw names
        {0, 0, 6, 6, 1, D3DERR_INVALIDCALL},  // past the index buffer's end
        {0, 0, 0x7FFFFFFF, 0, 1, D3DERR_INVALIDCALL},
    };
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    for (const Plain& c : plain)
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, c.start, c.primitives), c.result)
            << c.start << " + " << c.primitives;
    for (const Indexed& c : indexed)
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.minIndex, c.vertexCount,
                                               c.startIndex, c.primitives),
                  c.result)
            << c.base << " / " << c.minIndex << " / " << c.vertexCount << " / " << c.startIndex;
    // The check follows the indices as they change: a draw that passed fails once an index in its range is
    // rewritten past the vertices, also while the lock is still open, and passes again once it is put back.
    ASSERT_EQ(indices->Lock(&data, 0), D3D_OK);
    static_cast<uint16_t*>(data)[2] = 6;
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3DERR_INVALIDCALL) << "open";
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 3, 1), D3D_OK) << "indices 3 to 5";
    ASSERT_EQ(indices->Lock(&data, 0), D3D_OK);
    static_cast<uint16_t*>(data)[2] = 2;
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    indices->Release();
}

// Packed 10-bit types read 1 in w in Direct3D; GL's packed types read w from the top two bits, so the
// device refuses those types rather than hand shaders a w they never see elsewhere.
TEST(GlDeviceDraw, PackedTenBitDeclarationsAreRefused) {
    cvtest::GlTestDevice gl(4, 4);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    GraphicsCaps caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    for (const uint32_t type : {uint32_t(D3DDECLTYPE_UDEC3), uint32_t(D3DDECLTYPE_DEC3N)}) {
        const GraphicsVertexElement elements[] = {{0, 0, uint8_t(type), 0, D3DDECLUSAGE_NORMAL, 0},
                                                  {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        GraphicsVertexDeclaration* declaration = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3DERR_INVALIDCALL) << type;
        EXPECT_EQ(declaration, nullptr);
    }
    EXPECT_EQ(caps.DeclTypes & (D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N), 0u);
}

} // namespace
