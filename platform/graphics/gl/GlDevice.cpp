// The OpenGL device itself: references, the swap chain, reset and present, targets, the viewport,
// clears, the scene bracket and profiler markers.
#include "platform/graphics/gl/GlDevice.h"

#include <algorithm>

#include "platform/graphics/FrameCaptureRequest.h"
#include "platform/graphics/GraphicsDefaultStates.h"
#include "platform/graphics/gl/GlBackend.h"
#include "platform/graphics/gl/GlContext.h"
#include "platform/graphics/gl/GlFormats.h"
#include "platform/graphics/gl/GlObjects.h"
#include "platform/graphics/gl/GlProgram.h"
#include "platform/graphics/recording/RecordingRules.h"

namespace platform::gl {
namespace {

// Turns Direct3D 9 style calls into OpenGL work late: the setters here check their arguments,
// store plain pointers or values and mark them dirty, and Clear brings targets and viewport up to
// date in GL before it writes. Bound surfaces are stored without a reference, so Unbind has to
// drop an object from the bindings before it dies. Initialize must succeed before the device is
// used; it makes the swap chain and then the default state, and Reset repeats those two steps in
// the same order. Present shows the back buffer texture and marks stale the GL state it disturbed.
// A public and an internal count together decide when the device deletes itself.
constexpr uint32_t kMaxRenderTargets = 4;
constexpr float kChannelScale = 255.0f;

} // namespace

// Makes no GL calls, because a constructor cannot report failure; Initialize does that part.
// mStreams is sized from mProfile, which works only while mProfile is declared before it in the
// class. Each constant register takes four floats. mRefs starts at 1, the reference of whoever
// creates the device.
GlDevice::GlDevice(std::unique_ptr<GlContext> context, const CapsProfile& profile,
                   const GraphicsPresentParameters& parameters)
    : mpContext(std::move(context)), mProfile(profile), mParameters(parameters),
      mRenderTargets(kMaxRenderTargets, nullptr), mTextures(kGraphicsSamplerCount, nullptr),
      mStreams(mProfile.mCaps.MaxStreams), mVertexConstants(size_t(kVertexConstantRegisters) * 4, 0.0f),
      mPixelConstants(size_t(kPixelConstantRegisters) * 4, 0.0f) {}

// The framebuffers, vertex array and samplers made here last as long as the device; Reset replaces
// only the swap chain.
bool GlDevice::Initialize() {
    MakeCurrent();
    glCreateFramebuffers(1, &mFramebuffer);
    glCreateFramebuffers(1, &mPresentFramebuffer);
    glCreateVertexArrays(1, &mVertexArray);
    // A core profile draws nothing without a bound vertex array, so this single one stays bound.
    glBindVertexArray(mVertexArray);
    // Sampler n stays on texture unit n, where it overrides the sampling parameters stored in the
    // texture itself. mSamplers has room for 16 names, so kGraphicsSamplerCount may not exceed
    // that.
    glCreateSamplers(GLsizei(kGraphicsSamplerCount), mSamplers);
    for (uint32_t unit = 0; unit < kGraphicsSamplerCount; ++unit)
        glBindSampler(unit, mSamplers[unit]);
    // Direct3D's depth range and its defaults GL does not share.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!CreateSwapChain())
        return false;
    // Needs the swap chain in place: it binds the back buffer as target 0 and asks whether a depth
    // surface exists.
    ResetState();
    return true;
}

// Deletes GL names, so the context must be current and still alive. The programs are cleared here
// by hand for the same reason, rather than left to the members' own destruction.
GlDevice::~GlDevice() {
    MakeCurrent();
    mPrograms.clear();
    glDeleteSamplers(GLsizei(kGraphicsSamplerCount), mSamplers);
    glDeleteVertexArrays(1, &mVertexArray);
    glDeleteFramebuffers(1, &mFramebuffer);
    glDeleteFramebuffers(1, &mPresentFramebuffer);
}

void GlDevice::MakeCurrent() {
    mpContext->MakeCurrent();
}

uint32_t GlDevice::AddRef() {
    return ++mRefs;
}

uint32_t GlDevice::Release() {
    // A Release too many answers 0 instead of wrapping the count round to its largest value.
    if (mRefs == 0)
        return 0;
    const uint32_t count = --mRefs;
    if (count == 0) {
        // The swap chain is the device's own: it goes with the caller's last reference. Its surfaces
        // hold the device, so the device holds itself until they are gone.
        HoldInternal();
        ReleaseSwapChain();
        ReleaseInternal();
    }
    // The local count is returned because ReleaseInternal may already have deleted the device, and
    // mRefs with it.
    return count;
}

// May delete the device, so a caller must not touch it afterwards unless it holds another
// reference.
void GlDevice::ReleaseInternal() {
    if (mInternalRefs > 0)
        --mInternalRefs;
    DeleteIfUnheld();
}

// Either count alone keeps the device alive: objects that outlive the caller's last reference
// still have a device to call.
void GlDevice::DeleteIfUnheld() {
    if (mRefs == 0 && mInternalRefs == 0)
        delete this;
}

// If the depth surface fails, the back buffer already made stays in mpBackBuffer, where the next
// ReleaseSwapChain finds it.
bool GlDevice::CreateSwapChain() {
    GlSurface* back = nullptr;
    if (Failed(CreateSurface(mParameters.BackBufferWidth, mParameters.BackBufferHeight,
                             mParameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                             (mParameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, &back)))
        return false;
    mpBackBuffer = back;
    if (mParameters.EnableAutoDepthStencil) {
        GlSurface* depth = nullptr;
        if (Failed(CreateSurface(mParameters.BackBufferWidth, mParameters.BackBufferHeight,
                                 mParameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                 false, &depth)))
            return false;
        mpAutoDepthStencil = depth;
    }
    return true;
}

void GlDevice::ReleaseSwapChain() {
    // Release unbinds them; the device's references are the only ones left after a reset's checks.
    if (mpBackBuffer)
        mpBackBuffer->Release();
    if (mpAutoDepthStencil)
        mpAutoDepthStencil->Release();
    // Cleared so that a second call does nothing and a failed creation after this leaves no
    // pointer to a released surface.
    mpBackBuffer = nullptr;
    mpAutoDepthStencil = nullptr;
}

// Touches only the device's own copies and marks them stale; no GL call is made here. An open
// scene is closed too, so a Reset between BeginScene and EndScene leaves the device outside a
// scene.
void GlDevice::ResetState() {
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
    mpVertexShader = mpPixelShader = nullptr;
    mpVertexTranslated = mpPixelTranslated = nullptr;
    std::fill(mVertexConstants.begin(), mVertexConstants.end(), 0.0f);
    std::fill(mPixelConstants.begin(), mPixelConstants.end(), 0.0f);
    mbInScene = false;
    mbTargetsDirty = mbViewportDirty = mbStatesDirty = true;
    // Both whole register files are marked, since the zeros just written differ from what a
    // program may have received earlier.
    mVertexDirty.Add(0, kVertexConstantRegisters);
    mPixelDirty.Add(0, kPixelConstantRegisters);
    mbVertexInputDirty = true;
    // One bit for each of the 16 samplers.
    mDirtySamplers = 0xFFFF;
    // Only the current choice is forgotten; programs already linked stay in mPrograms for their
    // shader pairs.
    mpProgram = nullptr;
}

// Compares bare addresses, so any kind of object can be passed. It does not stop at the first
// match, because one texture or buffer may sit in several slots at once.
void GlDevice::Unbind(const void* object) {
    for (GlSurface*& target : mRenderTargets)
        if (target == object) {
            target = nullptr;
            mbTargetsDirty = true;
        }
    if (mpDepthStencil == object) {
        mpDepthStencil = nullptr;
        mbTargetsDirty = true;
    }
    for (uint32_t unit = 0; unit < mTextures.size(); ++unit)
        if (mTextures[unit] == object) {
            mTextures[unit] = nullptr;
            // Only the affected unit is marked: unit 5 sets bit 0x20.
            mDirtySamplers |= 1u << unit;
        }
    for (Stream& stream : mStreams)
        if (stream.mpBuffer == object) {
            // Offset and stride go with the buffer, as they mean nothing without it.
            stream = Stream{};
            mbVertexInputDirty = true;
        }
    if (mpIndices == object) {
        mpIndices = nullptr;
        mbVertexInputDirty = true;
    }
    if (mpDeclaration == object) {
        mpDeclaration = nullptr;
        mbVertexInputDirty = true;
    }
    if (mpVertexShader == object) {
        mpVertexShader = nullptr;
        mpVertexTranslated = nullptr;
        mbVertexInputDirty = true;
    }
    if (mpPixelShader == object) {
        mpPixelShader = nullptr;
        mpPixelTranslated = nullptr;
    }
    // Programs linked with a shader that goes.
    for (auto it = mPrograms.begin(); it != mPrograms.end();) {
        if (it->first.first == object || it->first.second == object) {
            // The current program must be forgotten before the erase below frees it.
            if (mpProgram == it->second.get())
                mpProgram = nullptr;
            MakeCurrent();
            // erase hands back the next entry, so the iterator advances by hand only when nothing
            // was removed.
            it = mPrograms.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- the device itself ----

GraphicsResult GlDevice::TestCooperativeLevel() {
    return D3D_OK;
}

GraphicsResult GlDevice::GetDeviceCaps(GraphicsCaps* caps) {
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = mProfile.mCaps;
    return D3D_OK;
}

// The old swap chain goes before the new one is made, so both never need memory together, but
// there is no way back if creation fails. Only success restores the default state.
GraphicsResult GlDevice::Reset(GraphicsPresentParameters* parameters) {
    if (!parameters)
        return D3DERR_INVALIDCALL;
    // The check works on a copy: when it refuses, neither the caller's structure nor the device
    // has changed. Once accepted, the copy is written back to the caller, even if the surfaces
    // then cannot be made.
    GraphicsPresentParameters checked = *parameters;
    const GraphicsResult result = CheckPresentParameters(mProfile, checked);
    if (Failed(result))
        return result;
    MakeCurrent();
    ReleaseSwapChain();
    mParameters = checked;
    *parameters = checked;
    if (!CreateSwapChain())
        return D3DERR_OUTOFVIDEOMEMORY;
    ResetState();
    return D3D_OK;
}

// The destination window argument is ignored. Captures come before the window test, so a context
// without a window can still write frames to files.
GraphicsResult GlDevice::Present(void*) {
    // No back buffer after a reset GL could not give storage to.
    if (mbInScene || !mpBackBuffer)
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    const GLint w = GLint(mParameters.BackBufferWidth), h = GLint(mParameters.BackBufferHeight);
    // Attached anew for each present, because a reset gives the back buffer another texture.
    glNamedFramebufferTexture(mPresentFramebuffer, GL_COLOR_ATTACHMENT0, mpBackBuffer->GetTexture(), 0);
    if (mFrameCapture.CountPresent())
        CaptureFrame(w, h, mFrameCapture.GetPath());
    if (const std::string named = TakeFrameCaptureRequest(); !named.empty())
        CaptureFrame(w, h, GetFrameCaptureFolder() + "/" + named + ".ppm");
    if (!mpContext->HasWindow()) {
        // With no swap to push the queued commands on, the flush does it.
        glFlush();
        return D3D_OK;
    }
    // Targets hold Direct3D's rows top first from GL's row 0: the window gets them flipped.
    int width = 0, height = 0;
    mpContext->GetDrawableSize(&width, &height);
    // Scissor and sRGB encoding both act on blits: the first would crop the picture, the second
    // could change its values.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination's y runs from height down to 0, which does the flip. With a 1280 x 720 back
    // buffer and a 1920 x 1080 drawable, source row 0 lands at the window's top edge, y 1080, and
    // the picture is scaled by 1.5 both ways.
    glBlitNamedFramebuffer(mPresentFramebuffer, 0, 0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    if (!mbFirstWindowFrameReported) {
        mbFirstWindowFrameReported = true;
        ReportFirstWindowFrame(width, height);
    }
    mpContext->SwapBuffers();
    // The draw framebuffer is now the window's, and scissor and sRGB are off, so the next
    // ApplyTargets must bind the device's framebuffer again.
    mbTargetsDirty = mbStatesDirty = true;
    return D3D_OK;
}

void GlDevice::ReportFirstWindowFrame(int width, int height) {
    // Read before the swap, from the buffer that is about to be shown.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    // The read buffer is a setting of the bound framebuffer, so the window's has to be bound
    // before GL_BACK is chosen.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    uint8_t rgba[4] = {};
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    ReportGl(1, "First frame in the window: %d x %d, centre pixel %u %u %u\n", width, height, rgba[0],
             rgba[1], rgba[2]);
}

void GlDevice::CaptureFrame(GLint width, GLint height, const std::string& path) {
    // The back buffer holds Direct3D's rows top first from GL's row 0: read as it is, top row first.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mPresentFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Widened before multiplying so the size is not computed in int; 1920 x 1080 takes 8,294,400
    // bytes.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    if (WritePpm(path, uint32_t(width), uint32_t(height), rgba))
        ReportGl(1, "Frame %u captured into %s\n", mFrameCapture.GetFrame(), path.c_str());
    else
        ReportGl(1, "Frame %u could not be captured into %s\n", mFrameCapture.GetFrame(), path.c_str());
}

GraphicsResult GlDevice::EvictManagedResources() {
    return D3D_OK;
}

// ---- targets, scene, clears, viewport ----

GraphicsResult GlDevice::GetRenderTarget(uint32_t index, GraphicsSurface** surface) {
    // A null result pointer or an index out of range is an invalid call; a valid index with
    // nothing bound is merely not found. On success the caller receives a reference of its own and
    // has to release it.
    if (!surface || index >= mRenderTargets.size() || !mRenderTargets[index])
        return index < mRenderTargets.size() && surface ? D3DERR_NOTFOUND : D3DERR_INVALIDCALL;
    mRenderTargets[index]->AddRef();
    *surface = mRenderTargets[index];
    return D3D_OK;
}

GraphicsResult GlDevice::GetDepthStencilSurface(GraphicsSurface** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    if (!mpDepthStencil)
        return D3DERR_NOTFOUND;
    mpDepthStencil->AddRef();
    *surface = mpDepthStencil;
    return D3D_OK;
}

GraphicsResult GlDevice::SetRenderTarget(uint32_t index, GraphicsSurface* surface) {
    // Slot 0 can never be emptied by the caller, while null in a higher slot unbinds it.
    if (index >= mProfile.mCaps.NumSimultaneousRTs || index >= mRenderTargets.size() ||
        (index == 0 && !surface))
        return D3DERR_INVALIDCALL;
    // The cast is unchecked: the surface must come from this GL backend.
    GlSurface* const target = static_cast<GlSurface*>(surface);
    if (target && (target->GetDescRef().Usage & D3DUSAGE_RENDERTARGET) == 0)
        return D3DERR_INVALIDCALL;
    mRenderTargets[index] = target;
    mbTargetsDirty = true;
    if (index == 0) {
        // A new target 0 resets the viewport to its full size, so a caller wanting a smaller one
        // has to set it afterwards. The target is not null here, as the first check refused that
        // for index 0.
        mViewport =
            GraphicsViewport{0, 0, target->GetDescRef().Width, target->GetDescRef().Height, 0.0f, 1.0f};
        mbViewportDirty = true;
    }
    return D3D_OK;
}

GraphicsResult GlDevice::SetDepthStencilSurface(GraphicsSurface* surface) {
    GlSurface* const depth = static_cast<GlSurface*>(surface);
    if (depth && (depth->GetDescRef().Usage & D3DUSAGE_DEPTHSTENCIL) == 0)
        return D3DERR_INVALIDCALL;
    // Null is accepted and leaves the device without a depth target.
    mpDepthStencil = depth;
    mbTargetsDirty = true;
    return D3D_OK;
}

// Does no GL work; the flag refuses nested scenes and keeps Present out until EndScene.
GraphicsResult GlDevice::BeginScene() {
    if (mbInScene)
        return D3DERR_INVALIDCALL;
    mbInScene = true;
    return D3D_OK;
}

GraphicsResult GlDevice::EndScene() {
    if (!mbInScene)
        return D3DERR_INVALIDCALL;
    mbInScene = false;
    return D3D_OK;
}

void GlDevice::ApplyTargets() {
    if (!mbTargetsDirty)
        return;
    mbTargetsDirty = false;
    GLenum drawBuffers[kMaxRenderTargets];
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        const GlSurface* target = mRenderTargets[i];
        const GLuint texture = target ? target->GetTexture() : 0;
        glNamedFramebufferTexture(mFramebuffer, GL_COLOR_ATTACHMENT0 + i, texture,
                                  texture ? GLint(target->GetLevel()) : 0);
        // Empty slots keep their place as GL_NONE, so shader output n always goes to target n.
        // With targets 0 and 2 bound the list is attachment 0, none, attachment 2, none.
        drawBuffers[i] = texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glNamedFramebufferDrawBuffers(mFramebuffer, GLsizei(kMaxRenderTargets), drawBuffers);
    const GlFormat* depthFormat = mpDepthStencil ? mpDepthStencil->GetGlFormat() : nullptr;
    const GLuint depth = depthFormat ? mpDepthStencil->GetTexture() : 0;
    const GLint depthLevel = depth ? GLint(mpDepthStencil->GetLevel()) : 0;
    // Both attachments are emptied first; otherwise going from a depth-stencil surface to a
    // depth-only one would leave the old stencil attached.
    glNamedFramebufferTexture(mFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    if (depth && depthFormat->HasStencil())
        glNamedFramebufferTexture(mFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, depth, depthLevel);
    else
        glNamedFramebufferTexture(mFramebuffer, GL_DEPTH_ATTACHMENT, depth, depthLevel);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
}

void GlDevice::ApplyViewport() {
    if (!mbViewportDirty)
        return;
    mbViewportDirty = false;
    // GL row n is Direct3D's row n (see the file comment): the rectangle goes in unchanged.
    glViewport(GLint(mViewport.X), GLint(mViewport.Y), GLsizei(mViewport.Width), GLsizei(mViewport.Height));
    glDepthRangef(mViewport.MinZ, mViewport.MaxZ);
}

GraphicsResult GlDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    const GlFormat* depthFormat = mpDepthStencil ? mpDepthStencil->GetGlFormat() : nullptr;
    // Tested before any GL work, so a clear that asks for a missing depth or stencil part is
    // refused whole and the colour stays untouched as well.
    if (((flags & D3DCLEAR_ZBUFFER) && !depthFormat) ||
        ((flags & D3DCLEAR_STENCIL) && (!depthFormat || !depthFormat->HasStencil())))
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    ApplyTargets();
    ApplyViewport();
    // The viewport only, every mask on, the packed colour as it is; the draw states come back after. A
    // viewport over all of its targets clears without the scissor, which drivers clear fastest.
    if (ViewportCoversTargets()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(mViewport.X), GLint(mViewport.Y), GLsizei(mViewport.Width),
                  GLsizei(mViewport.Height));
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
    if (flags & D3DCLEAR_TARGET) {
        // The packed order is alpha, red, green, blue from the top byte: 0x80FF4000 gives red 1.0,
        // green 64/255 or about 0.25, blue 0 and alpha 128/255 or about 0.5.
        const GLfloat rgba[4] = {float((color >> 16) & 0xFF) / kChannelScale,
                                 float((color >> 8) & 0xFF) / kChannelScale,
                                 float(color & 0xFF) / kChannelScale, float(color >> 24) / kChannelScale};
        // Buffer clears obey the write masks, so a mask left by an earlier draw would hold
        // channels back; depth and stencil below need the same.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
            if (mRenderTargets[i] && mRenderTargets[i]->GetTexture())
                glClearBufferfv(GL_COLOR, GLint(i), rgba);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        const GLfloat depth = std::clamp(z, 0.0f, 1.0f);
        glClearBufferfv(GL_DEPTH, 0, &depth);
    }
    if (flags & D3DCLEAR_STENCIL) {
        glStencilMask(0xFF);
        // Stencil has eight bits, so higher ones are dropped: 0x1FF clears to 0xFF.
        const GLint value = GLint(stencil & 0xFF);
        glClearBufferiv(GL_STENCIL, 0, &value);
    }
    glDisable(GL_SCISSOR_TEST);
    // Scissor, sRGB and perhaps the write masks no longer match the stored render states.
    mbStatesDirty = true;
    return D3D_OK;
}

// SetViewport checks against target 0 only, so another target or the depth surface may be larger.
// A 1280 x 720 viewport with a 2048 x 2048 depth surface answers false, and Clear then keeps to
// the scissor. Unbound slots count as covered.
bool GlDevice::ViewportCoversTargets() const {
    if (mViewport.X != 0 || mViewport.Y != 0)
        return false;
    const auto covers = [this](const GlSurface* target) {
        return !target || (target->GetDescRef().Width <= mViewport.Width &&
                           target->GetDescRef().Height <= mViewport.Height);
    };
    return std::all_of(mRenderTargets.begin(), mRenderTargets.end(), covers) && covers(mpDepthStencil);
}

GraphicsResult GlDevice::SetViewport(const GraphicsViewport* viewport) {
    // Inside render target 0, depth range within 0..1: other rectangles would clear and scale outside it.
    const GlSurface* target = mRenderTargets[0];
    // The sums are made in 64 bits: X 0xFFFFFFFF with Width 2 would wrap to 1 and pass in 32. The
    // depth test is written as a negated range so that NaN fails it too. MinZ above MaxZ is
    // allowed.
    if (!viewport || !target || uint64_t(viewport->X) + viewport->Width > target->GetDescRef().Width ||
        uint64_t(viewport->Y) + viewport->Height > target->GetDescRef().Height ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f &&
          viewport->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    mViewport = *viewport;
    mbViewportDirty = true;
    return D3D_OK;
}

// ---- profiler markers ----

int32_t GlDevice::BeginPerfEvent(uint32_t, const char16_t* name) {
    // The marker shows in GL debuggers; the name's UTF-16 is cut to ASCII, which is all they show.
    char text[128] = {};
    // Stops at 127 characters, so the zeroed array always ends in a terminator; a null name gives
    // an empty text. A character outside the basic plane is two UTF-16 units and shows as two
    // question marks.
    for (size_t i = 0; name && name[i] && i + 1 < sizeof(text); ++i)
        text[i] = name[i] < 0x80 ? char(name[i]) : '?';
    MakeCurrent();
    // The length of -1 tells GL to read up to the terminator.
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, text);
    return ++mPerfDepth;
}

// Answers the depth left after closing: with two markers open, the first end gives 1 and the
// second 0.
int32_t GlDevice::EndPerfEvent() {
    // An end without a begin changes nothing and answers -1.
    if (mPerfDepth == 0)
        return -1;
    MakeCurrent();
    glPopDebugGroup();
    return --mPerfDepth;
}

} // namespace platform::gl
