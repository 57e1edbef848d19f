// The recording device as the renderer's oracle: live objects per pool, the strict reset, the viewport
// that follows render target 0, device loss, scripted failures, and the checks on creation.
#include "tests/render/graphics/RecordingRig.h"

#include "platform/graphics/recording/RecordingObjects.h"

#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

// Every kind of object counts where it lives, and goes from the count when its last reference goes;
// a texture's level handed out holds the texture.
TEST(RecordingDevice, LiveObjectsPerPool) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    GraphicsTexture* managed = nullptr;
    GraphicsTexture* target = nullptr;
    GraphicsSurface* system = nullptr;
    GraphicsSurface* scratch = nullptr;
    GraphicsVertexBuffer* dynamic = nullptr;
    GraphicsIndexBuffer* indices = nullptr;
    ASSERT_EQ(d.CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    ASSERT_EQ(d.CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system), D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(8, 8, D3DFMT_DXT5, D3DPOOL_SCRATCH, &scratch), D3D_OK);
    ASSERT_EQ(d.CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, &dynamic),
              D3D_OK);
    ASSERT_EQ(d.CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);

    RecordingLiveCounts live = rig.mBackend.GetLiveCounts();
    EXPECT_EQ(live.mPool[D3DPOOL_DEFAULT], 2);
    EXPECT_EQ(live.mPool[D3DPOOL_MANAGED], 2);
    EXPECT_EQ(live.mPool[D3DPOOL_SYSTEMMEM], 1);
    EXPECT_EQ(live.mPool[D3DPOOL_SCRATCH], 1);
    EXPECT_EQ(live.mDevices, 1);
    EXPECT_EQ(live.mSystems, 1);
    EXPECT_EQ(managed->GetLevelCount(), 5u) << "0 levels is the whole chain";

    GraphicsSurface* level = nullptr;
    ASSERT_EQ(managed->GetSurfaceLevel(2, &level), D3D_OK);
    EXPECT_EQ(managed->Release(), 1u) << "the level still holds the texture";
    EXPECT_EQ(rig.mBackend.GetLiveCounts().mPool[D3DPOOL_MANAGED], 2);
    EXPECT_EQ(level->Release(), 0u);
    for (GraphicsObject* o :
         std::initializer_list<GraphicsObject*>{target, system, scratch, dynamic, indices})
        EXPECT_EQ(o->Release(), 0u);
    live = rig.mBackend.GetLiveCounts();
    EXPECT_EQ(live.mPool[D3DPOOL_DEFAULT] + live.mPool[D3DPOOL_MANAGED] + live.mPool[D3DPOOL_SYSTEMMEM] +
                  live.mPool[D3DPOOL_SCRATCH],
              0);
}

// A reset while a default-pool object lives, or while someone holds the back buffer, is refused in
// strict mode (and leaves the device waiting for a reset); without strictness it goes through.
TEST(RecordingDevice, StrictResetRefusesLiveDefaultPool) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    GraphicsPresentParameters p = RigParameters(&rig.mWindow);
    GraphicsVertexBuffer* buffer = nullptr;
    ASSERT_EQ(d.CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    EXPECT_EQ(rig.Recording().GetDefaultPoolCount(), 1);
    EXPECT_EQ(d.Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "a failed reset leaves the device lost";
    buffer->Release();

    GraphicsSurface* backBuffer = nullptr;
    ASSERT_EQ(d.GetRenderTarget(0, &backBuffer), D3D_OK);
    EXPECT_EQ(d.Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(rig.mBackend.GetLiveCounts().mHeldSwapChainSurfaces, 1);
    backBuffer->Release();
    EXPECT_EQ(d.Reset(&p), D3D_OK);
    EXPECT_EQ(d.TestCooperativeLevel(), D3D_OK);

    RecordingRig lenient(MakeCapsProfile(CapsProfileKind::eShaderModel3),
                         RecordingOptions{.mbStrict = false});
    GraphicsVertexBuffer* kept = nullptr;
    ASSERT_EQ(lenient.mpDevice->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, &kept), D3D_OK);
    GraphicsPresentParameters q = RigParameters(&lenient.mWindow);
    EXPECT_EQ(lenient.mpDevice->Reset(&q), D3D_OK);
    kept->Release();
}

// A reset returns every state to its default and binds the new swap chain, with the viewport on it.
TEST(RecordingDevice, ResetRestoresDefaults) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    RecordingDevice& r = rig.Recording();
    const uint32_t oldBackBuffer = r.GetBackBuffer()->GetId();
    d.SetRenderState(D3DRS_ZFUNC, 8);
    d.SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    const GraphicsViewport small{1, 1, 10, 10, 0.0f, 1.0f};
    d.SetViewport(&small);
    GraphicsPresentParameters p = RigParameters(&rig.mWindow);
    p.BackBufferWidth = 128;
    ASSERT_EQ(d.Reset(&p), D3D_OK);
    EXPECT_EQ(r.GetRenderStateValue(D3DRS_ZFUNC), D3DCMP_LESSEQUAL);
    EXPECT_EQ(r.GetSamplerStateValue(3, D3DSAMP_MINFILTER), D3DTEXF_POINT);
    EXPECT_EQ(r.GetViewport(), (GraphicsViewport{0, 0, 128, 32, 0.0f, 1.0f}));
    EXPECT_NE(r.GetBackBuffer()->GetId(), oldBackBuffer);
    EXPECT_EQ(r.GetBoundRenderTarget(0), r.GetBackBuffer());
    EXPECT_EQ(r.GetBoundDepthStencil(), r.GetAutoDepthStencil());
}

