// What the recording device keeps in its objects: locks, read-only locks, copies between pools and
// formats, clears within the viewport; and the checks on draws that read those contents.
#include "tests/render/graphics/RecordingRig.h"
#include "tests/support/FreedMemory.h"

#include "platform/graphics/recording/RecordingObjects.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

uint32_t Pixel(const RecordingSurface& s, uint32_t x, uint32_t y) {
    uint32_t value;
    std::memcpy(&value, &s.Contents()[size_t(y) * s.GetPitch() + size_t(x) * 4], 4);
    return value;
}

// Writes through a lock stay; writes through a read-only lock do not; a lock of a surface the device
// cannot map, a second lock and an unlock without a lock are refused.
TEST(RecordingContents, Locks) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    GraphicsSurface* surface = nullptr;
    ASSERT_EQ(d.CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface), D3D_OK);
    GraphicsLockedRect locked;
    ASSERT_EQ(surface->LockRect(&locked, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(surface->LockRect(&locked, 0), D3DERR_INVALIDCALL);
    static_cast<uint32_t*>(locked.pBits)[5] = 0x11223344;
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);

    ASSERT_EQ(surface->LockRect(&locked, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[5], 0x11223344u);
    static_cast<uint32_t*>(locked.pBits)[5] = 0;
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    EXPECT_EQ(Pixel(*static_cast<RecordingSurface*>(surface), 1, 1), 0x11223344u);

    GraphicsTexture* target = nullptr;
    GraphicsSurface* level = nullptr;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(level->LockRect(&locked, 0), D3DERR_INVALIDCALL) << "a render target maps only by copying";

    GraphicsVertexBuffer* vb = nullptr;
    void* data = nullptr;
    ASSERT_EQ(d.CreateVertexBuffer(32, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    EXPECT_EQ(vb->Lock(&data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL) << "discard needs a dynamic buffer";
    ASSERT_EQ(vb->Lock(&data, 0), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);

    vb->Release();
    level->Release();
    target->Release();
    surface->Release();
}

// A new surface reads as zeros, through its contents and through locks (a read-only lock that says it
// writes every byte included), until a writable lock that writes every byte: then it holds those bytes.
TEST(RecordingContents, NewSurfacesHoldZerosUntilWrittenWhole) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    // Level 0 is 8 x 4 pixels of 4 bytes, level 1 4 x 2.
    LeaveFreedBlocksHolding(0xA5, 128);
    LeaveFreedBlocksHolding(0xA5, 32);
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(d.CreateTexture(8, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    RecordingTexture& recorded = *static_cast<RecordingTexture*>(texture);
    const SurfaceBytes& level0 = recorded.GetLevel(0)->Contents();
    ASSERT_EQ(level0.size(), 128u);
    EXPECT_EQ(size_t(std::count(level0.begin(), level0.end(), uint8_t(0))), 128u);

    GraphicsSurface* level1 = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level1), D3D_OK);
    GraphicsLockedRect locked;
    ASSERT_EQ(level1->LockRect(&locked, D3DLOCK_READONLY | kGraphicsLockWritesWhole), D3D_OK);
    const uint8_t* const seen = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(std::count(seen, seen + 32, uint8_t(0)), 32);
    ASSERT_EQ(level1->UnlockRect(), D3D_OK);

    ASSERT_EQ(level1->LockRect(&locked, kGraphicsLockWritesWhole), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    for (int i = 0; i < 32; ++i)
        static_cast<uint8_t*>(locked.pBits)[i] = uint8_t(3 * i + 1);
    ASSERT_EQ(level1->UnlockRect(), D3D_OK);
    const RecordingSurface& written = *recorded.GetLevel(1);
    EXPECT_EQ(Pixel(written, 0, 0), 0x0A070401u);
    EXPECT_EQ(Pixel(written, 3, 1), 0x5E5B5855u);
    ASSERT_EQ(level1->LockRect(&locked, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[17], 52);
    ASSERT_EQ(level1->UnlockRect(), D3D_OK);

    // A standalone surface locked plainly: zeros.
    LeaveFreedBlocksHolding(0xA5, 64);
    GraphicsSurface* plain = nullptr;
    ASSERT_EQ(d.CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain), D3D_OK);
    ASSERT_EQ(plain->LockRect(&locked, 0), D3D_OK);
    const uint8_t* const bits = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(std::count(bits, bits + 64, uint8_t(0)), 64);
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);

    plain->Release();
    level1->Release();
    texture->Release();
}

// The two hardware copies take exactly their pools and one format; the converting copy changes
// format but not size.
TEST(RecordingContents, Copies) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    GraphicsSurface* staging = nullptr;
    GraphicsSurface* target = nullptr;
    GraphicsSurface* readBack = nullptr;
    GraphicsSurface* small565 = nullptr;
    GraphicsSurface* wrongSize = nullptr;
    ASSERT_EQ(d.CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    ASSERT_EQ(d.CreateRenderTarget(2, 2, D3DFMT_A8R8G8B8, 0, 0, false, &target), D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readBack), D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(2, 2, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &small565), D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wrongSize), D3D_OK);
    auto& stagingContents = static_cast<RecordingSurface*>(staging)->Contents();
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(stagingContents.data() + 4, &white, 4);

    EXPECT_EQ(d.UpdateSurface(target, staging), D3DERR_INVALIDCALL) << "the source must be system memory";
    EXPECT_EQ(d.UpdateSurface(small565, target), D3DERR_INVALIDCALL) << "one format";
    ASSERT_EQ(d.UpdateSurface(staging, target), D3D_OK);
    EXPECT_EQ(d.GetRenderTargetData(staging, readBack), D3DERR_INVALIDCALL) << "the source must be a target";
    ASSERT_EQ(d.GetRenderTargetData(target, readBack), D3D_OK);
    EXPECT_EQ(Pixel(*static_cast<RecordingSurface*>(readBack), 1, 0), white);

    EXPECT_EQ(d.LoadSurfaceFromSurface(wrongSize, readBack), D3DERR_INVALIDCALL) << "no stretching";
    ASSERT_EQ(d.LoadSurfaceFromSurface(small565, readBack), D3D_OK);
    const auto& converted = static_cast<RecordingSurface*>(small565)->Contents();
    EXPECT_EQ(converted[2] | converted[3] << 8, 0xFFFF);
    EXPECT_EQ(converted[0] | converted[1] << 8, 0x0000);

    for (GraphicsSurface* s : {staging, target, readBack, small565, wrongSize})
        s->Release();
}

// A compressed level smaller than one block is staged in a surface rounded up to the block: the two
// hold the same block, which copies both ways; a surface of more blocks still does not.
TEST(RecordingContents, LevelsBelowOneBlockCopyThroughTheirStaging) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    GraphicsTexture* texture = nullptr;
    GraphicsSurface* level = nullptr;
    GraphicsSurface* staging = nullptr;
    GraphicsSurface* twoBlocks = nullptr;
    ASSERT_EQ(d.CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK); // 2 x 2
    ASSERT_EQ(d.CreateOffscreenPlainSurface(4, 4, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    ASSERT_EQ(d.CreateOffscreenPlainSurface(8, 4, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &twoBlocks), D3D_OK);
    auto& block = static_cast<RecordingSurface*>(staging)->Contents();
    ASSERT_EQ(block.size(), 8u);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(0xA0 + i);
    const SurfaceBytes written = block;

    ASSERT_EQ(d.LoadSurfaceFromSurface(level, staging), D3D_OK);
    EXPECT_EQ(static_cast<RecordingSurface*>(level)->Contents(), written);
    std::fill(block.begin(), block.end(), uint8_t(0));
    ASSERT_EQ(d.LoadSurfaceFromSurface(staging, level), D3D_OK);
    EXPECT_EQ(block, written);
    EXPECT_EQ(d.LoadSurfaceFromSurface(twoBlocks, level), D3DERR_INVALIDCALL) << "no scaling";

    for (GraphicsSurface* s : {level, staging, twoBlocks})
        s->Release();
    texture->Release();
}

// Clears of the whole target, one after another and under a later clear of a corner, read back as if each
// had written every pixel at once; a depth-only clear of a format with unused bits keeps those bits.
TEST(RecordingContents, WholeTargetClearsReadBackInOrder) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    RecordingDevice& r = rig.Recording();
    const RecordingSurface& back = *r.GetBackBuffer();
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(back, 0, 0), 0x00405060u);
    EXPECT_EQ(Pixel(back, 63, 31), 0x00405060u);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF708090, 0.25f, 3), D3D_OK);
    const GraphicsViewport inner{2, 1, 3, 2, 0.0f, 1.0f};
    ASSERT_EQ(d.SetViewport(&inner), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0xFFA0B0C0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(back, 2, 1), 0x00A0B0C0u);
    EXPECT_EQ(Pixel(back, 5, 2), 0x00708090u);
    EXPECT_EQ(Pixel(back, 63, 31), 0x00708090u);
    const RecordingSurface& depth = *r.GetAutoDepthStencil();
    EXPECT_EQ(Pixel(depth, 40, 20), 0x40000003u);

    GraphicsSurface* d24x8 = nullptr;
    ASSERT_EQ(d.CreateDepthStencilSurface(64, 32, D3DFMT_D24X8, 0, 0, false, &d24x8), D3D_OK);
    SurfaceBytes& bytes = static_cast<RecordingSurface*>(d24x8)->Contents();
    std::fill(bytes.begin(), bytes.end(), uint8_t(0x5A));
    ASSERT_EQ(d.SetDepthStencilSurface(d24x8), D3D_OK);
    const GraphicsViewport whole{0, 0, 64, 32, 0.0f, 1.0f};
    ASSERT_EQ(d.SetViewport(&whole), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(*static_cast<RecordingSurface*>(d24x8), 10, 10), 0xFFFFFF5Au) << "the low byte is unused";
    ASSERT_EQ(d.SetDepthStencilSurface(nullptr), D3D_OK);
    d24x8->Release();
}

