// Render surface metrics: the back buffer's size, the letterboxed part of it the game draws into,
// the window mode and sizes the user chose, the device-reset request, the clear colour and texture
// quality, and the conversions between window pixels, device pixels and normalised coordinates.
//
// One engine-wide instance that lives for the whole process (restarts included). The render device
// sets the device size after each creation or reset; setters that change what the device must look
// like only raise the device-reset request, and the render device re-creates itself before the next
// frame. Sizes and letterboxing are computed in single precision: their results are pixel counts,
// and another precision gives other pixels (1024 / (16 / 9) is 576 in floats, 575.99... in doubles).
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Rect.h"
#include "foundation/Vector.h"

class PropertySet;

// A viewport as the device takes it.
struct RenderViewport {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mX = 0;
    int32_t mY = 0;
    float mMinZ = 0.0f;
    float mMaxZ = 0.0f;

    bool operator==(const RenderViewport& o) const {
        return mWidth == o.mWidth && mHeight == o.mHeight && mX == o.mX && mY == o.mY && mMinZ == o.mMinZ &&
               mMaxZ == o.mMaxZ;
    }
};

struct RenderSurfaceMetrics {
    // 16 by 9, the aspect the game is made for.
    static constexpr float kDefaultAspectRatio = 1.7777778f;
    // A device whose ratio is this close to the target draws on all of itself.
    static constexpr float kAspectMatchTolerance = 0.01f;
    static constexpr float kDefaultWindowWidth = 800.0f;
    static constexpr float kDefaultWindowHeight = 450.0f;
    static constexpr float kDefaultFullscreenWidth = 1024.0f;
    static constexpr float kDefaultFullscreenHeight = 768.0f;

    int32_t mDeviceWidth = 0;
    int32_t mDeviceHeight = 0;
    // The letterboxed drawing area; the device size while the aspect lock is off.
    int32_t mViewportWidth = 0;
    int32_t mViewportHeight = 0;
    bool mbAspectLock = false;
    float mTargetAspect = kDefaultAspectRatio;
    // Set and cleared by the render device's target binding.
    bool mbBackBufferBound = false;
    // The last viewport given to the device.
    RenderViewport mCurrentViewport;
    // r, g, b from "Background Color"; alpha stays 0.
    Color mClearColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t mTextureQuality = 0;
    // Capability bits set during device creation (the render device names them).
    uint32_t mCapabilityMask = 0;
    bool mbDeviceResetRequested = false;
    // The preferences "Windowed", "Window Size" and "Fullscreen Size" as the device uses them.
    bool mbWindowed = false;
    Vector2 mWindowSize = Vector2(kDefaultWindowWidth, kDefaultWindowHeight);
    Vector2 mFullscreenSize = Vector2(kDefaultFullscreenWidth, kDefaultFullscreenHeight);
};

RenderSurfaceMetrics& GetRenderSurfaceMetrics();
// Back to the values of the process start (tests).
void ResetRenderSurfaceMetrics();
// The "Window Size" preference into `size` when it holds one whose sides are both at least a pixel;
// otherwise false and `size` unchanged: a damaged or hand-edited preference never makes a window or a
// device of nothing.
bool ReadWindowSizePreference(PropertySet& prefs, Vector2& size);

// ---- Sizes and aspect ----
// Stores the device size and derives the viewport: with the aspect lock on, a device wider than the
// target keeps its height (width = truncate(height x target)), a narrower one its width (height =
// truncate(width / target)), and one within kAspectMatchTolerance of it is used whole.
void SetRenderDeviceSize(int32_t width, int32_t height);
void GetRenderDeviceSize(int32_t& width, int32_t& height);
void GetRenderViewportSize(int32_t& width, int32_t& height);
// Half the unused width and height, rounded toward zero: where the viewport starts on the device.
IntPoint GetRenderViewportOffset();
// Viewport width over height; the default aspect ratio when the viewport has no area.
float GetRenderViewportAspect();
float GetDefaultAspectRatio();
// Each raises the device-reset request when it changes something.
void SetAspectRatio(float ratio);
void SetAspectRatioLock(bool on);

// ---- Device-reset request ----
void RequestDeviceReset();
bool IsDeviceResetRequested();
// The render device, once it has re-created itself.
void ClearDeviceResetRequest();

// ---- Viewport and clears (through the render device) ----
// Gives the device this viewport unless it is the current one in all six values.
void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ);
// The letterboxed viewport (offset only while the back buffer is bound), z from 0 to 1.
void SetViewportToLetterbox();
// The whole back buffer, or the whole current render target, z from 0 to 1.
void SetViewportToTarget();
const RenderViewport& GetCurrentViewport();
// Colour (the clear colour), depth 1 and stencil 0; the second leaves the colour.
void ClearTargetDepthStencil();
void ClearDepthStencil();
// Closes the current GPU profiler event.
void EndRenderEvent();

// ---- Preference key callbacks (bound by the render device) ----
// "Background Color": r, g, b into the clear colour.
void SetClearColor(const Color& color);
// "Texture Quality": a new level unloads every unused loaded texture, so textures load again at
// the new quality when next used.
void SetTextureQuality(int32_t level);

// ---- Device creation ----
// Sets bit (bit mod 32) of the capability mask and returns that bit's mask.
uint32_t SetRenderCapability(int32_t bit);
bool HasRenderCapability(int32_t bit);
// The display size nearest the request (truncated to integers first): smallest width difference,
// then smallest height difference, a later size winning a tie. An empty list returns the truncated
// request.
void FindClosestDisplayMode(float& width, float& height);

// ---- Conversions: each answers (0, 0) when no game window exists ----
// Pixels to fractions of the device size.
Vector2 NormalizedFromPixel(const IntPoint& pixel);
Vector2 NormalizedFromPixelF(const Vector2& pixel);
// Fractions of the device size to device pixels (truncated).
IntPoint PixelFromNormalized(const Vector2& normalized);
// Fractions to pixels of the window's client rectangle (truncated).
IntPoint ClientFromNormalized(const Vector2& normalized);
// The window's cursor of that slot as fractions of the device size (the letterbox offset is not
// removed).
Vector2 GetNormalizedCursorPosition(int index);
