// Binding render targets: the current set, the dummy colour surfaces of depth-only passes, the wrappers
// of the device's back buffer and depth-stencil surface, the back buffer's letterboxed binding and the
// stack of saved bindings.
#include "render/RenderDevice.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/DCArray.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3RenderTarget.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDeviceState.h"
#include "render/RenderFormats.h"
#include "render/RenderTargetSet.h"

#include <algorithm>

using namespace platform;

// A saved binding. The viewport is kept beside the set because binding a set replaces the viewport
// with the full target area.
struct RenderDevice::RenderTargetStackEntry {
    RenderTargetSet mSet;
    RenderViewport mViewport;
};

namespace {

// The dummy list grows by max(10, capacity): sizes are few, a frame rarely adds one.
constexpr int kDummyGrowth = 10;

// The bookkeeping shared by the functions below. It owns the two wrappers and one reference to
// each dummy surface; the current set and the stacked sets merely point at targets, so they must
// be emptied before the wrappers are deleted.
struct BindingState {
    RenderTargetSet mCurrent;
    // Wrappers of the device's own surfaces, made at each creation or reset.
    C3RenderTarget* mpBackBuffer = nullptr;
    C3RenderTarget* mpDepthStencil = nullptr;
    DCArray<GraphicsSurface*> mDummySurfaces;
    DCArray<RenderDevice::RenderTargetStackEntry> mStack;
};

BindingState& Binding() {
    static BindingState state;
    return state;
}

} // namespace

// Binds the chosen parts of a set, records them as current, then clears. Clear flags are gathered
// while binding, so only a surface that is really there is asked to be cleared. Without a device,
// or with a zero width or height, nothing changes.
void RenderDevice::BindRenderTargetSet(const RenderTargetSet& set, const RenderClearParams& clear,
                                       bool bindColor, bool bindDepth, bool doClear) {
    GraphicsDevice* const device = GetDevice();
    const uint32_t width = set.GetWidth();
    const uint32_t height = set.GetHeight();
    if (!device || width == 0 || height == 0)
        return;
    BindingState& b = Binding();
    uint32_t flags = 0;
    if (bindDepth) {
        C3RenderTarget* const depth = set.GetDepthTarget();
        GraphicsSurface* const surface = depth ? depth->GetSurface() : nullptr;
        if (surface) {
            GraphicsSurfaceDesc desc;
            // Direct3D rejects a stencil clear on a format without stencil bits, so the flag
            // depends on the surface's own description as well as on the request.
            if (clear.mbClearStencil && Succeeded(surface->GetDesc(&desc)) && HasStencil(desc.Format))
                flags |= D3DCLEAR_STENCIL;
            if (clear.mbClearDepth)
                flags |= D3DCLEAR_ZBUFFER;
        }
        // A null surface is passed on too: it unbinds the previous depth surface, which could
        // otherwise be left over from a pass of another size.
        device->SetDepthStencilSurface(surface);
    }
    if (bindColor) {
        // Every slot is set, the empty ones to null, so that no colour target of the previous set
        // stays bound.
        for (int32_t slot = 0; slot < RenderTargetSet::kColorSlots; ++slot) {
            C3RenderTarget* const target = set.GetColorTarget(slot);
            GraphicsSurface* surface = target ? target->GetSurface() : nullptr;
            // Direct3D 9 does not accept a null target 0, so a depth-only set gets a dummy of its
            // own size there. Asking for a colour clear clears the dummy as well.
            if (slot == 0 && !target)
                surface = GetDummyColorSurface(width, height);
            if (surface && clear.mbClearColor)
                flags |= D3DCLEAR_TARGET;
            device->SetRenderTarget(uint32_t(slot), surface);
        }
    }
    // The device has reset its viewport to the whole of target 0.
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    metrics.mCurrentViewport = RenderViewport{int32_t(width), int32_t(height), 0, 0, 0.0f, 1.0f};
    // What was not bound stays current; the size is the set's.
    RenderTargetSet current;
    // Built in a local because the old current set is still being read, and the set passed in may
    // be that very object. After BindColorTargets, for instance, the colours come from the new set
    // and the depth target from the old one.
    for (int32_t slot = 0; slot < RenderTargetSet::kColorSlots; ++slot)
        current.SetColorTarget((bindColor ? set : b.mCurrent).GetColorTarget(slot), slot);
    current.SetDepthTarget((bindDepth ? set : b.mCurrent).GetDepthTarget());
    current.SetSize(width, height);
    b.mCurrent = current;
    // Comes after the binding because a Direct3D clear covers the current viewport, which at this
    // point is the whole target.
    if (flags != 0 && doClear)
        device->Clear(flags, PackClearColor(clear.mColor), clear.mDepth, uint32_t(clear.mStencil));
}

void RenderDevice::BindRenderTargets(const RenderTargetSet& set, const RenderClearParams& clear) {
    // A set of size 0 is not bound: what was bound stays, the back buffer included.
    if (set.GetWidth() != 0 && set.GetHeight() != 0)
        GetRenderSurfaceMetrics().mbBackBufferBound = false;
    BindRenderTargetSet(set, clear, true, true, true);
}

