// The call log: its text form, and replay. A log replayed on a backend like the one that recorded it
// reproduces itself record for record (the bytes written through locks included); a damaged log is
// replayed as far as it can be and never crashes the replay.
#include "tests/render/graphics/RecordingRig.h"

#include "platform/graphics/recording/CallLogReplay.h"
#include "platform/graphics/recording/RecordingObjects.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

// A session that touches every kind of call: formats, devices, targets, states, every kind of object
// with locks that write data, a declaration, shaders and constants, draws, markers, a loss and a reset.
void RunSession(RecordingBackend& backend) {
    char window = 0;
    GraphicsSystem* system = backend.CreateSystem(kGraphicsSdkVersion);
    system->GetAdapterCount();
    GraphicsAdapterIdentifier id;
    system->GetAdapterIdentifier(0, 0, &id);
    GraphicsCaps caps;
    system->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    system->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                              D3DFMT_INTZ);
    system->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_NULL, D3DFMT_D16);
    const uint32_t modes = system->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    GraphicsDisplayMode mode;
    for (uint32_t i = 0; i <= modes; ++i)
        system->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode);
    GraphicsPresentParameters p = RigParameters(&window);
    GraphicsDevice* d = nullptr;
    system->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d);
    d->GetDeviceCaps(&caps);

    GraphicsTexture* texture = nullptr;
    d->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    GraphicsSurface* level = nullptr;
    texture->GetSurfaceLevel(1, &level);
    GraphicsLockedRect locked;
    level->LockRect(&locked, 0);
    std::memset(locked.pBits, 0x5C, size_t(locked.Pitch) * 4);
    level->UnlockRect();
    level->Release();
    d->SetTexture(0, texture);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    GraphicsVertexBuffer* vb = nullptr;
    d->CreateVertexBuffer(36, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, &vb);
    void* data = nullptr;
    vb->Lock(&data, D3DLOCK_DISCARD);
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(data, triangle, sizeof triangle);
    vb->Unlock();
    const GraphicsVertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    GraphicsVertexDeclaration* decl = nullptr;
    d->CreateVertexDeclaration(elements, &decl);
    uint32_t count = 0;
    decl->GetDeclaration(nullptr, &count);
    const uint32_t vsCode[] = {VertexShaderVersion(3, 0), 0x0000FFFF};
    const uint32_t psCode[] = {PixelShaderVersion(3, 0), 0x0000FFFF};
    GraphicsVertexShader* vs = nullptr;
    GraphicsPixelShader* ps = nullptr;
    d->CreateVertexShader(vsCode, sizeof vsCode, &vs);
    d->CreatePixelShader(psCode, sizeof psCode, &ps);
    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    d->BeginScene();
    d->BeginPerfEvent(0xFFFF00FF, u"Shadow Map");
    const GraphicsViewport viewport{0, 0, 32, 16, 0.0f, 1.0f};
    d->SetViewport(&viewport);
    d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    d->SetVertexDeclaration(decl);
    d->SetStreamSource(0, vb, 0, 12);
    d->SetVertexShader(vs);
    d->SetPixelShader(ps);
    d->SetVertexShaderConstantF(4, constants, 2);
    d->SetPixelShaderConstantF(0, constants, 2);
    d->SetRenderState(D3DRS_CULLMODE, 1);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1); // refused: past the buffer
    d->EndPerfEvent();
    d->EndScene();
    backend.LoseDeviceAtPresent(1, 1);
    d->Present(nullptr);
    d->TestCooperativeLevel();
    d->TestCooperativeLevel();
    vb->Release();
    GraphicsSurface* backBuffer = nullptr;
    d->GetRenderTarget(0, &backBuffer);
    GraphicsSurfaceDesc desc;
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    d->Reset(&p);
    d->Present(nullptr);

    GraphicsSurface* target = nullptr;
    GraphicsSurface* readBack = nullptr;
    d->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, 0, 0, false, &target);
    d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readBack);
    d->SetRenderTarget(0, target);
    d->Clear(D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    d->GetRenderTargetData(target, readBack);
    readBack->LockRect(&locked, D3DLOCK_READONLY);
    readBack->UnlockRect();
    for (GraphicsObject* o :
         std::initializer_list<GraphicsObject*>{target, readBack, texture, decl, vs, ps, d, system})
        o->Release();
}

