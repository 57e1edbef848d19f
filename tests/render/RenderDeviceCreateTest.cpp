// Device creation: the exact call sequence on a full shader-model-3 card, and per caps profile the
// capability bits, the device's surface-format and vertex-type tables, the fallbacks and the report.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/Vector.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "render/RenderDevice.h"
#include "render/SurfaceFormat.h"

#include <gtest/gtest.h>
#include <limits>

using namespace platform;

namespace cvtest {
namespace {

using RenderDeviceCreate = RenderDeviceTest;

// The formats a creation checked, in order: "D16" for a format check, "NULL/D16" for a depth match.
std::string FormatChecks(const CallLog& log) {
    std::string checks;
    char buffer[16];
    for (const CallRecord& r : log.GetRecords()) {
        if (r.mCall != GraphicsCall::CheckDeviceFormat && r.mCall != GraphicsCall::CheckDepthStencilMatch)
            continue;
        if (!checks.empty())
            checks += ' ';
        if (r.mCall == GraphicsCall::CheckDepthStencilMatch)
            checks += std::string(GetGraphicsFormatName(r.mArgs[3].mValue, buffer)) + "/";
        checks += GetGraphicsFormatName(r.mArgs.back().mValue, buffer);
    }
    return checks;
}

// The whole first creation of a windowed device, call for call: adapter choice, display mode, device
// with hardware vertex processing, the capability and format checks in the order their bits are set,
// then the common tail (sRGB write state, lighting off, the wrapped swap-chain surfaces, anisotropy on
// every sampler, managed resources evicted, the back buffer bound and cleared).
TEST_F(RenderDeviceCreate, CallSequenceOnShaderModel3) {
    SetWindowed(true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    std::vector<std::string> expected = {
        "CreateSystem(32) = OK -> #1",
        "GetAdapterCount() = 1",
        "GetAdapterIdentifier(0, 0x0) = OK",
        "GetDeviceCaps(0, 1) = OK",
        "GetAdapterDisplayMode(0) = OK",
        "CreateDevice(0, 1, window1, 0x52, 800, 450, X8R8G8B8, 1, 0, 0, 1, window1, true, true, D24S8, 0x1, "
        "0, "
        "0x80000000) = OK -> #2",
        "GetDeviceCaps() = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x0, 1, NVDB) = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x2, 3, D16) = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x2, 3, D24X8) = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x1, 1, NULL) = OK",
        "CheckDepthStencilMatch(0, 1, X8R8G8B8, NULL, D16) = OK",
        "CheckDepthStencilMatch(0, 1, X8R8G8B8, NULL, D24X8) = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x2, 3, INTZ) = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x2, 3, DF16) = NOTAVAILABLE",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x1, 3, R16F) = OK",
        "CheckDeviceFormat(0, 1, X8R8G8B8, 0x1, 3, G16R16F) = OK",
        "SetRenderState(194, 0) = OK",
        "SetRenderState(137, 0) = OK",
        "GetRenderTarget(0) = OK -> #3",
        "GetDepthStencilSurface() = OK -> #4",
        // The back-buffer and depth-stencil wrappers take references of their own.
        "AddRef() = 2",
        "GetDesc() = OK",
        "AddRef() = 2",
        "GetDesc() = OK",
        "Release() = 1",
        "Release() = 1",
    };
    for (int sampler = 0; sampler < 16; ++sampler)
        expected.push_back("SetSamplerState(" + std::to_string(sampler) + ", 10, 4) = OK");
    // The back buffer bound with its depth-stencil surface and cleared: colour, depth and stencil.
    for (const char* tail :
         {"EvictManagedResources() = OK", "GetDesc() = OK", "SetDepthStencilSurface(#4) = OK",
          "SetRenderTarget(0, #3) = OK", "SetRenderTarget(1, null) = OK", "SetRenderTarget(2, null) = OK",
          "SetRenderTarget(3, null) = OK", "Clear(0x7, 0x0, 1, 0) = OK"})
        expected.push_back(tail);
    EXPECT_EQ(CallTexts(Backend().GetLog()), expected);
    EXPECT_TRUE(RenderDevice::IsReady());
    EXPECT_FALSE(RenderDevice::IsSRGBActive());
    int32_t width = 0;
    int32_t height = 0;
    GetRenderDeviceSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 450);
    const Rect client = Window().GetClientRect();
    EXPECT_EQ(client.right - client.left, 800) << "the window's client area takes the window size";
    EXPECT_EQ(client.bottom - client.top, 450);
    EXPECT_FALSE(static_cast<HeadlessWindow*>(Window().GetNativeWindow())->IsFullScreenStyle());
}

// Per profile: what the device can do and the tables it fills. A wrong check would turn a shadow map
// or a readable depth target into a format the card cannot make.
TEST_F(RenderDeviceCreate, ProfilesGiveCapabilitiesAndTables) {
    // Depth formats per engine format, half-float targets, and the dummy colour format.
    struct Formats {
        uint32_t pcf16, pcf24, depth16, depth24, depthStencil32, r16f, rg16f, dummyColor;
    };
    struct Case {
        CapsProfileKind profile;
        const char* checks;
        uint32_t capabilities;
        Formats formats;
        int32_t vertexTypes[kVertexComponentTypeCount];
    };
    const Formats full = {D3DFMT_D16,  D3DFMT_D24X8, D3DFMT_INTZ,    D3DFMT_INTZ,
                          D3DFMT_INTZ, D3DFMT_R16F,  D3DFMT_G16R16F, D3DFMT_NULL};
    const Formats depthFetch = {0, 0,           D3DFMT_DF16,    D3DFMT_DF24,
                                0, D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A8R8G8B8};
    const Formats minimum = {0, 0, 0, 0, 0, D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A8R8G8B8};
    // OpenGL: readable depth through the emulated INTZ, no hardware shadow comparison.
    const Formats openGl = {0,           0,           D3DFMT_INTZ,    D3DFMT_INTZ,
                            D3DFMT_INTZ, D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_NULL};
    const Case cases[] = {
        {CapsProfileKind::eShaderModel3,
         "NVDB D16 D24X8 NULL NULL/D16 NULL/D24X8 INTZ DF16 R16F G16R16F",
         0x3FF,
         full,
         {0, 1, 4, 3, 4, 5, 1, 1, 8, 9, 1}},
        {CapsProfileKind::eShaderModel3DepthFetch,
         "NVDB D16 NULL INTZ DF16 DF24 R16F G16R16F",
         0x3E2,
         depthFetch,
         {0, 1, 4, 3, 4, 5, 1, 1, 8, 9, 1}},
        {CapsProfileKind::eShaderModel2Minimum,
         "NVDB D16 NULL INTZ DF16 R16F G16R16F",
         0x080,
         minimum,
         {0, 1, 1, 1, 1, 1, 1, 1, 8, 9, 1}},
        {CapsProfileKind::eOpenGL,
         "NVDB D16 NULL NULL/D16 NULL/D24X8 INTZ DF16 R16F G16R16F",
         0x3EE,
         openGl,
         {0, 1, 4, 3, 4, 5, 1, 1, 8, 9, 1}},
    };
    for (const Case& c : cases) {
        RenderDevice::Shutdown();
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        UseProfile(c.profile);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window())) << Backend().GetProfile().mName;
        SCOPED_TRACE(Backend().GetProfile().mName);
        EXPECT_EQ(FormatChecks(Backend().GetLog()), c.checks);
        EXPECT_EQ(GetRenderSurfaceMetrics().mCapabilityMask, c.capabilities);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_DepthPCF16), c.formats.pcf16);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_DepthPCF24), c.formats.pcf24);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_Depth16), c.formats.depth16);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_Depth24), c.formats.depth24);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_DepthStencil32), c.formats.depthStencil32);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_R16F), c.formats.r16f);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_RG16F), c.formats.rg16f);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_DXT5), D3DFMT_DXT5);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_RGBA32F), D3DFMT_A32B32G32R32F);
        EXPECT_EQ(RenderDevice::GetD3DFormat(eSurface_PVRTC4), 0u);
        EXPECT_EQ(RenderDevice::GetD3DFormat(kSurfaceFormatCount), 0u);
        EXPECT_EQ(RenderDevice::GetDummyColorFormat(), c.formats.dummyColor);
        for (int32_t type = 0; type < kVertexComponentTypeCount; ++type)
            EXPECT_EQ(RenderDevice::GetVertexType(type), c.vertexTypes[type]) << "type " << type;
        EXPECT_EQ(Backend().GetLastDevice()->GetBehaviorFlags(),
                  D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_FPU_PRESERVE);
        const uint32_t anisotropy = (c.capabilities & 0x200) ? 4 : 1;
        EXPECT_EQ(Backend().GetLastDevice()->GetSamplerStateValue(15, D3DSAMP_MAXANISOTROPY), anisotropy);
    }
}