// The depth surface stays bound and its contents are kept: only the colour part of the clear
// request is passed on.
void RenderDevice::BindColorTargets(const RenderTargetSet& set, const RenderClearParams& clear) {
    RenderClearParams colorOnly = clear;
    colorOnly.mbClearDepth = false;
    colorOnly.mbClearStencil = false;
    BindRenderTargetSet(set, colorOnly, true, false, true);
}

void RenderDevice::BindBackBuffer(const RenderClearParams& clear) {
    BindingState& b = Binding();
    RenderTargetSet set(b.mpBackBuffer);
    set.SetDepthTarget(b.mpDepthStencil);
    // Binding first clears the whole back buffer, bars included; the viewport is narrowed to the
    // game area only afterwards.
    BindRenderTargets(set, clear);
    const IntPoint offset = GetRenderViewportOffset();
    int32_t width = 0;
    int32_t height = 0;
    GetRenderViewportSize(width, height);
    SetViewportRect(offset.x, offset.y, width, height, 0.0f, 1.0f);
    // Must follow BindRenderTargets, which sets this flag to false.
    GetRenderSurfaceMetrics().mbBackBufferBound = true;
}

void RenderDevice::PushRenderTargetSet(const RenderTargetSet& set, const RenderClearParams& clear) {
    BindingState& b = Binding();
    // Saved before binding, which overwrites both values. The entry is pushed even if the new set
    // has size 0 and is not bound, so each push still pairs with one pop.
    b.mStack.PushBack(RenderTargetStackEntry{b.mCurrent, GetCurrentViewport()});
    BindRenderTargetSet(set, clear, true, true, true);
}

bool RenderDevice::PopRenderTargetSet() {
    BindingState& b = Binding();
    if (b.mStack.IsEmpty())
        return false;
    // Copied, since PopBack removes the element before its set and viewport are used.
    const RenderTargetStackEntry entry = b.mStack[b.mStack.GetSize() - 1];
    b.mStack.PopBack();
    // No clear, so what was drawn before the push survives. The saved viewport has to be set after
    // this call, which resets it to the full target.
    BindRenderTargetSet(entry.mSet, RenderClearParams{}, true, true, false);
    SetViewport(entry.mViewport);
    return true;
}

const RenderTargetSet& RenderDevice::GetCurrentRenderTargetSet() {
    return Binding().mCurrent;
}

// Finds a dummy of exactly this size or creates and keeps one. The list holds the reference, so
// callers must not release the result; it is null without a device or when creation fails.
GraphicsSurface* RenderDevice::GetDummyColorSurface(uint32_t width, uint32_t height) {
    GraphicsDevice* const device = GetDevice();
    if (!device)
        return nullptr;
    DCArray<GraphicsSurface*>& dummies = Binding().mDummySurfaces;
    for (GraphicsSurface* surface : dummies) {
        GraphicsSurfaceDesc desc;
        if (Succeeded(surface->GetDesc(&desc)) && desc.Width == width && desc.Height == height)
            return surface;
    }
    GraphicsSurface* surface = nullptr;
    if (Failed(device->CreateRenderTarget(width, height, GetDummyColorFormat(), D3DMULTISAMPLE_NONE, 0, false,
                                          &surface)))
        return nullptr;
    // The requested capacities run 10, 20, 40: the step is 10 at first and then the current
    // capacity.
    if (dummies.GetSize() == dummies.GetCapacity())
        dummies.Reserve(dummies.GetCapacity() + std::max(kDummyGrowth, dummies.GetCapacity()));
    dummies.PushBack(surface);
    return surface;
}

// Direct3D 9 cannot reset a device while such render targets are alive, so they have to go first;
// later passes create them anew on demand.
void RenderDevice::ReleaseDummyColorSurfaces() {
    DCArray<GraphicsSurface*>& dummies = Binding().mDummySurfaces;
    for (GraphicsSurface* surface : dummies)
        surface->Release();
    dummies.Clear();
}

// Changes the record only: the device's own bindings are not touched.
void ForgetCurrentTargetSet() {
    Binding().mCurrent = RenderTargetSet();
}

// Empties the current set and the stack before deleting the wrappers they may point at. The
// pointers are nulled so that a repeated call, or the delete in WrapDeviceTargets, does no harm.
void ForgetTargets() {
    BindingState& b = Binding();
    ForgetCurrentTargetSet();
    GetRenderSurfaceMetrics().mCurrentViewport = RenderViewport{};
    b.mStack.Clear();
    delete b.mpBackBuffer;
    delete b.mpDepthStencil;
    b.mpBackBuffer = nullptr;
    b.mpDepthStencil = nullptr;
    RenderDevice::ReleaseDummyColorSurfaces();
}

void WrapDeviceTargets(GraphicsSurface* backBuffer, GraphicsSurface* depthStencil) {
    BindingState& b = Binding();
    // Takes the pointer by reference so that the member itself is replaced. The old wrapper is
    // deleted first, which allows a call at every creation or reset.
    const auto wrap = [](C3RenderTarget*& wrapper, GraphicsSurface* surface, int32_t kind) {
        delete wrapper;
        wrapper = new C3RenderTarget;
        wrapper->GetTexture().WrapSurface(surface);
        wrapper->SetTargetSamplerDefaults(kind);
    };
    wrap(b.mpBackBuffer, backBuffer, eTargetKind_Color);
    wrap(b.mpDepthStencil, depthStencil, eTargetKind_Depth24);
}
