// The render-surface state and its setters; the conversions live in SurfaceConversions.cpp.
#include "app/window/RenderSurfaceMetrics.h"

#include "app/EngineKeys.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/DCArray.h"
#include "foundation/ScalarMath.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

#include <cmath>
#include <cstdlib>

namespace {
// Keeps the process's surface state in one file-local object that the functions here read and
// write. The device size enters through SetRenderDeviceSize, which derives the viewport at once.
// The aspect setters only store their value and raise the reset request, so the viewport keeps its
// old shape until the device size is set again. Viewports and clears go to the device through
// gRenderSeams, and the last viewport is remembered so that an equal one is not sent twice.
RenderSurfaceMetrics gMetrics;

// The texture resource type, by the extension its files carry.
const char* const kTextureExtension = "d3dtx";
constexpr int kCapabilityBits = 32;

// The viewport in single precision, as the device size's letterbox is defined.
void UpdateViewportSize() {
    RenderSurfaceMetrics& m = gMetrics;
    // The whole device is the starting answer, so each early return below leaves a complete
    // viewport; past them just one side is shortened.
    m.mViewportWidth = m.mDeviceWidth;
    m.mViewportHeight = m.mDeviceHeight;
    if (!m.mbAspectLock)
        return;
    const float width = static_cast<float>(m.mDeviceWidth);
    const float height = static_cast<float>(m.mDeviceHeight);
    // With a zero height this is infinite or NaN in floating point, and either branch below still
    // ends in a viewport with no area, which GetRenderViewportAspect handles.
    const float ratio = width / height;
    const float target = m.mTargetAspect;
    // Scripts set the target: one that is not a positive finite number names no shape, and would give a
    // negative, empty or undefined side; the whole device is drawn into instead.
    if (!(target > 0.0f) || !std::isfinite(target) ||
        std::abs(ratio - target) < RenderSurfaceMetrics::kAspectMatchTolerance)
        return;
    // For a 1920 x 800 device the ratio is 2.4, above 1.7777778, so the height stays and the width
    // becomes 800 x 1.7777778 = 1422.2, cut to 1422.
    if (ratio > target)
        m.mViewportWidth = TruncateToInt32(height * target);
    else
        m.mViewportHeight = TruncateToInt32(width / target);
}
} // namespace

// This is the live object, not a copy. Writing the device size or aspect fields through it does
// not recompute the viewport; SetRenderDeviceSize does.
RenderSurfaceMetrics& GetRenderSurfaceMetrics() {
    return gMetrics;
}

void ResetRenderSurfaceMetrics() {
    // The remembered viewport goes back to zeros too, so the next SetViewportRect with a real size
    // reaches the device again.
    gMetrics = RenderSurfaceMetrics();
}

void SetRenderDeviceSize(int32_t width, int32_t height) {
    gMetrics.mDeviceWidth = width;
    gMetrics.mDeviceHeight = height;
    // Both sides must be stored first, because the letterbox is computed from the stored pair.
    UpdateViewportSize();
}

void GetRenderDeviceSize(int32_t& width, int32_t& height) {
    width = gMetrics.mDeviceWidth;
    height = gMetrics.mDeviceHeight;
}

void GetRenderViewportSize(int32_t& width, int32_t& height) {
    width = gMetrics.mViewportWidth;
    height = gMetrics.mViewportHeight;
}

IntPoint GetRenderViewportOffset() {
    // The letterbox shortens one side at most, so the other offset is 0: a 1024 x 576 viewport on
    // a 1024 x 768 device starts at (0, 96).
    return IntPoint{(gMetrics.mDeviceWidth - gMetrics.mViewportWidth) / 2,
                    (gMetrics.mDeviceHeight - gMetrics.mViewportHeight) / 2};
}

float GetRenderViewportAspect() {
    // A viewport with no area (a window shrunk to nothing, a letterbox leaving no row) has no shape: the
    // default one keeps every camera's projection finite instead of infinite or not a number.
    if (gMetrics.mViewportWidth <= 0 || gMetrics.mViewportHeight <= 0)
        return RenderSurfaceMetrics::kDefaultAspectRatio;
    return static_cast<float>(gMetrics.mViewportWidth) / static_cast<float>(gMetrics.mViewportHeight);
}

float GetDefaultAspectRatio() {
    return RenderSurfaceMetrics::kDefaultAspectRatio;
}

void SetAspectRatio(float ratio) {
    // Setting the same value again must not raise the request, or a caller repeating it every
    // frame would have the device re-created every frame.
    if (ratio == gMetrics.mTargetAspect)
        return;
    gMetrics.mTargetAspect = ratio;
    RequestDeviceReset();
}

void SetAspectRatioLock(bool on) {
    if (on == gMetrics.mbAspectLock)
        return;
    gMetrics.mbAspectLock = on;
    RequestDeviceReset();
}

void RequestDeviceReset() {
    gMetrics.mbDeviceResetRequested = true;
}

bool IsDeviceResetRequested() {
    return gMetrics.mbDeviceResetRequested;
}

void ClearDeviceResetRequest() {
    gMetrics.mbDeviceResetRequested = false;
}