// Clears of corners over a clear of the whole target read back as if each had written its pixels at once,
// in the order made, also past the four corners the surface keeps unwritten (the fifth writes them out); a
// later clear of the whole target leaves nothing of earlier corners; a corner of a new target lies on zeros.
TEST(RecordingContents, CornerClearsOverAWholeClearReadBackInOrder) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    RecordingDevice& r = rig.Recording();
    const RecordingSurface& back = *r.GetBackBuffer();
    const RecordingSurface& depth = *r.GetAutoDepthStencil();
    const GraphicsViewport whole{0, 0, 64, 32, 0.0f, 1.0f};
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF101010, 0.25f, 3), D3D_OK);
    struct Corner {
        GraphicsViewport mViewport;
        uint32_t mColor;
    };
    const Corner corners[] = {{{0, 0, 8, 8, 0.0f, 1.0f}, 0xFF0000A1},
                              {{4, 4, 8, 8, 0.0f, 1.0f}, 0xFF0000B2},
                              {{6, 0, 4, 16, 0.0f, 1.0f}, 0xFF0000C3},
                              {{1, 1, 2, 2, 0.0f, 1.0f}, 0xFF0000D4},
                              {{5, 5, 1, 1, 0.0f, 1.0f}, 0xFF0000E5}};
    for (const Corner& corner : corners) {
        ASSERT_EQ(d.SetViewport(&corner.mViewport), D3D_OK);
        ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, corner.mColor, 1.0f, 0), D3D_OK);
    }
    ASSERT_EQ(d.SetViewport(&corners[3].mViewport), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 7), D3D_OK);
    struct Seen {
        uint32_t mX, mY, mColor;
    };
    const Seen seen[] = {{0, 0, 0xA1},   {3, 3, 0xA1},       {4, 4, 0xB2},      {6, 4, 0xC3},
                         {1, 1, 0xD4},   {2, 2, 0xD4},       {5, 5, 0xE5},      {7, 12, 0xC3},
                         {11, 11, 0xB2}, {12, 12, 0x101010}, {10, 0, 0x101010}, {63, 31, 0x101010}};
    for (const Seen& s : seen)
        EXPECT_EQ(Pixel(back, s.mX, s.mY), s.mColor) << s.mX << ", " << s.mY;
    EXPECT_EQ(Pixel(depth, 1, 1), 0x80000007u);
    EXPECT_EQ(Pixel(depth, 3, 1), 0x40000003u);
    EXPECT_EQ(Pixel(depth, 63, 31), 0x40000003u);

    ASSERT_EQ(d.SetViewport(&whole), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0), D3D_OK);
    ASSERT_EQ(d.SetViewport(&corners[0].mViewport), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0xFF0000F6, 1.0f, 0), D3D_OK);
    ASSERT_EQ(d.SetViewport(&whole), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0xFF303030, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(back, 0, 0), 0x303030u);
    EXPECT_EQ(Pixel(back, 7, 7), 0x303030u);

    GraphicsSurface* target = nullptr;
    ASSERT_EQ(d.CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, 0, 0, false, &target), D3D_OK);
    ASSERT_EQ(d.SetRenderTarget(0, target), D3D_OK);
    const GraphicsViewport middle{2, 2, 2, 2, 0.0f, 1.0f};
    ASSERT_EQ(d.SetViewport(&middle), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET, 0x80445566, 1.0f, 0), D3D_OK);
    const RecordingSurface& made = *static_cast<RecordingSurface*>(target);
    EXPECT_EQ(Pixel(made, 3, 3), 0x80445566u);
    EXPECT_EQ(Pixel(made, 1, 1), 0u);
    EXPECT_EQ(Pixel(made, 4, 3), 0u);
    ASSERT_EQ(d.SetRenderTarget(0, r.GetBackBuffer()), D3D_OK);
    target->Release();
}