// Below shader model 2.0 the hardware device is released, the software device too, and the creation
// reports the raw version words and fails; no capability is set.
TEST_F(RenderDeviceCreate, TooOldCardIsReported) {
    UseProfile(CapsProfileKind::eTooOld);
    SetWindowed(true);
    EXPECT_FALSE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(CallNames(Backend().GetLog(), 4),
              (std::vector<std::string>{"GetAdapterDisplayMode", "CreateDevice", "GetDeviceCaps", "Release",
                                        "CreateDevice", "GetDeviceCaps", "Release"}));
    EXPECT_EQ(Backend().GetLog()[8].mArgs[3].mValue,
              D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE);
    const ConsoleLineRecord line = ConsoleBase::Get().GetLastLine();
    EXPECT_EQ(line.mLevel, eConsoleError);
    EXPECT_EQ(line.mChannel, "");
    EXPECT_EQ(line.mText,
              "Failed to create Direct3D Device: Unknown Error\nVertex Shader FFFE0101, Pixel Shader "
              "FFFF0104\n");
    EXPECT_EQ(RenderDevice::GetDevice(), nullptr);
    EXPECT_FALSE(RenderDevice::IsReady());
    EXPECT_EQ(GetRenderSurfaceMetrics().mCapabilityMask, 0u);
}