// The whole session replayed on a backend with the same profile and the same scheduled loss gives the
// same log, record for record.
TEST(CallLogReplay, ALogReproducesItself) {
    RecordingBackend original(MakeCapsProfile(CapsProfileKind::eOpenGL));
    RunSession(original);
    ASSERT_EQ(original.GetLiveCounts().GetTotal(), 0);
    ASSERT_GT(original.GetLog().GetSize(), 60u);
    RecordingBackend replayed(MakeCapsProfile(CapsProfileKind::eOpenGL));
    // The session asks for its loss right before its first Present; scheduling it from the start
    // reaches the same Present.
    replayed.LoseDeviceAtPresent(1, 1);
    const ReplayReport report =
        ReplayCallLog(original.GetLog(), [&](uint32_t v) { return replayed.CreateSystem(v); });
    EXPECT_EQ(report.mSkipped, 0u);
    EXPECT_EQ(report.mResultMismatches, 0u);
    ASSERT_EQ(replayed.GetLog().GetSize(), original.GetLog().GetSize());
    for (size_t i = 0; i < original.GetLog().GetSize(); ++i)
        ASSERT_EQ(replayed.GetLog()[i], original.GetLog()[i])
            << i << ": " << replayed.GetLog()[i].Format() << " / " << original.GetLog()[i].Format();
    EXPECT_EQ(replayed.GetLiveCounts().GetTotal(), 0);
}

// Damaged records (an object never made, missing arguments, a call on the wrong kind of object, a call
// number beyond the list) are skipped; the rest replays.
TEST(CallLogReplay, DamagedRecordsAreSkipped) {
    RecordingBackend original(MakeCapsProfile(CapsProfileKind::eShaderModel3));
    char window = 0;
    GraphicsSystem* system = original.CreateSystem(kGraphicsSdkVersion);
    GraphicsPresentParameters p = RigParameters(&window);
    GraphicsDevice* d = nullptr;
    system->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &d);
    d->Release();
    system->Release();

    CallLog damaged;
    const CallLog& log = original.GetLog();
    for (size_t i = 0; i + 2 < log.GetSize(); ++i)
        damaged.Append(log[i]); // all but the two releases
    CallRecord unknownObject = log[1];
    unknownObject.mTarget = 999;
    damaged.Append(unknownObject);
    CallRecord shortCreate = log[1];
    shortCreate.mArgs.resize(3);
    damaged.Append(shortCreate);
    CallRecord wrongKind = log[1];
    wrongKind.mCall = GraphicsCall::LockRect;
    damaged.Append(wrongKind);
    CallRecord beyond = log[1];
    beyond.mCall = GraphicsCall(0x7FFF);
    damaged.Append(beyond);
    damaged.Append(log[log.GetSize() - 2]);
    damaged.Append(log[log.GetSize() - 1]);

    RecordingBackend replayed(MakeCapsProfile(CapsProfileKind::eShaderModel3));
    const ReplayReport report = ReplayCallLog(damaged, [&](uint32_t v) { return replayed.CreateSystem(v); });
    EXPECT_EQ(report.mSkipped, 4u);
    EXPECT_EQ(report.mReplayed, log.GetSize());
    EXPECT_EQ(replayed.GetLiveCounts().GetTotal(), 0);
}

// A replay whose factory makes no system differs from a log whose system was made: the difference is
// counted, not hidden behind the calls that then cannot be replayed.
TEST(CallLogReplay, ASystemTheReplayCannotMakeDiffers) {
    RecordingBackend original(MakeCapsProfile(CapsProfileKind::eShaderModel3));
    GraphicsSystem* system = original.CreateSystem(kGraphicsSdkVersion);
    system->GetAdapterCount();
    system->Release();
    const ReplayReport report =
        ReplayCallLog(original.GetLog(), [](uint32_t) -> GraphicsSystem* { return nullptr; });
    EXPECT_EQ(report.mReplayed, 1u);
    EXPECT_EQ(report.mResultMismatches, 1u);
    EXPECT_EQ(report.mSkipped, 2u);
}

// The text form names objects, formats, floats, flags, windows, byte sizes and text.
TEST(CallLog, TextForm) {
    RecordingRig rig;
    rig.mBackend.GetLog().Clear();
    GraphicsTexture* t = nullptr;
    rig.mpDevice->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t);
    rig.mpDevice->Clear(D3DCLEAR_TARGET, 0xFF000000, 0.25f, 0);
    rig.mpDevice->BeginPerfEvent(0xFFFFFFFF, u"Render Pass 3");
    EXPECT_EQ(rig.Recording().GetPerfEventDepth(), 1);
    rig.mpDevice->EndPerfEvent();
    rig.mpDevice->EndPerfEvent();
    rig.mpDevice->SetTexture(16, t);
    const CallLog& log = rig.mBackend.GetLog();
    ASSERT_EQ(log.GetSize(), 6u);
    EXPECT_EQ(log[0].Format(), "#2 CreateTexture(64, 32, 1, 0x1, A8R8G8B8, 0) = OK -> #5");
    EXPECT_EQ(log[1].Format(), "#2 Clear(0x1, 0xFF000000, 0.25, 0) = OK");
    EXPECT_EQ(log[2].Format(), "#2 BeginPerfEvent(0xFFFFFFFF, \"Render Pass 3\") = 1");
    EXPECT_EQ(log[4].Format(), "#2 EndPerfEvent() = -1");
    EXPECT_EQ(log[5].Format(), "#2 SetTexture(16, #5) = INVALIDCALL");
    EXPECT_EQ(log.Filter(GraphicsCall::EndPerfEvent).size(), 2u);
    t->Release();
}

} // namespace
} // namespace cvtest
