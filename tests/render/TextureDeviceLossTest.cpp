// Textures around a device reset: dynamic textures give up their default-pool objects before it and are
// made again after it, other textures keep theirs; file reads queued for a texture are cancelled when it
// loses its device objects or is reset.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/AsyncFileRequest.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/Callbacks.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "render/C3RenderResource.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

class TextureDeviceLoss : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    }

    static bool Make(C3Texture& t, int32_t usage, int32_t width, int32_t height) {
        TextureCreateParams p;
        p.mFormat = eSurface_ARGB8;
        p.mUsage = usage;
        p.mWidth = width;
        p.mHeight = height;
        return t.CreateTexture(p);
    }

    static GraphicsSurfaceDesc LevelDesc(const C3Texture& t, uint32_t mip) {
        GraphicsSurfaceDesc desc{};
        if (GraphicsTexture* const texture = t.GetD3DTexture()) {
            EXPECT_TRUE(Succeeded(texture->GetLevelDesc(mip, &desc)));
        }
        return desc;
    }
};

// Across a reset (which the recording device refuses while default-pool objects live) a dynamic texture
// goes and comes back in the default pool with its size, format, mip chain and memory count, and can be
// locked again; an open lock was closed first. A managed texture keeps the very same device texture.
TEST_F(TextureDeviceLoss, DynamicTexturesAreMadeAgainAcrossAReset) {
    C3Texture dynamicTexture;
    ASSERT_TRUE(Make(dynamicTexture, eResourceUsage_Dynamic, 20, 12));
    C3Texture managedTexture;
    ASSERT_TRUE(Make(managedTexture, eResourceUsage_Static, 8, 8));
    GraphicsTexture* const managed = managedTexture.GetD3DTexture();
    const uint32_t size = dynamicTexture.GetSize();
    ASSERT_NE(dynamicTexture.Lock({eSurface_Unknown, 0, false, true}), nullptr);

    C3RenderResource::ReleaseAllDeviceObjects();
    EXPECT_FALSE(dynamicTexture.IsLocked());
    EXPECT_EQ(dynamicTexture.GetD3DTexture(), nullptr);
    EXPECT_EQ(dynamicTexture.GetSize(), 0u);
    EXPECT_EQ(managedTexture.GetD3DTexture(), managed);
    C3RenderResource::RecreateAllDeviceObjects();

    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    ASSERT_EQ(Backend().GetLog().Filter(GraphicsCall::Reset).back().mResult, D3D_OK)
        << "nothing of the default pool outlived the release";
    ASSERT_NE(dynamicTexture.GetD3DTexture(), nullptr);
    EXPECT_EQ(managedTexture.GetD3DTexture(), managed);
    const GraphicsSurfaceDesc desc = LevelDesc(dynamicTexture, 0);
    EXPECT_EQ(desc.Width, 20u);
    EXPECT_EQ(desc.Height, 12u);
    EXPECT_EQ(desc.Pool, uint32_t(D3DPOOL_DEFAULT));
    EXPECT_EQ(desc.Usage, uint32_t(D3DUSAGE_DYNAMIC));
    EXPECT_EQ(dynamicTexture.GetD3DTexture()->GetLevelCount(), 5u);
    EXPECT_EQ(dynamicTexture.mNumMipLevels, 5u);
    EXPECT_EQ(dynamicTexture.mSurfaceFormat, eSurface_ARGB8);
    EXPECT_EQ(dynamicTexture.GetSize(), size);
    EXPECT_NE(dynamicTexture.Lock({eSurface_Unknown, 4, false, true}), nullptr);
    dynamicTexture.Unlock();

    // A texture reset or emptied before the device comes back is not made again.
    dynamicTexture.Reset();
    C3RenderResource::ReleaseAllDeviceObjects();
    C3RenderResource::RecreateAllDeviceObjects();
    EXPECT_EQ(dynamicTexture.GetD3DTexture(), nullptr);
    ASSERT_TRUE(Make(dynamicTexture, eResourceUsage_Dynamic, 4, 4));
    C3RenderResource::ReleaseAllDeviceObjects();
    dynamicTexture.FreeDeviceObjects();
    C3RenderResource::RecreateAllDeviceObjects();
    EXPECT_EQ(dynamicTexture.GetD3DTexture(), nullptr);
}

// Queued reads made for a texture are cancelled, their callbacks told "not done", when the texture loses
// its device objects (whatever its usage) and when it is reset; reads of other owners stay queued.
TEST_F(TextureDeviceLoss, QueuedFileReadsAreCancelled) {
    TempDir temp;
    temp.WriteFile("body.bin", "texture bytes");
    FileSysBase fileSys(FileSysBase::WorkerMode::Manual);
    DirectoryWin32* const folder = new DirectoryWin32(String(temp.Path()), false);
    fileSys.AddDirectory(folder, false);

    struct Deliveries {
        std::vector<std::pair<uintptr_t, bool>> mResults;
        void Record(const AsyncFileResult& r) { mResults.emplace_back(r.mOwnerKey, r.mbDone); }
    } deliveries;
    const auto queue = [&](uintptr_t owner) {
        AsyncFileResult params;
        params.mFileName = "body.bin";
        params.mOwnerKey = owner;
        AsyncFileRequest* const request = fileSys.QueueAsyncRead(params);
        ASSERT_NE(request, nullptr);
        request->AddCallback(NewCallback(&deliveries, &Deliveries::Record));
    };

    C3Texture managed;
    ASSERT_TRUE(Make(managed, eResourceUsage_Static, 4, 4));
    C3Texture other;
    queue(managed.GetFileRequestOwner());
    queue(other.GetFileRequestOwner());
    C3RenderResource::ReleaseAllDeviceObjects();
    C3RenderResource::RecreateAllDeviceObjects();
    const std::vector<std::pair<uintptr_t, bool>> afterLoss{{managed.GetFileRequestOwner(), false},
                                                            {other.GetFileRequestOwner(), false}};
    EXPECT_EQ(deliveries.mResults, afterLoss);
    EXPECT_NE(managed.GetD3DTexture(), nullptr) << "a managed texture keeps its device objects";

    deliveries.mResults.clear();
    queue(managed.GetFileRequestOwner());
    queue(other.GetFileRequestOwner());
    managed.Reset();
    EXPECT_EQ(deliveries.mResults,
              (std::vector<std::pair<uintptr_t, bool>>{{managed.GetFileRequestOwner(), false}}));
    ASSERT_TRUE(fileSys.RunWorkerStep());
    EXPECT_FALSE(fileSys.RunWorkerStep());
    fileSys.DispatchAsyncResults();
    ASSERT_EQ(deliveries.mResults.size(), 2u);
    EXPECT_EQ(deliveries.mResults[1], std::make_pair(other.GetFileRequestOwner(), true));

    fileSys.Shutdown();
    delete folder;
}

} // namespace
} // namespace cvtest