// A refused hardware device falls back to software vertex processing with the capabilities of the
// adapter; the preference that forces software skips the hardware attempt altogether.
TEST_F(RenderDeviceCreate, SoftwareVertexProcessingFallbacks) {
    SetWindowed(true);
    Backend().GetFailures().Fail(GraphicsCall::CreateDevice, 0, 1, D3DERR_NOTAVAILABLE);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateDevice), 2u);
    EXPECT_EQ(Backend().GetLastDevice()->GetBehaviorFlags(),
              D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE);
    EXPECT_EQ(Backend().GetLog()[7].Format(), "#1 GetDeviceCaps(0, 1) = OK") << "caps of the adapter";

    RenderDevice::Shutdown();
    UseProfile(CapsProfileKind::eShaderModel3);
    Preferences().Set("Force software vertex processing", true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    const auto creates = Backend().GetLog().Filter(GraphicsCall::CreateDevice);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].mArgs[3].mValue, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE);
}

// Without a graphics system, or without the adapter's display mode, creation fails; the system that
// could not give its mode is released, so the next attempt makes a new one.
TEST_F(RenderDeviceCreate, NoSystemOrNoDisplayMode) {
    Backend().GetFailures().Fail(GraphicsCall::CreateSystem, 0, 1, D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(RenderDevice::GetSystem(), nullptr);

    Backend().GetFailures().Fail(GraphicsCall::GetAdapterDisplayMode, 0, 1, D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(RenderDevice::GetSystem(), nullptr);
    EXPECT_EQ(Backend().GetLiveCounts().mSystems, 0);

    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateSystem), 3u);
}

// The adapter is the first whose capabilities can be read; each adapter is identified on the way.
TEST_F(RenderDeviceCreate, FirstAdapterWithCapabilities) {
    CapsProfile profile = MakeCapsProfile(CapsProfileKind::eShaderModel3);
    profile.mAdapterCount = 3;
    UseProfile(profile);
    Backend().GetFailures().Fail(GraphicsCall::GetDeviceCaps, 0, 1, D3DERR_NOTAVAILABLE);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(CallNames(Backend().GetLog(), 1, 5),
              (std::vector<std::string>{"GetAdapterCount", "GetAdapterIdentifier", "GetDeviceCaps",
                                        "GetAdapterIdentifier", "GetDeviceCaps"}));
    EXPECT_EQ(Backend().GetLog().Filter(GraphicsCall::CreateDevice)[0].mArgs[0].mValue, 1u);
    EXPECT_EQ(RenderDevice::GetCaps().AdapterOrdinal, 1u);
}

// Full screen: a size the adapter does not offer becomes the closest one, the window size becomes
// 800 x 450, both are written back; the back buffer follows the desktop's format without its alpha, the
// device waits for the display's refresh, and the window takes the full-screen style.
TEST_F(RenderDeviceCreate, FullScreenCorrections) {
    CapsProfile profile = MakeCapsProfile(CapsProfileKind::eShaderModel3);
    profile.mDisplayMode.Format = D3DFMT_A8R8G8B8;
    UseProfile(profile);
    Preferences().Set("Fullscreen Size", Vector2{1000.0f, 700.0f});
    Preferences().Set("Window Size", Vector2{640.0f, 480.0f});
    HeadlessWindow& native = *static_cast<HeadlessWindow*>(Window().GetNativeWindow());
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    const GraphicsPresentParameters& p = Backend().GetLastDevice()->GetPresentParameters();
    EXPECT_FALSE(p.Windowed);
    EXPECT_EQ(p.BackBufferWidth, 1024u);
    EXPECT_EQ(p.BackBufferHeight, 768u);
    EXPECT_EQ(p.BackBufferFormat, uint32_t(D3DFMT_X8R8G8B8));
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    EXPECT_EQ(Preferences().Get<Vector2>("Fullscreen Size"), (Vector2{1024.0f, 768.0f}));
    EXPECT_EQ(Preferences().Get<Vector2>("Window Size"), (Vector2{800.0f, 450.0f}));
    EXPECT_EQ(GetRenderSurfaceMetrics().mFullscreenSize, (Vector2{1024.0f, 768.0f}));
    EXPECT_EQ(GetRenderSurfaceMetrics().mWindowSize, (Vector2{800.0f, 450.0f}));
    EXPECT_TRUE(native.IsFullScreenStyle());
}

