// RenderDevice: the engine's one graphics device and everything global to it: creation from the
// preferences and "rendering_system.prop" with its fallbacks, what the hardware can do (capability
// bits, the device's surface-format and vertex-type tables, sRGB), presentation, recovery after a lost
// device, the scene bracket, the viewport and clears, draws, profiler markers, display modes,
// out-of-memory handling through the object cache, and shutdown.
//
// A process-wide singleton of free functions over the graphics layer (platform/graphics/). The
// engine's "Rendering" step calls the frame driver, then Present and ResetIfNeeded. Main thread only.
//
// Its state outside this class lives in the render surface metrics (app/window/RenderSurfaceMetrics.h:
// windowed flag and sizes, device size, device-reset request, capability mask, clear colour, current
// viewport), which it reads and writes directly, as it calls the game window's own operations; the
// preferences are reached through the application's preference seams. Calls into later renderer parts
// go through RenderDeviceHooks.h.
//
// The application reaches the device through its render seams (InstallRenderSeams.h).
#pragma once
#include <cstdint>

struct C3RenderStateBlock;
class GameWindow;
class RenderTargetSet;
class String;
struct RenderClearParams;
struct RenderViewport;
struct Vector2;
template <class T> class DCArray;

namespace platform {
class GraphicsDevice;
class GraphicsSurface;
class GraphicsSystem;
struct GraphicsCaps;
} // namespace platform

// The settings of "rendering_system.prop", with their defaults.
struct RenderSettings {
    bool mbGammaCorrect = false;
    bool mbForcedAlphaEnablesZWrites = false; // read by the mesh drawing
    bool mbLegacyLightLimits = true;          // read by the light-group ranking
    bool mbExtendedSpecular = false;          // read by the light parameter block
    // Read with the others; nothing consults it.
    bool mbAutomaticAlphaSort = false;
};

class RenderDevice {
public:
    // The version the graphics system is made for.
    static constexpr uint32_t kSdkVersion = 32;
    // Shader model 2.0: the least the engine runs on.
    static constexpr uint32_t kMinVertexShaderVersion = 0xFFFE0200u;
    static constexpr uint32_t kMinPixelShaderVersion = 0xFFFF0200u;
    // Anisotropy is capped here whatever the hardware offers.
    static constexpr uint32_t kMaxAnisotropy = 4;
    // The size a windowed game window is given when the full-screen size had to be corrected.
    static constexpr float kCorrectedWindowWidth = 800.0f;
    static constexpr float kCorrectedWindowHeight = 450.0f;
    // The failure report is cut at this many characters.
    static constexpr int kReportCharacters = 1024;

    // ---- life ----
    // First creation or, when a device exists, reset; false when no usable device results. A non-null
    // window replaces the one remembered.
    static bool CreateDevice(GameWindow* window);
    // Presents the frame and tracks device loss.
    static void Present();
    // Performs a pending reset when the device can take it.
    static void ResetIfNeeded();
    // Releases everything; the device is gone for good. Answers true.
    static bool Shutdown();

    // ---- what the rest of the renderer reads ----
    // Null until the first successful creation.
    static platform::GraphicsDevice* GetDevice();
    static platform::GraphicsSystem* GetSystem();
    static const platform::GraphicsCaps& GetCaps();
    static bool IsReady();
    static bool IsUsable();
    // Gamma-correct rendering: back-buffer writes and texture reads are sRGB.
    static bool IsSRGBActive();
    // The device's format for an engine surface format; 0 when the device has none (or out of range).
    static uint32_t GetD3DFormat(int32_t surfaceFormat);
    // The colour format of the surfaces bound when a pass writes depth only.
    static uint32_t GetDummyColorFormat();
    // The component type in which the GPU receives an engine vertex component type.
    static int32_t GetVertexType(int32_t componentType);
    static const RenderSettings& GetSettings();
    // The preferences "FX anti-aliasing" and "FX anti-aliasing Type" as last set.
    static bool GetFXAntiAliasing();
    static int32_t GetFXAntiAliasingType();
    static void SetGamma(float gamma);
    static float GetGamma();

