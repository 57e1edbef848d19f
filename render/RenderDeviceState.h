// The render device's module-level state, shared by the files that implement RenderDevice.
#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsStructs.h"
#include "render/RenderDevice.h"
#include "render/SurfaceFormat.h"

struct RenderDeviceState {
    platform::GraphicsSystem* mpSystem = nullptr; // made once, kept across resets
    platform::GraphicsDevice* mpDevice = nullptr; // null until the first successful creation
    platform::GraphicsCaps mCaps;
    platform::GraphicsPresentParameters mParameters;
    // The focus and presentation window; replaced by each creation given a window.
    void* mpWindowHandle = nullptr;
    uint32_t mAdapter = 0;
    uint32_t mDisplayFormat = 0; // the format every format check is made against
    bool mbUsable = true;        // false while the device is lost
    bool mbReady = false;        // false while CreateDevice runs, true after it succeeded
    bool mbInScene = false;
    bool mbSRGBActive = false;
    // Index: engine surface format; value: the device's format (0 = none).
    uint32_t mSurfaceFormats[kSurfaceFormatCount] = {};
    uint32_t mDummyColorFormat = 0;
    // Index: engine vertex component type; value: the type the GPU receives it in.
    int32_t mVertexTypes[kVertexComponentTypeCount] = {};
    RenderSettings mSettings;
    bool mbFXAntiAliasing = false;
    int32_t mFXAntiAliasingType = 0;
    // The gamma scripts set and read back (nothing draws with it), from the value games start with.
    static constexpr float kInitialGamma = 0.5f;
    float mGamma = kInitialGamma;
    // Once per process: the first creation chooses the render quality level.
    bool mbQualityLevelChosen = false;
    // A failed reset is reported once until a reset succeeds again.
    bool mbResetFailureReported = false;
};

RenderDeviceState& GetRenderDeviceState();

// Steps of CreateDevice kept in their own files.
void DetectRenderCapabilities();
void FillVertexTypeTable();
void BindRenderKeyCallbacks();
// Target binding around creation, reset, the scene's end and shutdown (RenderTargetBinding.cpp).
// Forgets the current set and viewport, empties the target stack, deletes the back-buffer and
// depth-stencil wrappers and releases the dummy colour surfaces.
void ForgetTargets();
void ForgetCurrentTargetSet();
// Wraps the device's back buffer and depth-stencil surface (either may be null) in the two wrappers
// (kinds eTargetKind_Color and eTargetKind_Depth24), which take references of their own.
void WrapDeviceTargets(platform::GraphicsSurface* backBuffer, platform::GraphicsSurface* depthStencil);