// Strict mode: setting render target 0 puts the viewport on the whole target, as the renderer relies
// on; other slots leave it. Without strictness the viewport stays.
TEST(RecordingDevice, RenderTargetZeroResetsViewport) {
    for (const bool strict : {true, false}) {
        RecordingRig rig(MakeCapsProfile(CapsProfileKind::eShaderModel3),
                         RecordingOptions{.mbStrict = strict});
        GraphicsDevice& d = *rig.mpDevice;
        GraphicsSurface* target = nullptr;
        ASSERT_EQ(d.CreateRenderTarget(20, 10, D3DFMT_A8R8G8B8, 0, 0, false, &target), D3D_OK);
        const GraphicsViewport small{2, 2, 4, 4, 0.0f, 1.0f};
        ASSERT_EQ(d.SetViewport(&small), D3D_OK);
        ASSERT_EQ(d.SetRenderTarget(1, target), D3D_OK);
        EXPECT_EQ(rig.Recording().GetViewport(), small);
        ASSERT_EQ(d.SetRenderTarget(0, target), D3D_OK);
        const GraphicsViewport whole{0, 0, 20, 10, 0.0f, 1.0f};
        EXPECT_EQ(rig.Recording().GetViewport(), strict ? whole : small);
        EXPECT_EQ(d.SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
        target->Release();
        EXPECT_EQ(rig.Recording().GetBoundRenderTarget(0), nullptr) << "a released target is unbound";
    }
}

// Loss at a scheduled Present: that Present and the following ones report the loss, the cooperative
// level answers LOST for the scripted number of tests and then NOTRESET; a reset then recovers.
TEST(RecordingDevice, LossCycle) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    rig.mBackend.LoseDeviceAtPresent(2, 1);
    EXPECT_EQ(d.Present(nullptr), D3D_OK);
    EXPECT_EQ(d.Present(nullptr), D3DERR_DEVICELOST);
    EXPECT_TRUE(rig.Recording().IsLost());
    GraphicsPresentParameters p = RigParameters(&rig.mWindow);
    EXPECT_EQ(d.Reset(&p), D3DERR_DEVICELOST) << "not resettable yet";
    EXPECT_EQ(d.TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(d.TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(d.Present(nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(d.Clear(D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK) << "a lost device draws nothing, without error";
    EXPECT_EQ(d.Reset(&p), D3D_OK);
    EXPECT_EQ(d.Present(nullptr), D3D_OK);
    EXPECT_EQ(rig.Recording().GetPresentCount(), 2u);
}

// Scripted failures: the nth creation, several out-of-memory answers in a row, a named call once.
TEST(RecordingDevice, ScriptedFailures) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    rig.mBackend.GetFailures().FailCreation(1, 1, D3DERR_OUTOFVIDEOMEMORY);
    GraphicsVertexBuffer* buffers[3] = {};
    EXPECT_EQ(d.CreateVertexBuffer(16, 0, D3DPOOL_MANAGED, &buffers[0]), D3D_OK);
    EXPECT_EQ(d.CreateVertexBuffer(16, 0, D3DPOOL_MANAGED, &buffers[1]), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(buffers[1], nullptr);
    EXPECT_EQ(d.CreateVertexBuffer(16, 0, D3DPOOL_MANAGED, &buffers[2]), D3D_OK);

    rig.mBackend.GetFailures().FailCreation(0, 2, E_OUTOFMEMORY);
    GraphicsTexture* texture = nullptr;
    EXPECT_EQ(d.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), E_OUTOFMEMORY);
    EXPECT_EQ(d.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), E_OUTOFMEMORY);
    EXPECT_EQ(d.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_TRUE(rig.mBackend.GetFailures().IsEmpty());

    rig.mBackend.GetFailures().Fail(GraphicsCall::GetAdapterDisplayMode, 0, 1, D3DERR_NOTAVAILABLE);
    GraphicsDisplayMode mode;
    EXPECT_EQ(rig.mpSystem->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(rig.mpSystem->GetAdapterDisplayMode(0, &mode), D3D_OK);

    texture->Release();
    buffers[0]->Release();
    buffers[2]->Release();
}

// Creation checks: formats against the profile, whole blocks for compressed textures, target usages
// only in the default pool, the device's limits, declaration types within the caps, shader versions and
// shader code closed by its end token.
TEST(RecordingDevice, CreationChecks) {
    RecordingRig rig(MakeCapsProfile(CapsProfileKind::eShaderModel2Minimum));
    GraphicsDevice& d = *rig.mpDevice;
    struct TextureCase {
        uint32_t w, h, levels, usage, format, pool;
        GraphicsResult result;
    };
    const TextureCase textures[] = {
        {16, 16, 1, 0, D3DFMT_INTZ, D3DPOOL_MANAGED, D3DERR_INVALIDCALL}, // not on this device
        {16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT,
         D3DERR_INVALIDCALL},                                           // no depth textures
        {6, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL}, // not whole blocks
        {16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL}, // beyond 2048
        {16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},   // more levels than the chain
        {16, 16, 1, 0, D3DFMT_INTZ, D3DPOOL_SCRATCH, D3D_OK},                   // scratch takes any format
        {8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3D_OK},
    };
    for (const TextureCase& c : textures) {
        GraphicsTexture* t = nullptr;
        EXPECT_EQ(d.CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t), c.result)
            << c.w << "x" << c.h << " format " << c.format;
        if (t)
            t->Release();
    }

    const auto declare = [&](uint8_t type, uint8_t usage2) {
        const GraphicsVertexElement elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
            {0, 12, type, 0, usage2, 0},
            {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
        };
        GraphicsVertexDeclaration* decl = nullptr;
        const GraphicsResult r = d.CreateVertexDeclaration(elements, &decl);
        if (decl)
            decl->Release();
        return r;
    };
    EXPECT_EQ(declare(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES), D3D_OK);
    EXPECT_EQ(declare(D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD), D3DERR_INVALIDCALL) << "not in the caps";
    EXPECT_EQ(declare(255, D3DDECLUSAGE_TEXCOORD), D3DERR_INVALIDCALL) << "no such type";
    EXPECT_EQ(declare(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION), D3DERR_INVALIDCALL) << "usage twice";

    const uint32_t vs3[] = {VertexShaderVersion(3, 0), 0x0000FFFF};
    const uint32_t vs2[] = {VertexShaderVersion(2, 0), 0x0000FFFF};
    const uint32_t ps2[] = {PixelShaderVersion(2, 0), 0x0000FFFF};
    GraphicsVertexShader* vs = nullptr;
    GraphicsPixelShader* ps = nullptr;
    EXPECT_EQ(d.CreateVertexShader(vs3, sizeof vs3, &vs), D3DERR_INVALIDCALL) << "above the device";
    EXPECT_EQ(d.CreateVertexShader(ps2, sizeof ps2, &vs), D3DERR_INVALIDCALL) << "a pixel shader";
    EXPECT_EQ(d.CreateVertexShader(vs2, 3, &vs), D3DERR_INVALIDCALL) << "not whole tokens";
    // Code cut short, as a damaged effect file holds it: the version, part of a body, no end token.
    const uint32_t cut[] = {VertexShaderVersion(2, 0), 0x02000001, 0x800F0000};
    EXPECT_EQ(d.CreateVertexShader(cut, sizeof cut, &vs), D3DERR_INVALIDCALL) << "no end token";
    EXPECT_EQ(d.CreateVertexShader(vs2, 4, &vs), D3DERR_INVALIDCALL) << "the version token alone";
    EXPECT_EQ(vs, nullptr);
    ASSERT_EQ(d.CreateVertexShader(vs2, sizeof vs2, &vs), D3D_OK);
    ASSERT_EQ(d.CreatePixelShader(ps2, sizeof ps2, &ps), D3D_OK);
    const float constants[4 * 4] = {};
    EXPECT_EQ(d.SetPixelShaderConstantF(30, constants, 2), D3D_OK);
    EXPECT_EQ(d.SetPixelShaderConstantF(31, constants, 2), D3DERR_INVALIDCALL) << "shader model 2 has 32";
    vs->Release();
    ps->Release();
}

// Device creation checks the presentation parameters: a full-screen size must be a display mode,
// hardware vertex processing must exist.
TEST(RecordingDevice, DeviceCreationChecks) {
    CapsProfile profile = MakeCapsProfile(CapsProfileKind::eShaderModel3);
    profile.mbHardwareVertexProcessing = false;
    RecordingBackend backend(profile);
    GraphicsSystem* system = backend.CreateSystem(kGraphicsSdkVersion);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(backend.CreateSystem(31), nullptr) << "another interface version";
    char window = 0;
    GraphicsDevice* device = nullptr;
    GraphicsPresentParameters p = RigParameters(&window);
    EXPECT_EQ(
        system->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
        D3DERR_NOTAVAILABLE);
    p.Windowed = false;
    EXPECT_EQ(
        system->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
        D3DERR_INVALIDCALL)
        << "64 x 32 is no display mode";
    p.BackBufferWidth = 1024;
    p.BackBufferHeight = 768;
    ASSERT_EQ(
        system->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
        D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(system->Release(), 0u);
    EXPECT_EQ(backend.GetLiveCounts().GetTotal(), 0);
}

// Sizes reach the device from files (a texture's or a mesh's header, a preference): a resource larger
// than the adapter's memory is refused as hardware refuses it, in video memory with
// D3DERR_OUTOFVIDEOMEMORY and in system memory with E_OUTOFMEMORY, and nothing is allocated.
TEST(RecordingDevice, ResourcesBeyondTheAdapterMemoryAreRefused) {
    RecordingRig rig(MakeCapsProfile(CapsProfileKind::eShaderModel2Minimum)); // 128 MB
    GraphicsDevice& d = *rig.mpDevice;
    GraphicsSurface* surface = nullptr;
    GraphicsVertexBuffer* vertices = nullptr;
    GraphicsIndexBuffer* indices = nullptr;
    const struct {
        uint32_t pool;
        GraphicsResult result;
    } pools[] = {{D3DPOOL_SYSTEMMEM, E_OUTOFMEMORY},
                 {D3DPOOL_SCRATCH, E_OUTOFMEMORY},
                 {D3DPOOL_DEFAULT, D3DERR_OUTOFVIDEOMEMORY}};
    for (const auto& p : pools)
        EXPECT_EQ(d.CreateOffscreenPlainSurface(100000, 100000, D3DFMT_A8R8G8B8, p.pool, &surface), p.result)
            << p.pool;
    EXPECT_EQ(d.CreateVertexBuffer(0xFFFFFFF0u, 0, D3DPOOL_MANAGED, &vertices), E_OUTOFMEMORY);
    EXPECT_EQ(d.CreateIndexBuffer(0xFFFFFFF0u, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(indices, nullptr);
    // What fits is made.
    ASSERT_EQ(d.CreateVertexBuffer(1u << 20, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
    vertices->Release();

    // A windowed back buffer takes any size the caller asks, up to what memory holds.
    GraphicsPresentParameters huge = RigParameters(&rig.mWindow);
    huge.BackBufferWidth = 60000;
    huge.BackBufferHeight = 60000;
    GraphicsDevice* device = nullptr;
    EXPECT_EQ(rig.mpSystem->CreateDevice(0, D3DDEVTYPE_HAL, &rig.mWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &huge, &device),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d.Reset(&huge), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(d.TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "a failed reset leaves the device lost";
    GraphicsPresentParameters fits = RigParameters(&rig.mWindow);
    EXPECT_EQ(d.Reset(&fits), D3D_OK);
}

// Objects of another backend, each the interface alone.
template <class Interface> class ForeignObject : public Interface {
public:
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override { return --mRefs; }

private:
    uint32_t mRefs = 1;
};
template <class Interface> class ForeignBuffer final : public ForeignObject<Interface> {
public:
    GraphicsResult Lock(void**, uint32_t) override { return D3DERR_INVALIDCALL; }
    GraphicsResult Unlock() override { return D3DERR_INVALIDCALL; }
};
class ForeignDeclaration final : public ForeignObject<GraphicsVertexDeclaration> {
public:
    GraphicsResult GetDeclaration(GraphicsVertexElement*, uint32_t*) override { return D3DERR_INVALIDCALL; }
};
class ForeignVertexShader final : public ForeignObject<GraphicsVertexShader> {};
class ForeignTexture final : public ForeignObject<GraphicsTexture> {
public:
    uint32_t GetLevelCount() override { return 1; }
    GraphicsResult GetLevelDesc(uint32_t, GraphicsSurfaceDesc*) override { return D3DERR_INVALIDCALL; }
    GraphicsResult GetSurfaceLevel(uint32_t, GraphicsSurface**) override { return D3DERR_INVALIDCALL; }
};
class ForeignSurface final : public ForeignObject<GraphicsSurface> {
public:
    GraphicsResult GetDesc(GraphicsSurfaceDesc*) override { return D3DERR_INVALIDCALL; }
    GraphicsResult LockRect(GraphicsLockedRect*, uint32_t) override { return D3DERR_INVALIDCALL; }
    GraphicsResult UnlockRect() override { return D3DERR_INVALIDCALL; }
};

// Every call that takes one of the device's objects refuses an object another backend made (and what
// it refuses does not replace what is bound), and takes the device's own and null.
TEST(RecordingDevice, ObjectsOfAnotherBackendAreRefused) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    ForeignBuffer<GraphicsVertexBuffer> foreignVertices;
    ForeignBuffer<GraphicsIndexBuffer> foreignIndices;
    ForeignDeclaration foreignDeclaration;
    ForeignVertexShader foreignShader;
    ForeignTexture foreignTexture;
    ForeignSurface foreignSurface;
    EXPECT_EQ(d.SetStreamSource(0, &foreignVertices, 0, 12), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.SetIndices(&foreignIndices), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.SetVertexDeclaration(&foreignDeclaration), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.SetVertexShader(&foreignShader), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.SetTexture(0, &foreignTexture), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.SetRenderTarget(1, &foreignSurface), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.SetDepthStencilSurface(&foreignSurface), D3DERR_INVALIDCALL);

    GraphicsVertexBuffer* vertices = nullptr;
    GraphicsIndexBuffer* indices = nullptr;
    GraphicsTexture* texture = nullptr;
    GraphicsSurface* system = nullptr;
    ASSERT_EQ(d.CreateVertexBuffer(36, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
    ASSERT_EQ(d.CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system), D3D_OK);
    EXPECT_EQ(d.SetStreamSource(0, vertices, 0, 12), D3D_OK);
    EXPECT_EQ(d.SetIndices(indices), D3D_OK);
    EXPECT_EQ(d.SetTexture(0, texture), D3D_OK);
    EXPECT_EQ(d.SetTexture(0, &foreignTexture), D3DERR_INVALIDCALL);
    EXPECT_EQ(static_cast<GraphicsTexture*>(rig.Recording().GetBoundTexture(0)), texture)
        << "the refused texture is not bound";
    EXPECT_EQ(d.UpdateSurface(system, &foreignSurface), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.LoadSurfaceFromSurface(&foreignSurface, system), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.LoadSurfaceFromSurface(system, system), D3D_OK);
    for (uint32_t stream : {0u, 1u})
        EXPECT_EQ(d.SetStreamSource(stream, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(d.SetIndices(nullptr), D3D_OK);
    EXPECT_EQ(d.SetTexture(0, nullptr), D3D_OK);
    for (GraphicsObject* o : std::initializer_list<GraphicsObject*>{vertices, indices, texture, system})
        EXPECT_EQ(o->Release(), 0u);
}

} // namespace
} // namespace cvtest