// sRGB rendering needs "Gamma Correct" and every texture kind readable as sRGB: one missing (DXT5)
// leaves it off entirely, back-buffer writes included.
TEST_F(RenderDeviceCreate, SRGBNeedsEveryFormat) {
    Preferences().RenderingSystem().SetKeyValue(Symbol("Gamma Correct"), true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    EXPECT_TRUE(RenderDevice::IsSRGBActive());
    EXPECT_EQ(Backend().GetLastDevice()->GetRenderStateValue(D3DRS_SRGBWRITEENABLE), 1u);

    RenderDevice::Shutdown();
    CapsProfile profile = MakeCapsProfile(CapsProfileKind::eShaderModel3);
    for (FormatSupport& f : profile.mFormats)
        if (f.mFormat == D3DFMT_DXT5)
            f.mUsages &= ~D3DUSAGE_QUERY_SRGBREAD;
    UseProfile(profile);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    EXPECT_FALSE(RenderDevice::IsSRGBActive());
    EXPECT_EQ(Backend().GetLastDevice()->GetRenderStateValue(D3DRS_SRGBWRITEENABLE), 0u);
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CheckDeviceFormat), 6u + 8u)
        << "the write check and all five read checks, then the eight format checks of the capabilities";
}

// The renderer's settings file: what it holds is read, "Legacy Light Limits" and "Gamma Correct" start
// from their defaults at every creation.
TEST_F(RenderDeviceCreate, RendererSettings) {
    PropertySet& settingsFile = Preferences().RenderingSystem();
    settingsFile.SetKeyValue(Symbol("Legacy Light Limits"), false);
    settingsFile.SetKeyValue(Symbol("Extended Specular"), true);
    settingsFile.SetKeyValue(Symbol("Forced Alpha Enables Z Writes"), true);
    settingsFile.SetKeyValue(Symbol("Automatic Alpha Sort"), true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    const RenderSettings& settings = RenderDevice::GetSettings();
    EXPECT_FALSE(settings.mbLegacyLightLimits);
    EXPECT_TRUE(settings.mbExtendedSpecular);
    EXPECT_TRUE(settings.mbForcedAlphaEnablesZWrites);
    EXPECT_TRUE(settings.mbAutomaticAlphaSort);
    EXPECT_FALSE(settings.mbGammaCorrect);

    settingsFile.RemoveKey(Symbol("Legacy Light Limits"));
    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    EXPECT_TRUE(RenderDevice::GetSettings().mbLegacyLightLimits);
}

// Preference values come from files: one of the wrong type is ignored, full-screen sizes that are
// negative, not a number or beyond any screen become sizes that are none of these before they reach the
// device, and a window size with a side under a pixel is ignored.
TEST_F(RenderDeviceCreate, DamagedPreferences) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Preferences().Set("Windowed", int32_t(1));
    Preferences().Set("Fullscreen Size", Vector2{1e12f, nan});
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    const GraphicsPresentParameters& full = Backend().GetLastDevice()->GetPresentParameters();
    EXPECT_FALSE(full.Windowed) << "an int is no windowed flag";
    EXPECT_EQ(full.BackBufferWidth, 1920u) << "the closest mode to the widest size there can be";
    EXPECT_EQ(full.BackBufferHeight, 1080u);

    RenderDevice::Shutdown();
    Preferences().Set("Windowed", true);
    Preferences().Set("Window Size", Vector2{-640.0f, nan});
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    int32_t width = -1;
    int32_t height = -1;
    GetRenderDeviceSize(width, height);
    EXPECT_EQ(width, 800) << "a side under a pixel is no window size: the window keeps the one it had";
    EXPECT_EQ(height, 450);
    EXPECT_TRUE(Backend().GetLastDevice()->GetPresentParameters().Windowed);

    // A window size no memory holds: both devices are refused and the creation fails with its report.
    RenderDevice::Shutdown();
    Preferences().Set("Window Size", Vector2{60000.0f, 60000.0f});
    EXPECT_FALSE(RenderDevice::CreateDevice(&Window()));
    EXPECT_FALSE(RenderDevice::IsReady());
    EXPECT_EQ(RenderDevice::GetDevice(), nullptr);
    EXPECT_EQ(
        ConsoleBase::Get().GetLastLine().mText,
        "Failed to create Direct3D Device: Unknown Error\nVertex Shader FFFE0300, Pixel Shader FFFF0300\n");
}

} // namespace
} // namespace cvtest