// A clear writes only the viewport's rectangle: colour into every bound target, depth and stencil
// into the depth surface; stencil is refused on a depth format without it.
TEST(RecordingContents, ClearsStayInTheViewport) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    RecordingDevice& r = rig.Recording();
    const GraphicsViewport corner{60, 30, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(d.SetViewport(&corner), D3DERR_INVALIDCALL) << "outside the 64 x 32 target";
    const GraphicsViewport inner{2, 1, 3, 2, 0.0f, 1.0f};
    ASSERT_EQ(d.SetViewport(&inner), D3D_OK);
    ASSERT_EQ(d.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80FF0000, 0.5f, 7), D3D_OK);
    const RecordingSurface& back = *r.GetBackBuffer();
    EXPECT_EQ(Pixel(back, 2, 1), 0x00FF0000u) << "X8R8G8B8 stores no alpha";
    EXPECT_EQ(Pixel(back, 4, 2), 0x00FF0000u);
    EXPECT_EQ(Pixel(back, 5, 2), 0u);
    EXPECT_EQ(Pixel(back, 2, 0), 0u);
    const RecordingSurface& depth = *r.GetAutoDepthStencil();
    EXPECT_EQ(Pixel(depth, 3, 2), 0x80000007u);
    EXPECT_EQ(Pixel(depth, 0, 0), 0u);

    GraphicsSurface* d24x8 = nullptr;
    ASSERT_EQ(d.CreateDepthStencilSurface(64, 32, D3DFMT_D24X8, 0, 0, false, &d24x8), D3D_OK);
    ASSERT_EQ(d.SetDepthStencilSurface(d24x8), D3D_OK);
    EXPECT_EQ(d.Clear(D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(d.SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(d.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth surface bound";
    d24x8->Release();
}

// Draws are checked against what they read: the scene bracket, a declaration, streams that hold the
// vertices, indices that lie in the buffer and inside the range the draw names.
// A position-only declaration, a managed buffer of `vertices` positions and a managed 16-bit index
// buffer holding `indices`; all released when it goes.
struct IndexedDrawResources {
    IndexedDrawResources(GraphicsDevice& d, uint32_t vertices, const std::vector<uint16_t>& indices) {
        const GraphicsVertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        void* data = nullptr;
        mbMade = d.CreateVertexDeclaration(elements, &decl) == D3D_OK &&
                 d.CreateVertexBuffer(vertices * 12, 0, D3DPOOL_MANAGED, &vb) == D3D_OK &&
                 d.CreateIndexBuffer(uint32_t(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib) ==
                     D3D_OK &&
                 ib->Lock(&data, 0) == D3D_OK;
        if (mbMade) {
            std::memcpy(data, indices.data(), indices.size() * 2);
            mbMade = ib->Unlock() == D3D_OK;
        }
    }
    ~IndexedDrawResources() {
        for (GraphicsObject* made : {static_cast<GraphicsObject*>(decl), static_cast<GraphicsObject*>(vb),
                                     static_cast<GraphicsObject*>(ib)})
            if (made)
                made->Release();
    }
    GraphicsVertexDeclaration* decl = nullptr;
    GraphicsVertexBuffer* vb = nullptr;
    GraphicsIndexBuffer* ib = nullptr;
    bool mbMade = false;
};

TEST(RecordingContents, DrawChecks) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    IndexedDrawResources made(d, 4, {0, 1, 2, 2, 3, 0});
    ASSERT_TRUE(made.mbMade);
    GraphicsVertexDeclaration* const decl = made.decl;
    GraphicsVertexBuffer* const vb = made.vb;
    GraphicsIndexBuffer* const ib = made.ib;

    EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside the scene";
    ASSERT_EQ(d.BeginScene(), D3D_OK);
    EXPECT_TRUE(rig.Recording().IsInScene());
    EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no declaration";
    d.SetVertexDeclaration(decl);
    EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream";
    d.SetStreamSource(0, vb, 0, 12);
    EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL) << "vertices 1..4 of 4";
    EXPECT_EQ(d.DrawPrimitive(0, 0, 1), D3DERR_INVALIDCALL) << "no primitive type 0";
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL) << "no indices";
    d.SetIndices(ib);
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL)
        << "index 3 outside";
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL)
        << "past the buffer";
    EXPECT_EQ(d.Present(nullptr), D3DERR_INVALIDCALL) << "inside the scene";
    ASSERT_EQ(d.EndScene(), D3D_OK);
    EXPECT_FALSE(rig.Recording().IsInScene());
    EXPECT_EQ(rig.Recording().GetDrawCount(), 2u);
    EXPECT_EQ(rig.Recording().GetBoundTexture(0), nullptr);
}

