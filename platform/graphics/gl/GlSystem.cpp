// The OpenGL backend's system object: the fixed profile's adapter, capabilities, format checks and
// display modes, and devices on a headless or windowed context.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlBackend.h"
#include "platform/graphics/gl/GlContext.h"
#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/RecordingRules.h"

namespace platform::gl {
namespace {

// Answers adapter, format and display-mode queries from a capability profile that the system
// builds once in its constructor, without calling GL for them. Control enters through
// InstallGlBackend, which registers a factory, or directly through CreateGlSystem, which for the
// headless kind first proves that a context can be made. CreateDevice then checks the caller's
// parameters against the same profile, makes a new context and hands it to the device. The report
// function, installed kind and last device's renderer are shared by the whole process, so a report
// function must be set before the messages it should receive.
GlReportFunction gReport = nullptr;
// The registered factory gets only an SDK version, so the context kind reaches it through this
// variable.
GlContextKind gInstalledKind = GlContextKind::eHeadless;
std::string gDeviceRenderer;

class GlSystem final : public GraphicsSystem {
public:
    // An empty renderer, as a windowed system gets, leaves the profile's own description in place.
    GlSystem(GlContextKind kind, const std::string& renderer)
        : mKind(kind), mProfile(MakeCapsProfile(CapsProfileKind::eOpenGL)) {
        if (!renderer.empty())
            mProfile.mIdentifier.Description = renderer;
        // A window goes full screen in one of its display's own modes: the engine corrects its
        // full-screen size to the nearest of these.
        if (kind == GlContextKind::eSdlWindow)
            GetSdlDisplayModes(mProfile.mDisplayModes, mProfile.mDisplayMode);
    }

