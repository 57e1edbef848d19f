// The recording device's life (creation, references, loss and reset, presentation) and its target,
// scene, clear, viewport and state calls.
#include "platform/graphics/recording/RecordingDevice.h"

#include "platform/graphics/GraphicsDefaultStates.h"
#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/GraphicsPixelCodec.h"
#include "platform/graphics/recording/RecordingCore.h"
#include "platform/graphics/recording/RecordingObjects.h"
#include "platform/graphics/recording/RecordingRules.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {
// Simulates a graphics device by keeping its bindings, states and surface contents in memory.
// Interface calls open a CallRecorder, add their arguments and finish through Done; apart from
// AddRef and Release, they ask the failure script before validating anything, so a scripted
// failure is logged with its arguments and changes nothing on the device. Bindings are plain
// pointers that hold no references, which is why Unbind must clear them when an object goes. A
// lost device moves from eLost to eNotReset and becomes operational again only through a
// successful Reset, which rebuilds the swap chain first and then the state that points at it.
RecordingDevice::RecordingDevice(std::shared_ptr<RecordingCore> core, uint32_t adapter,
                                 uint32_t behaviorFlags, void* focusWindow,
                                 const GraphicsPresentParameters& parameters)
    : mpCore(std::move(core)), mId(mpCore->NewId()), mAdapter(adapter), mBehaviorFlags(behaviorFlags),
      mpFocusWindow(focusWindow), mParameters(parameters), mCaps(mpCore->mProfile.mCaps) {
    mCaps.AdapterOrdinal = adapter;
    ++mpCore->mLive.mDevices;
    mpCore->mDevices.push_back(this);
    // At least one slot even when the caps report zero, because ResetState writes slot 0 without
    // checking the size.
    mRenderTargets.assign(std::max(1u, mCaps.NumSimultaneousRTs), nullptr);
    mTextures.assign(kGraphicsSamplerCount, nullptr);
    mStreams.assign(std::max(1u, mCaps.MaxStreams), Stream{});
    mVertexConstants.assign(size_t(mCaps.MaxVertexShaderConst) * 4, 0.0f);
    // Registers hold four floats each, so shader model 3 gets 224 * 4 = 896 floats and lower
    // versions 32 * 4 = 128.
    const uint32_t pixelRegisters = mCaps.PixelShaderVersion >= PixelShaderVersion(3, 0) ? 224 : 32;
    mPixelConstants.assign(size_t(pixelRegisters) * 4, 0.0f);
    // Must come before ResetState, which binds the back buffer and the automatic depth surface and
    // picks the default render states by whether that depth surface exists.
    CreateSwapChain();
    ResetState();
}

RecordingDevice::~RecordingDevice() {
    ReleaseSwapChain();
    --mpCore->mLive.mDevices;
    // Leaves the core's list so that GetLastDevice and LoseDevices do not reach a deleted device.
    std::erase(mpCore->mDevices, this);
}

bool RecordingDevice::IsStrict() const {
    return mpCore->mOptions.mbStrict;
}

uint32_t RecordingDevice::AddRef() {
    CallRecorder rec(*mpCore, GraphicsCall::AddRef, mId);
    return uint32_t(rec.Done(int32_t(++mRefs)));
}

uint32_t RecordingDevice::Release() {
    CallRecorder rec(*mpCore, GraphicsCall::Release, mId);
    // A surplus Release stays at zero instead of wrapping to a huge count that would keep the
    // device alive.
    if (mRefs > 0)
        --mRefs;
    // The record is finished and the count copied before the device may delete itself. After
    // DeleteIfUnheld neither a member nor the core reached through mpCore may be used, since the
    // device can hold the last share of that core.
    const uint32_t count = uint32_t(rec.Done(int32_t(mRefs)));
    if (count == 0)
        DeleteIfUnheld();
    return count;
}

// Drops a reference counted apart from the public ones. The device goes only when both counts are
// zero, whichever reaches it last, so public Release can return 0 while the device lives on.
// Callers must not touch the device afterwards.
void RecordingDevice::ReleaseInternal() {
    if (mInternalRefs > 0)
        --mInternalRefs;
    DeleteIfUnheld();
}

void RecordingDevice::DeleteIfUnheld() {
    if (mRefs == 0 && mInternalRefs == 0)
        delete this;
}