// The index check reads a buffer's indices once per change: a draw that passed keeps passing while the
// buffer stays as it is, and an index rewritten through a lock (or one left open for writing) is seen by
// the next draw; a read-only lock changes nothing. Many ranges of one buffer are told apart.
TEST(RecordingContents, IndexChecksFollowChangedIndices) {
    RecordingRig rig;
    GraphicsDevice& d = *rig.mpDevice;
    // Ten triangles: triangle t uses vertices t, t + 1 and t + 2.
    constexpr int kTriangles = 10;
    std::vector<uint16_t> indices;
    for (int t = 0; t < kTriangles; ++t)
        for (int c = 0; c < 3; ++c)
            indices.push_back(uint16_t(t + c));
    IndexedDrawResources made(d, 16, indices);
    ASSERT_TRUE(made.mbMade);
    GraphicsVertexDeclaration* const decl = made.decl;
    GraphicsVertexBuffer* const vb = made.vb;
    GraphicsIndexBuffer* const ib = made.ib;
    void* data = nullptr;
    ASSERT_EQ(d.BeginScene(), D3D_OK);
    d.SetVertexDeclaration(decl);
    d.SetStreamSource(0, vb, 0, 12);
    d.SetIndices(ib);

    // Each triangle alone names exactly its three vertices: more ranges than the check remembers.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t t = 0; t < kTriangles; ++t) {
            EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, t, 3, t * 3, 1), D3D_OK) << t;
            EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, t + 1, 3, t * 3, 1), D3DERR_INVALIDCALL)
                << "vertex " << t << " below the range";
            EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, t, 2, t * 3, 1), D3DERR_INVALIDCALL)
                << "vertex " << t + 2 << " past the range";
        }
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 12, 0, 10), D3D_OK);

    // Index 7 of the first triangle: the same draw now names a vertex outside 0..2.
    ASSERT_EQ(ib->Lock(&data, 0), D3D_OK);
    static_cast<uint16_t*>(data)[1] = 7;
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 1), D3D_OK);

    // While the lock is open, each write is seen by the next draw.
    ASSERT_EQ(ib->Lock(&data, 0), D3D_OK);
    static_cast<uint16_t*>(data)[1] = 1;
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    static_cast<uint16_t*>(data)[1] = 9;
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    static_cast<uint16_t*>(data)[1] = 1;
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);

    // What a read-only lock's holder writes never reaches the buffer.
    ASSERT_EQ(ib->Lock(&data, D3DLOCK_READONLY), D3D_OK);
    static_cast<uint16_t*>(data)[1] = 9;
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    EXPECT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    ASSERT_EQ(d.EndScene(), D3D_OK);
}