void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) {
    // The struct lists the size before the position, the reverse of the parameters. All four are
    // int32_t, so a swapped order would still compile.
    const RenderViewport viewport{width, height, x, y, minZ, maxZ};
    if (viewport == gMetrics.mCurrentViewport)
        return;
    // The skip above works only while mCurrentViewport matches the device. A viewport set without
    // going through here would make a later call with the remembered values do nothing.
    gRenderSeams.SetDeviceViewport(viewport);
    gMetrics.mCurrentViewport = viewport;
}

void SetViewportToLetterbox() {
    // Another render target has no bars around the image, so there the letterbox-sized area starts
    // at its origin.
    const IntPoint offset = gMetrics.mbBackBufferBound ? GetRenderViewportOffset() : IntPoint{};
    SetViewportRect(offset.x, offset.y, gMetrics.mViewportWidth, gMetrics.mViewportHeight, 0.0f, 1.0f);
}

void SetViewportToTarget() {
    int32_t width = gMetrics.mDeviceWidth;
    int32_t height = gMetrics.mDeviceHeight;
    if (!gMetrics.mbBackBufferBound)
        gRenderSeams.GetCurrentRenderTargetSize(width, height);
    SetViewportRect(0, 0, width, height, 0.0f, 1.0f);
}

const RenderViewport& GetCurrentViewport() {
    return gMetrics.mCurrentViewport;
}

void ClearTargetDepthStencil() {
    gRenderSeams.ClearCurrentTargets(true, true, true, gMetrics.mClearColor, 1.0f, 0);
}

void ClearDepthStencil() {
    // The first flag is the colour and is the sole difference from ClearTargetDepthStencil; the
    // clear colour is still passed, but not applied.
    gRenderSeams.ClearCurrentTargets(false, true, true, gMetrics.mClearColor, 1.0f, 0);
}

void EndRenderEvent() {
    gRenderSeams.EndPerfEvent();
}

void SetClearColor(const Color& color) {
    // Copied by component rather than as a whole, so the alpha of `color` never reaches the clear
    // colour.
    gMetrics.mClearColor.r = color.r;
    gMetrics.mClearColor.g = color.g;
    gMetrics.mClearColor.b = color.b;
}

void SetTextureQuality(int32_t level) {
    if (level == gMetrics.mTextureQuality)
        return;
    // Stored before the unload, so a texture that loads again afterwards finds the new level.
    // Without a cache or a texture class, storing the level is all that happens.
    gMetrics.mTextureQuality = level;
    ObjCacheManager* const cache = ObjCacheManager::Get();
    MetaClassDescription* const textures = MetaClassDescription::FindByExtension(kTextureExtension);
    if (cache && textures)
        cache->UnloadObjectsOfType(textures);
}

uint32_t SetRenderCapability(int32_t bit) {
    // The cast makes a negative bit wrap instead of giving a negative shift: 33 becomes bit 1 and
    // -1 becomes bit 31. A shift by 32 or more would be undefined.
    const uint32_t mask = 1u << (static_cast<uint32_t>(bit) % kCapabilityBits);
    gMetrics.mCapabilityMask |= mask;
    return mask;
}

bool HasRenderCapability(int32_t bit) {
    return (gMetrics.mCapabilityMask & (1u << (static_cast<uint32_t>(bit) % kCapabilityBits))) != 0;
}

void FindClosestDisplayMode(float& width, float& height) {
    const float wantedWidth = static_cast<float>(TruncateToInt32(width));
    const float wantedHeight = static_cast<float>(TruncateToInt32(height));
    width = wantedWidth;
    height = wantedHeight;
    DCArray<Vector2> sizes;
    gRenderSeams.GetDisplayResolutions(sizes);
    float bestWidthDifference = 0.0f;
    float bestHeightDifference = 0.0f;
    // Width outranks height: for 1280 x 720, a 1280 x 1024 mode (differences 0 and 304) beats 1366
    // x 768 (86 and 48). The first size is taken unconditionally, which gives the two best
    // differences their real starting values.
    for (int i = 0; i < sizes.GetSize(); ++i) {
        const float widthDifference = std::abs(sizes[i].x - wantedWidth);
        const float heightDifference = std::abs(sizes[i].y - wantedHeight);
        // A later size with an equal pair of differences replaces an earlier one.
        const bool better =
            i == 0 || widthDifference < bestWidthDifference ||
            (widthDifference == bestWidthDifference && heightDifference <= bestHeightDifference);
        if (better) {
            bestWidthDifference = widthDifference;
            bestHeightDifference = heightDifference;
            width = sizes[i].x;
            height = sizes[i].y;
        }
    }
}

bool ReadWindowSizePreference(PropertySet& prefs, Vector2& size) {
    // Read into a local first, so a value that fails the check below never reaches the caller's
    // `size`.
    Vector2 stored;
    if (!prefs.GetKeyValue(kPropKeyWindowSize, stored))
        return false;
    // Written so that NaN fails too.
    if (!(stored.x >= 1.0f && stored.y >= 1.0f))
        return false;
    size = stored;
    return true;
}