    uint32_t AddRef() override { return ++mRefs; }
    // Deletes the system at zero. The private destructor keeps other code from deleting it past
    // the count.
    uint32_t Release() override {
        const uint32_t count = mRefs > 0 ? --mRefs : 0;
        if (count == 0)
            delete this;
        return count;
    }
    uint32_t GetAdapterCount() override { return 1; }
    GraphicsResult GetAdapterIdentifier(uint32_t adapter, uint32_t,
                                        GraphicsAdapterIdentifier* identifier) override {
        if (adapter != 0 || !identifier)
            return D3DERR_INVALIDCALL;
        *identifier = mProfile.mIdentifier;
        return D3D_OK;
    }
    GraphicsResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GraphicsCaps* caps) override {
        if (adapter != 0 || deviceType != D3DDEVTYPE_HAL || !caps)
            return D3DERR_INVALIDCALL;
        *caps = mProfile.mCaps;
        return D3D_OK;
    }
    // The adapter's display format is ignored: support depends on the checked format, its usage
    // and the resource type alone.
    GraphicsResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t, uint32_t usage,
                                     uint32_t resourceType, uint32_t checkFormat) override {
        if (adapter != 0 || deviceType != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        return mProfile.Supports(checkFormat, usage, resourceType) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // With a real colour target, a supported depth format is accepted whatever the target is. Only
    // the target without storage is looked up in the profile's explicit list of pairs.
    GraphicsResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t, uint32_t target,
                                          uint32_t depth) override {
        if (adapter != 0 || deviceType != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        if (target != D3DFMT_NULL)
            return mProfile.Supports(depth, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE) ? D3D_OK
                                                                                     : D3DERR_NOTAVAILABLE;
        for (const auto& match : mProfile.mDepthStencilMatches)
            if (match.first == target && match.second == depth)
                return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    GraphicsResult GetAdapterDisplayMode(uint32_t adapter, GraphicsDisplayMode* mode) override {
        if (adapter != 0 || !mode)
            return D3DERR_INVALIDCALL;
        *mode = mProfile.mDisplayMode;
        return D3D_OK;
    }
    // Counts the modes of one format. An adapter other than 0 has none, so the result is 0 and not
    // an error.
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override {
        uint32_t count = 0;
        for (const GraphicsDisplayMode& m : mProfile.mDisplayModes)
            count += adapter == 0 && m.Format == format ? 1 : 0;
        return count;
    }
    // The index counts only modes of the requested format, because the decrement runs only after
    // the format matches. With modes of formats A, B, A, index 1 of A passes the first, skips B
    // and returns the third. Valid indices therefore run from 0 to GetAdapterModeCount minus 1.
    GraphicsResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index,
                                    GraphicsDisplayMode* displayMode) override {
        if (adapter != 0 || !displayMode)
            return D3DERR_INVALIDCALL;
        for (const GraphicsDisplayMode& m : mProfile.mDisplayModes)
            if (m.Format == format && index-- == 0) {
                *displayMode = m;
                return D3D_OK;
            }
        return D3DERR_INVALIDCALL;
    }
    GraphicsResult CreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow, uint32_t,
                                GraphicsPresentParameters* parameters, GraphicsDevice** device) override {
        if (adapter != 0 || deviceType != D3DDEVTYPE_HAL || !parameters || !device)
            return D3DERR_INVALIDCALL;
        // The work is done on a copy, and the caller's structure is overwritten only once the
        // device is ready. A failed call leaves both outputs as they were.
        GraphicsPresentParameters checked = *parameters;
        const GraphicsResult result = CheckPresentParameters(mProfile, checked);
        if (Failed(result))
            return result;
        std::string error;
        // A headless device ignores both windows. A windowed one prefers the window in the
        // parameters and falls back to the focus window.
        std::unique_ptr<GlContext> context =
            mKind == GlContextKind::eHeadless
                ? CreateHeadlessGlContext(&error)
                : CreateWindowGlContext(checked.hDeviceWindow ? checked.hDeviceWindow : focusWindow, &error);
        if (!context) {
            ReportGl(0, "OpenGL: no context for the device: %s\n", error.c_str());
            return D3DERR_NOTAVAILABLE;
        }
        ReportGl(1, "OpenGL device on %s\n", context->Describe().c_str());
        // GL strings can be read only with a context current, so this follows its creation. A
        // later device replaces the stored name.
        gDeviceRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // The context moves into the device here and the local pointer is empty afterwards, so the
        // lines that describe it have to come first.
        GlDevice* const made = new GlDevice(std::move(context), mProfile, checked);
        if (!made->Initialize()) {
            made->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        *parameters = checked;
        *device = made;
        return D3D_OK;
    }

private:
    ~GlSystem() override = default;

    GlContextKind mKind;
    CapsProfile mProfile;
    uint32_t mRefs = 1;
};

GraphicsSystem* CreateInstalled(uint32_t sdkVersion) {
    return CreateGlSystem(sdkVersion, gInstalledKind);
}

} // namespace

// Returns null for a foreign SDK version or when no headless context can be made. A windowed
// system is made without a trial, so a failure there shows up in CreateDevice.
GraphicsSystem* CreateGlSystem(uint32_t sdkVersion, GlContextKind kind) {
    if (sdkVersion != kGraphicsSdkVersion)
        return nullptr;
    std::string renderer;
    if (kind == GlContextKind::eHeadless) {
        // Whether a context can be made at all is known only by making one.
        std::string error;
        // The probe serves only as a test and as the source of the description. It is destroyed on
        // return, and each device makes its own context.
        const std::unique_ptr<GlContext> probe = CreateHeadlessGlContext(&error);
        if (!probe) {
            ReportGl(0, "OpenGL: no headless context: %s\n", error.c_str());
            return nullptr;
        }
        renderer = "OpenGL: " + probe->Describe();
    }
    return new GlSystem(kind, renderer);
}

// Calling this again changes the kind for systems created later. Existing ones keep theirs in
// mKind.
void InstallGlBackend(GlContextKind kind) {
    gInstalledKind = kind;
    SetGraphicsSystemFactory(&CreateInstalled);
}

std::string GetGlDeviceRenderer() {
    return gDeviceRenderer;
}

void SetGlReportFunction(GlReportFunction report) {
    gReport = report;
}

// Without a report function the message is dropped before any formatting is done.
void ReportGl(int level, const char* format, ...) {
    if (!gReport)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminating zero.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    gReport(level, text);
}

} // namespace platform::gl