// Shader constants land in the stage's registers, whole registers at a time, and stay within them.
TEST(RecordingContents, ShaderConstants) {
    RecordingRig rig;
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(rig.mpDevice->SetVertexShaderConstantF(255, values, 1), D3D_OK);
    EXPECT_EQ(rig.mpDevice->SetVertexShaderConstantF(255, values, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(rig.mpDevice->SetPixelShaderConstantF(222, values, 2), D3D_OK);
    EXPECT_EQ(rig.mpDevice->SetPixelShaderConstantF(223, values, 2), D3DERR_INVALIDCALL)
        << "224 on shader model 3";
    EXPECT_EQ(rig.mpDevice->SetPixelShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
    // A count beyond the registers is refused without reading the data: the caller's array may hold
    // far less than the count says.
    EXPECT_EQ(rig.mpDevice->SetVertexShaderConstantF(250, values, 64), D3DERR_INVALIDCALL);
    EXPECT_EQ(rig.mpDevice->SetPixelShaderConstantF(200, values, 64), D3DERR_INVALIDCALL);
    const CallLog& log = rig.mBackend.GetLog();
    ASSERT_GE(log.GetSize(), 2u);
    for (size_t i = log.GetSize() - 2; i < log.GetSize(); ++i)
        EXPECT_TRUE(log[i].mArgs.back().mBytes.empty()) << log[i].Format();
    EXPECT_EQ(std::memcmp(rig.Recording().GetVertexShaderConstants() + 255 * 4, values, 16), 0);
    EXPECT_EQ(std::memcmp(rig.Recording().GetPixelShaderConstants() + 222 * 4, values, 32), 0);
}

// A declaration answers its elements with the end element, and its count first when asked.
TEST(RecordingContents, DeclarationAnswersItsElements) {
    RecordingRig rig;
    const GraphicsVertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {1, 8, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_COLOR, 0},
                                              {kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    GraphicsVertexDeclaration* decl = nullptr;
    ASSERT_EQ(rig.mpDevice->CreateVertexDeclaration(elements, &decl), D3D_OK);
    uint32_t count = 0;
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 3u);
    GraphicsVertexElement out[3];
    count = 2;
    EXPECT_EQ(decl->GetDeclaration(out, &count), D3DERR_INVALIDCALL);
    count = 3;
    ASSERT_EQ(decl->GetDeclaration(out, &count), D3D_OK);
    EXPECT_EQ(std::memcmp(out, elements, sizeof elements), 0);
    decl->Release();
}

} // namespace
} // namespace cvtest