    // ---- frame ----
    // False when the scene was begun already.
    static bool BeginScene();
    static void EndScene();
    // Nothing happens when the viewport equals the current one in all six values (the render surface
    // metrics keep the current one and compare: SetViewportRect).
    static void SetViewport(const RenderViewport& viewport);
    // The device call alone, for the metrics once they found the viewport changed.
    static void SetDeviceViewport(const RenderViewport& viewport);
    static void ClearCurrentTargets(const RenderClearParams& clear);
    // A colour as a clear takes it: A<<24 | R<<16 | G<<8 | B, each channel clamped to [0, 1] and the
    // truncation of value x 255.
    static uint32_t PackClearColor(const float rgba[4]);
    // Primitive types 0 to 6 are the graphics layer's numbers; indexed draws use base vertex 0.
    static void DrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount);
    static void DrawIndexedPrimitive(int32_t type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount);
    // Only with the depth-bounds capability.
    static void SetDepthBounds(float zMin, float zMax);
    // A named profiler bracket in the colour of a render-event kind (RenderEventColor).
    static void BeginPerfEvent(int32_t colorIndex, const char* name);
    // A name already in the device's UTF-16: no conversion (the draw lists mark every item).
    static void BeginPerfEvent(int32_t colorIndex, const char16_t* name);
    static void EndPerfEvent();

    // ---- render targets (RenderTargetSet.h) ----
    // Binds a set: its depth target (none: no depth surface) when bindDepth, its four colour slots (an
    // empty slot 0 gets a dummy colour surface of the set's size) when bindColor; records the current
    // set and, as the device resets it when target 0 changes, the viewport as the whole set; then, when
    // doClear, clears what the request asks of what was bound (stencil only on a format that has one).
    // A set of width or height 0 is ignored.
    static void BindRenderTargetSet(const RenderTargetSet& set, const RenderClearParams& clear,
                                    bool bindColor, bool bindDepth, bool doClear);
    // Colour and depth, clearing; the back buffer is no longer bound.
    static void BindRenderTargets(const RenderTargetSet& set, const RenderClearParams& clear);
    // Colour only, clearing colour only: the bound depth surface and its contents stay.
    static void BindColorTargets(const RenderTargetSet& set, const RenderClearParams& clear);
    // The back buffer and the device's depth-stencil surface, cleared; the viewport becomes the
    // letterboxed game area and the back buffer counts as bound.
    static void BindBackBuffer(const RenderClearParams& clear);
    // Saves the current set and viewport on the target stack, then binds the set (colour, depth, clear).
    static void PushRenderTargetSet(const RenderTargetSet& set, const RenderClearParams& clear);
    // Binds the saved set again without clearing and restores its viewport; false on an empty stack.
    static bool PopRenderTargetSet();
    static const RenderTargetSet& GetCurrentRenderTargetSet();
    // A colour surface of that size in the dummy colour format, made once and shared by every set of the
    // size (borrowed: the device keeps it until ReleaseDummyColorSurfaces); null when it cannot be made.
    static platform::GraphicsSurface* GetDummyColorSurface(uint32_t width, uint32_t height);
    static void ReleaseDummyColorSurfaces();
    // The saved bindings of PushRenderTargetSet (RenderTargetBinding.cpp).
    struct RenderTargetStackEntry;

    // ---- render states (C3RenderStateBlock.h) ----
    // Sets only the render states whose fields differ from the block applied last; every state after a
    // creation or reset (ResetRenderStateCache). The depth-bounds field only with the capability.
    static void ApplyRenderStates(const C3RenderStateBlock& block);
    static void ResetRenderStateCache();

    // ---- display modes (adapter 0, X8R8G8B8) ----
    // Appends each size once, in enumeration order (FindClosestDisplayMode of the render surface
    // metrics chooses among them).
    static void GetDisplayResolutions(DCArray<Vector2>& list);
    static bool IsDisplayMode(int32_t width, int32_t height);

    // ---- memory ----
    // False unless result is E_OUTOFMEMORY; then FreeMemory(bytes) and true: the caller retries once.
    static bool HandleOutOfMemory(int32_t result, uint32_t bytes);
    // Asks the object cache to free twice `bytes` of resources.
    static void FreeMemory(uint32_t bytes);
    static void EvictManagedResources();

    // ---- post effects (render/frame/AfterEffectGraph.cpp) ----
    // Every node and instance destroyed, then the fixed graph of post-effect nodes made in its order,
    // stopping at the first node that cannot be made (false); on success no instance and no flag is left.
    static bool CreateAfterEffects();

    // ---- the application's questions ----
    // Whether a graphics system can be made at all.
    static bool CanLoadRenderLibrary();
    // Adapter 0's name and memory; false when there is no graphics system.
    static bool GetVideoAdapterInfo(String& name, uint32_t& videoMemoryBytes, uint32_t& dedicatedBytes);
};

// The profiler colour of a render-event kind: 0 white, 1 and 6 magenta, 2 green, 5 blue, others black.
uint32_t RenderEventColor(int32_t kind);
