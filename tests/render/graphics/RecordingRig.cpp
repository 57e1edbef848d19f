// The graphics layer tests' rig.
#include "tests/render/graphics/RecordingRig.h"

#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {

// Sets up one small windowed device on a recording backend for a test, then releases device and
// system in turn and fails the test if the backend still counts live objects.
GraphicsPresentParameters RigParameters(void* window) {
    GraphicsPresentParameters p;
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 32;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = true;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

RecordingRig::RecordingRig(const CapsProfile& profile, const RecordingOptions& options)
    : mBackend(profile, options) {
    mpSystem = mBackend.CreateSystem(kGraphicsSdkVersion);
    GraphicsPresentParameters p = RigParameters(&mWindow);
    // EXPECT records a failure but lets the constructor finish, so mpDevice can stay null.
    EXPECT_EQ(mpSystem->CreateDevice(0, D3DDEVTYPE_HAL, &mWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                     &mpDevice),
              D3D_OK);
}

RecordingRig::~RecordingRig() {
    if (mpDevice)
        mpDevice->Release();
    mpSystem->Release();
    // The count comes after both releases, or the rig's own objects would show up; mBackend, a
    // member, outlives this body.
    EXPECT_EQ(mBackend.GetLiveCounts().GetTotal(), 0) << "the test left objects alive";
}

} // namespace cvtest