// Makes one back buffer whatever BackBufferCount says, plus a depth surface if the parameters ask
// for it. Both pointers are overwritten without a look at their old values, so ReleaseSwapChain
// has to run first when a swap chain already exists.
void RecordingDevice::CreateSwapChain() {
    GraphicsSurfaceDesc desc;
    desc.Format = mParameters.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = mParameters.BackBufferWidth;
    desc.Height = mParameters.BackBufferHeight;
    mpBackBuffer = new RecordingSurface(*this, RecordingSurface::eSwapChain, desc,
                                        (mParameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    if (mParameters.EnableAutoDepthStencil) {
        // The description is reused: size, type and pool stay those of the back buffer, and only
        // format and usage change.
        desc.Format = mParameters.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        mpAutoDepthStencil = new RecordingSurface(*this, RecordingSurface::eSwapChain, desc,
                                                  desc.Format == D3DFMT_D16_LOCKABLE);
    }
}

void RecordingDevice::ReleaseSwapChain() {
    for (RecordingSurface** surface : {&mpBackBuffer, &mpAutoDepthStencil}) {
        if (RecordingSurface* s = *surface) {
            *surface = nullptr;
            // Bindings are cleared before the surface is let go, so no render target or depth slot
            // still points at it once the device has given it up.
            Unbind(s);
            s->Orphan();
        }
    }
}

// Puts states, bindings, constants and viewport back to those of a fresh device. It reads
// mParameters and the swap-chain pointers, so both must be current. Old bindings are simply
// overwritten, as they hold no references to release.
void RecordingDevice::ResetState() {
    SetDefaultRenderStates(mRenderStates, mpAutoDepthStencil != nullptr);
    SetDefaultSamplerStates(mSamplerStates);

    std::fill(mRenderTargets.begin(), mRenderTargets.end(), nullptr);
    mRenderTargets[0] = mpBackBuffer;
    mpDepthStencil = mpAutoDepthStencil;
    mViewport = GraphicsViewport{0, 0, mParameters.BackBufferWidth, mParameters.BackBufferHeight, 0.0f, 1.0f};
    std::fill(mTextures.begin(), mTextures.end(), nullptr);
    std::fill(mStreams.begin(), mStreams.end(), Stream{});
    mpIndices = nullptr;
    mpDeclaration = nullptr;
    mpVertexShader = nullptr;
    mpPixelShader = nullptr;
    std::fill(mVertexConstants.begin(), mVertexConstants.end(), 0.0f);
    std::fill(mPixelConstants.begin(), mPixelConstants.end(), 0.0f);
    mbInScene = false;
}

// Clears every slot that holds this address, since one object may be bound several times, such as
// a texture on two samplers. A new kind of binding has to be added here too, or it would outlive
// its object. Target 0 can become null this way, although SetRenderTarget refuses null for it.
void RecordingDevice::Unbind(const void* object) {
    for (RecordingSurface*& target : mRenderTargets)
        if (target == object)
            target = nullptr;
    if (mpDepthStencil == object)
        mpDepthStencil = nullptr;
    for (RecordingTexture*& texture : mTextures)
        if (texture == object)
            texture = nullptr;
    for (Stream& stream : mStreams)
        if (static_cast<const void*>(stream.mpBuffer) == object)
            stream = Stream{};
    if (static_cast<const void*>(mpIndices) == object)
        mpIndices = nullptr;
    if (mpDeclaration == object)
        mpDeclaration = nullptr;
    if (mpVertexShader == object)
        mpVertexShader = nullptr;
    if (mpPixelShader == object)
        mpPixelShader = nullptr;
}

// Marks the device lost without touching its surfaces or bindings. An open scene ends here, so a
// later BeginScene is not refused as nested. With lostTestCalls 0, the next TestCooperativeLevel
// already answers D3DERR_DEVICENOTRESET.
void RecordingDevice::Lose(uint32_t lostTestCalls) {
    mLoss = eLost;
    mLostTestsLeft = lostTestCalls;
    mbInScene = false;
}

// ---- the device itself ----

GraphicsResult RecordingDevice::TestCooperativeLevel() {
    CallRecorder rec(*mpCore, GraphicsCall::TestCooperativeLevel, mId);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // The countdown imitates a device that cannot be restored yet. With 2 tests left, two calls
    // answer D3DERR_DEVICELOST, and the third and later ones D3DERR_DEVICENOTRESET until a reset
    // succeeds.
    if (mLoss == eLost) {
        if (mLostTestsLeft > 0) {
            --mLostTestsLeft;
            return rec.Done(D3DERR_DEVICELOST);
        }
        mLoss = eNotReset;
    }
    return rec.Done(mLoss == eNotReset ? D3DERR_DEVICENOTRESET : D3D_OK);
}

GraphicsResult RecordingDevice::GetDeviceCaps(GraphicsCaps* caps) {
    CallRecorder rec(*mpCore, GraphicsCall::GetDeviceCaps, mId);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!caps)
        return rec.Done(D3DERR_INVALIDCALL);
    *caps = mCaps;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::Reset(GraphicsPresentParameters* parameters) {
    CallRecorder rec(*mpCore, GraphicsCall::Reset, mId);
    if (parameters)
        rec.PresentParameters(*parameters);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!parameters)
        return rec.Done(D3DERR_INVALIDCALL);
    // Too early to reset: the call is refused and the countdown stays as it is. Once the count is
    // zero a reset may go ahead, even if TestCooperativeLevel has not yet reported
    // D3DERR_DEVICENOTRESET.
    if (mLoss == eLost && mLostTestsLeft > 0)
        return rec.Done(D3DERR_DEVICELOST);
    // Checked on a copy, so the caller's structure and mParameters change only when the reset
    // succeeds.
    GraphicsPresentParameters checked = *parameters;
    GraphicsResult result = CheckPresentParameters(mpCore->mProfile, checked);
    const bool swapChainHeld = (mpBackBuffer && mpBackBuffer->GetRefCount() > 0) ||
                               (mpAutoDepthStencil && mpAutoDepthStencil->GetRefCount() > 0);
    // In strict mode a single live default-pool object or a held swap-chain surface blocks the
    // reset. This is how a renderer that forgets to release something before resetting is caught.
    if (Succeeded(result) && IsStrict() && (mDefaultPoolCount > 0 || swapChainHeld))
        result = D3DERR_INVALIDCALL;
    if (Failed(result)) {
        // A failed reset leaves the device lost until a reset succeeds.
        mLoss = eNotReset;
        mLostTestsLeft = 0;
        return rec.Done(result);
    }
    *parameters = checked;
    // The order matters: CreateSwapChain and ResetState read the new parameters, and the old
    // surfaces must be released before their pointers are overwritten.
    mParameters = checked;
    ReleaseSwapChain();
    CreateSwapChain();
    ResetState();
    mLoss = eOperational;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::Present(void* destWindow) {
    CallRecorder rec(*mpCore, GraphicsCall::Present, mId);
    rec.Window(destWindow);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (mLoss != eOperational)
        return rec.Done(D3DERR_DEVICELOST);
    if (mbInScene && IsStrict())
        return rec.Done(D3DERR_INVALIDCALL);
    // The countdown lives in the core and is shared by all its devices, but only the device whose
    // Present reaches zero is lost. From 2, the first Present succeeds and the second reports the
    // loss. Presents refused above do not count, and the test for a positive value keeps 0 from
    // wrapping.
    if (mpCore->mPresentsUntilLoss > 0 && --mpCore->mPresentsUntilLoss == 0) {
        Lose(mpCore->mScheduledLostTests);
        return rec.Done(D3DERR_DEVICELOST);
    }
    ++mPresentCount;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::EvictManagedResources() {
    CallRecorder rec(*mpCore, GraphicsCall::EvictManagedResources, mId);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // Nothing is evicted; the call only leaves its record and can be made to fail by the script.
    return rec.Done(D3D_OK);
}

// ---- targets, scene, clears, viewport ----

RecordingSurface* RecordingDevice::GetBoundRenderTarget(uint32_t index) const {
    return index < mRenderTargets.size() ? mRenderTargets[index] : nullptr;
}

RecordingTexture* RecordingDevice::GetBoundTexture(uint32_t sampler) const {
    return sampler < mTextures.size() ? mTextures[sampler] : nullptr;
}

GraphicsResult RecordingDevice::GetRenderTarget(uint32_t index, GraphicsSurface** surface) {
    CallRecorder rec(*mpCore, GraphicsCall::GetRenderTarget, mId);
    rec.Unsigned(index);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!surface || index >= mRenderTargets.size())
        return rec.Done(D3DERR_INVALIDCALL);
    RecordingSurface* const target = mRenderTargets[index];
    if (!target)
        return rec.Done(D3DERR_NOTFOUND);
    // The caller receives a reference and must release it. A back buffer still held this way makes
    // a strict Reset fail.
    target->TakeReference();
    *surface = target;
    return rec.Done(D3D_OK, target->GetId());
}

GraphicsResult RecordingDevice::GetDepthStencilSurface(GraphicsSurface** surface) {
    CallRecorder rec(*mpCore, GraphicsCall::GetDepthStencilSurface, mId);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!surface)
        return rec.Done(D3DERR_INVALIDCALL);
    if (!mpDepthStencil)
        return rec.Done(D3DERR_NOTFOUND);
    mpDepthStencil->TakeReference();
    *surface = mpDepthStencil;
    return rec.Done(D3D_OK, mpDepthStencil->GetId());
}

GraphicsResult RecordingDevice::SetRenderTarget(uint32_t index, GraphicsSurface* surface) {
    RecordingSurface* const target = AsRecording<RecordingSurface>(surface);
    CallRecorder rec(*mpCore, GraphicsCall::SetRenderTarget, mId);
    rec.Unsigned(index).Object(target ? target->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // Slot 0 cannot be emptied, while the others accept null. A surface that AsRecording turns
    // into null is refused rather than taken for an unbind, though its record shows object 0.
    if (index >= mRenderTargets.size() || (index == 0 && !surface) || (surface && !target))
        return rec.Done(D3DERR_INVALIDCALL);
    if (target && (target->GetDevice() != this || !(target->Desc().Usage & D3DUSAGE_RENDERTARGET) ||
                   target->Desc().Pool != D3DPOOL_DEFAULT))
        return rec.Done(D3DERR_INVALIDCALL);
    mRenderTargets[index] = target;
    // The target cannot be null here, as index 0 with null was refused above. Binding a 256x256
    // surface gives the viewport 0, 0, 256, 256, so a caller that wants another viewport must set
    // it after the target.
    if (index == 0 && IsStrict())
        mViewport = GraphicsViewport{0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::SetDepthStencilSurface(GraphicsSurface* surface) {
    RecordingSurface* const target = AsRecording<RecordingSurface>(surface);
    CallRecorder rec(*mpCore, GraphicsCall::SetDepthStencilSurface, mId);
    rec.Object(target ? target->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (surface &&
        (!target || target->GetDevice() != this || !(target->Desc().Usage & D3DUSAGE_DEPTHSTENCIL)))
        return rec.Done(D3DERR_INVALIDCALL);
    // Null unbinds the depth surface; from then on Clear refuses the depth and stencil flags.
    mpDepthStencil = target;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::BeginScene() {
    CallRecorder rec(*mpCore, GraphicsCall::BeginScene, mId);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (mbInScene)
        return rec.Done(D3DERR_INVALIDCALL);
    mbInScene = true;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::EndScene() {
    CallRecorder rec(*mpCore, GraphicsCall::EndScene, mId);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!mbInScene)
        return rec.Done(D3DERR_INVALIDCALL);
    mbInScene = false;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    CallRecorder rec(*mpCore, GraphicsCall::Clear, mId);
    rec.Hex(flags).Hex(color).Float(z).Unsigned(stencil);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    constexpr uint32_t kAllClears = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // The range test is written as a negation so that a NaN depth, which fails both comparisons,
    // is refused too.
    if (flags == 0 || (flags & ~kAllClears) || !(z >= 0.0f && z <= 1.0f))
        return rec.Done(D3DERR_INVALIDCALL);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !mpDepthStencil)
        return rec.Done(D3DERR_INVALIDCALL);
    // The check above has already ensured that a depth surface is bound, so it can be dereferenced
    // here.
    if (flags & D3DCLEAR_STENCIL) {
        const GraphicsFormatInfo* info = FindGraphicsFormatInfo(mpDepthStencil->Desc().Format);
        if (!info || !info->mbStencil)
            return rec.Done(D3DERR_INVALIDCALL);
    }
    // A lost device still accepts a valid clear with D3D_OK but leaves the contents alone.
    if (mLoss == eOperational)
        FillTargets(flags, color, z, stencil);
    return rec.Done(D3D_OK);
}

void RecordingDevice::FillTargets(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    constexpr uint32_t kMaxPixelBytes = 16;
    // Only the viewport's rectangle is cleared, as on hardware. A clear that writes whole pixels, every
    // bit of them decided by the clear alone, writes one pixel everywhere: kept pending by the surface
    // until its contents are asked for, or else written at once. Any other clear writes the first row pixel
    // by pixel, and when it writes whole pixels the other rows are copies of it.
    const auto fill = [&](RecordingSurface& s, bool wholePixels, const auto& writePixel) {
        const GraphicsFormatInfo* info = FindGraphicsFormatInfo(s.Desc().Format);
        if (!info || info->mBlockBytes == 0 || info->mBlockWidth != 1 || info->mBlockHeight != 1)
            return;
        // Without strictness a viewport may reach past the target (or past 32 bits).
        const uint32_t right =
            uint32_t(std::min<uint64_t>(s.Desc().Width, uint64_t(mViewport.X) + mViewport.Width));
        const uint32_t bottom =
            uint32_t(std::min<uint64_t>(s.Desc().Height, uint64_t(mViewport.Y) + mViewport.Height));
        // Besides skipping empty rectangles, this keeps right - mViewport.X below from wrapping
        // when the viewport starts beyond the surface.
        if (right <= mViewport.X || bottom <= mViewport.Y)
            return;
        if (wholePixels && info->mBlockBytes <= kMaxPixelBytes) {
            // Finds out whether the writer sets every bit: it writes over one pixel of zeros and
            // one of ones, and equal results mean nothing of the old pixel survives. A format
            // whose writer leaves padding bits alone gives two different results and takes the row
            // path below.
            uint8_t zeros[kMaxPixelBytes] = {};
            uint8_t ones[kMaxPixelBytes];
            std::memset(ones, 0xFF, sizeof ones);
            writePixel(zeros);
            writePixel(ones);
            if (std::memcmp(zeros, ones, info->mBlockBytes) == 0) {
                const bool whole = mViewport.X == 0 && mViewport.Y == 0 && right == s.Desc().Width &&
                                   bottom == s.Desc().Height;
                // A surface may decline to keep the fill pending by returning false; the pixels
                // are then written at once.
                if (whole ? s.SetPendingFill(zeros, info->mBlockBytes)
                          : s.AddPendingRectFill(mViewport.X, mViewport.Y, right, bottom, zeros,
                                                 info->mBlockBytes))
                    return;
                s.WriteRectFill(mViewport.X, mViewport.Y, right, bottom, zeros, info->mBlockBytes);
                return;
            }
        }
        // Offsets are in bytes: a viewport starting at X = 10 with 4-byte pixels begins 40 bytes
        // into the row. Rows are stepped by the pitch, not by the width.
        const size_t rowStart = size_t(mViewport.X) * info->mBlockBytes;
        const size_t rowBytes = size_t(right - mViewport.X) * info->mBlockBytes;
        uint8_t* const contents = s.Contents().data();
        uint8_t* const firstRow = contents + size_t(mViewport.Y) * s.GetPitch() + rowStart;
        for (uint32_t y = mViewport.Y; y < bottom; ++y) {
            uint8_t* const row = contents + size_t(y) * s.GetPitch() + rowStart;
            if (wholePixels && y > mViewport.Y) {
                std::memcpy(row, firstRow, rowBytes);
                continue;
            }
            for (size_t offset = 0; offset < rowBytes; offset += info->mBlockBytes)
                writePixel(row + offset);
        }
    };
    if (flags & D3DCLEAR_TARGET) {
        // The colour is packed as ARGB and unpacked into red, green, blue, alpha: 0x80FF0000
        // becomes 1, 0, 0 and about 0.502.
        const float rgba[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                               float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f};
        for (RecordingSurface* target : mRenderTargets) {
            uint8_t pixel[16];
            // Every bound target is cleared, not just the first; empty slots and formats
            // EncodePixel cannot write are passed over.
            if (!target || !EncodePixel(target->Desc().Format, rgba, pixel))
                continue;
            const uint32_t bytes = FindGraphicsFormatInfo(target->Desc().Format)->mBlockBytes;
            fill(*target, true, [&](uint8_t* p) { std::memcpy(p, pixel, bytes); });
        }
    }
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && mpDepthStencil) {
        const uint32_t format = mpDepthStencil->Desc().Format;
        const GraphicsFormatInfo* info = FindGraphicsFormatInfo(format);
        const bool depth = (flags & D3DCLEAR_ZBUFFER) != 0;
        const bool stencilToo = (flags & D3DCLEAR_STENCIL) != 0;
        // Depth alone covers the whole pixel only in a format known to have no stencil. Clearing
        // just the depth of D24S8 has to keep the stencil bits, so each pixel is written on its
        // own; the same goes for a stencil-only clear.
        const bool wholePixels = depth && (stencilToo || (info && !info->mbStencil));
        fill(*mpDepthStencil, wholePixels,
             [&](uint8_t* p) { EncodeDepthStencil(format, p, depth, z, stencilToo, stencil); });
    }
}

GraphicsResult RecordingDevice::SetViewport(const GraphicsViewport* viewport) {
    CallRecorder rec(*mpCore, GraphicsCall::SetViewport, mId);
    if (viewport)
        rec.Unsigned(viewport->X)
            .Unsigned(viewport->Y)
            .Unsigned(viewport->Width)
            .Unsigned(viewport->Height)
            .Float(viewport->MinZ)
            .Float(viewport->MaxZ);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!viewport)
        return rec.Done(D3DERR_INVALIDCALL);
    if (IsStrict()) {
        const RecordingSurface* target = mRenderTargets[0];
        // Added in 64 bits, so X = 0xFFFFFFFF with Width = 2 is seen as outside instead of
        // wrapping to 1. Without a target 0 no viewport is accepted in strict mode.
        const bool inside = target && uint64_t(viewport->X) + viewport->Width <= target->Desc().Width &&
                            uint64_t(viewport->Y) + viewport->Height <= target->Desc().Height;
        const bool depthRange = viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f &&
                                viewport->MaxZ <= 1.0f;
        if (!inside || !depthRange)
            return rec.Done(D3DERR_INVALIDCALL);
    }
    mViewport = *viewport;
    return rec.Done(D3D_OK);
}

// ---- states ----

uint32_t RecordingDevice::GetRenderStateValue(uint32_t state) const {
    return state < mRenderStates.size() ? mRenderStates[state] : 0;
}

uint32_t RecordingDevice::GetSamplerStateValue(uint32_t sampler, uint32_t type) const {
    // An index outside the table reads as 0 instead of failing, so a 0 alone does not prove that
    // the state exists.
    if (sampler >= kGraphicsSamplerCount || type >= kGraphicsSamplerStateCount)
        return 0;
    return mSamplerStates[size_t(sampler) * kGraphicsSamplerStateCount + type];
}

GraphicsResult RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
    CallRecorder rec(*mpCore, GraphicsCall::SetRenderState, mId);
    rec.Unsigned(state).Unsigned(value);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // Only the index is checked; the value is stored as given, in strict mode too.
    if (state >= kGraphicsRenderStateCount)
        return rec.Done(D3DERR_INVALIDCALL);
    mRenderStates[state] = value;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    CallRecorder rec(*mpCore, GraphicsCall::SetSamplerState, mId);
    rec.Unsigned(sampler).Unsigned(type).Unsigned(value);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // Sampler state types start at 1 in Direct3D 9, so 0 is refused although the table has room
    // for it.
    if (sampler >= kGraphicsSamplerCount || type == 0 || type >= kGraphicsSamplerStateCount)
        return rec.Done(D3DERR_INVALIDCALL);
    // One flat table with a run of kGraphicsSamplerStateCount entries per sampler;
    // GetSamplerStateValue must use the same index formula.
    mSamplerStates[size_t(sampler) * kGraphicsSamplerStateCount + type] = value;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::SetTexture(uint32_t sampler, GraphicsTexture* texture) {
    RecordingTexture* const t = AsRecording<RecordingTexture>(texture);
    CallRecorder rec(*mpCore, GraphicsCall::SetTexture, mId);
    rec.Unsigned(sampler).Object(t ? t->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (sampler >= kGraphicsSamplerCount || (texture && !t))
        return rec.Done(D3DERR_INVALIDCALL);
    if (t) {
        // Textures in a memory pool cannot be sampled by the device, so strict mode refuses them.
        // A texture of another device is refused in either mode.
        const bool systemMemory = IsMemoryPool(t->GetPool());
        if (t->GetLevel(0)->GetDevice() != this || (systemMemory && IsStrict()))
            return rec.Done(D3DERR_INVALIDCALL);
    }
    // No reference is taken: the binding does not keep the texture alive and lasts until it is
    // replaced, unbound or reset.
    mTextures[sampler] = t;
    return rec.Done(D3D_OK);
}

} // namespace platform
