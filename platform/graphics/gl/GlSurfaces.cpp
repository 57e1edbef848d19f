// Surfaces and textures of the OpenGL device: storage, locks, and whole-surface reads and writes.
#include <cstring>

#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/gl/GlFormats.h"
#include "platform/graphics/gl/GlObjects.h"

namespace platform::gl {
namespace {

// Rows of the layer's surfaces start on 4-byte boundaries (GraphicsFormatInfo.h); GL packs the same.
constexpr GLint kRowAlignment = 4;

// Sets how the texture's components are routed when a shader samples it. The swizzle acts on
// sampling and not on the byte transfers of ReadBytes and WriteBytes, so those keep the client
// layout of the format.
void ApplySwizzle(GLuint texture, const GlFormat& format) {
    glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, format.mSwizzle);
}

} // namespace

// ---- surfaces ----

GlSurface::GlSurface(GlDevice& device, const GraphicsSurfaceDesc& desc, GlTexture* owner, uint32_t level,
                     bool lockable)
    : mDevice(device), mDesc(desc), mpFormat(FindGlFormat(desc.Format)), mpOwner(owner), mLevel(level),
      mbLockable(lockable) {
    // Memory surfaces and managed levels keep their bytes; a lock of them never reads back.
    if (IsMemoryPool(desc.Pool) || desc.Pool == D3DPOOL_MANAGED)
        mMemory.assign(GetByteSize(), 0);
    // A standalone surface holds the device itself. A level takes no hold of its own because its
    // texture has one for its whole life, and the destructor tests the same condition to keep the
    // two balanced.
    if (!owner)
        mDevice.HoldInternal();
}

// mTexture is set only by CreateStandaloneStorage, so a level deletes no GL object here and the
// texture's name stays with GlTexture. The device is needed to make the context current, which is
// why its hold is dropped last.
GlSurface::~GlSurface() {
    if (mTexture) {
        mDevice.MakeCurrent();
        glDeleteTextures(1, &mTexture);
    }
    if (!mpOwner)
        mDevice.ReleaseInternal();
}

bool GlSurface::CreateStandaloneStorage() {
    if (!mpFormat)
        return mDesc.Format == D3DFMT_NULL; // a colour target without storage: depth-only passes
    mDevice.MakeCurrent();
    // Reading the error takes out one recorded before this point, so that the check at the end
    // reports on the calls in between.
    glGetError();
    glCreateTextures(GL_TEXTURE_2D, 1, &mTexture);
    glTextureStorage2D(mTexture, 1, mpFormat->mInternal, GLsizei(mDesc.Width), GLsizei(mDesc.Height));
    glTextureParameteri(mTexture, GL_TEXTURE_MAX_LEVEL, 0);
    ApplySwizzle(mTexture, *mpFormat);
    return glGetError() == GL_NO_ERROR;
}

// A level has no GL name of its own. It answers with its texture's, and the transfers below pass
// mLevel to pick the mip.
GLuint GlSurface::GetTexture() const {
    return mpOwner ? mpOwner->GetTexture() : mTexture;
}

// An unknown format gives 0, which ReadBytes and WriteBytes take as a refusal.
size_t GlSurface::GetByteSize() const {
    const GraphicsFormatInfo* info = FindGraphicsFormatInfo(mDesc.Format);
    return info ? GetSurfaceBytes(*info, mDesc.Width, mDesc.Height) : 0;
}

uint32_t GlSurface::AddRef() {
    return mpOwner ? mpOwner->AddRef() : ++mRefs;
}

// A level forwards to its texture, so holding one level keeps the texture and its other levels
// alive. The last such release deletes the texture and with it this very surface, so nothing may
// touch members after the forwarded call.
uint32_t GlSurface::Release() {
    if (mpOwner)
        return mpOwner->Release();
    if (mRefs > 0)
        --mRefs;
    // The count is copied because mRefs no longer exists once the object has deleted itself.
    const uint32_t count = mRefs;
    if (count == 0) {
        mDevice.Unbind(this);
        delete this;
    }
    return count;
}

GraphicsResult GlSurface::GetDesc(GraphicsSurfaceDesc* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return D3D_OK;
}

// Hands out a pointer into mMemory for the whole surface, one lock at a time. Kept surfaces give
// their bytes directly. Others must be lockable or a level of a dynamic texture, and are first
// read back from GL whatever the flags say. On a failed read the surface stays unlocked.
GraphicsResult GlSurface::LockRect(GraphicsLockedRect* locked, uint32_t flags) {
    const GraphicsFormatInfo* info = FindGraphicsFormatInfo(mDesc.Format);
    if (!locked || mbLocked || !info || info->mBlockBytes == 0)
        return D3DERR_INVALIDCALL;
    const bool kept = IsMemoryPool(mDesc.Pool) || mDesc.Pool == D3DPOOL_MANAGED;
    const bool dynamicLevel = mpOwner && (mDesc.Usage & D3DUSAGE_DYNAMIC) != 0;
    if (!kept) {
        if (!mbLockable && !dynamicLevel)
            return D3DERR_INVALIDCALL;
        if (!ReadBytes(mMemory))
            return D3DERR_INVALIDCALL;
    }
    mbLocked = true;
    mLockFlags = flags;
    locked->Pitch = int32_t(GetSurfacePitch(*info, mDesc.Width));
    locked->pBits = mMemory.data();
    return D3D_OK;
}

// Ends the lock and uploads the bytes unless it was read-only or there is no GL storage. For a
// surface that is not kept, the pointer from LockRect is dead afterwards.
GraphicsResult GlSurface::UnlockRect() {
    if (!mbLocked)
        return D3DERR_INVALIDCALL;
    mbLocked = false;
    const bool kept = IsMemoryPool(mDesc.Pool) || mDesc.Pool == D3DPOOL_MANAGED;
    if ((mLockFlags & D3DLOCK_READONLY) == 0 && HasGlStorage())
        WriteBytes(mMemory.data(), mMemory.size());
    // Swapping with an empty vector gives the memory back at once, where clear() would keep the
    // capacity.
    if (!kept)
        std::vector<uint8_t>().swap(mMemory);
    return D3D_OK;
}

bool GlSurface::ReadBytes(std::vector<uint8_t>& out) {
    const size_t size = GetByteSize();
    if (size == 0)
        return false;
    if (!HasGlStorage()) {
        out = mMemory;
        return true;
    }
    // LockRect passes mMemory itself as the output, so this resize is also what allocates the
    // lock's buffer.
    out.resize(size);
    mDevice.MakeCurrent();
    // With an alignment of 4, an uncompressed row of 6 bytes takes 8 in the buffer. The setting is
    // context state, so it is made before each transfer.
    glPixelStorei(GL_PACK_ALIGNMENT, kRowAlignment);
    const GLsizei w = GLsizei(mDesc.Width), h = GLsizei(mDesc.Height);
    if (mpFormat->IsCompressed())
        glGetCompressedTextureSubImage(GetTexture(), GLint(mLevel), 0, 0, 0, w, h, 1, GLsizei(size),
                                       out.data());
    else
        glGetTextureSubImage(GetTexture(), GLint(mLevel), 0, 0, 0, w, h, 1, mpFormat->mClientFormat,
                             mpFormat->mClientType, GLsizei(size), out.data());
    return glGetError() == GL_NO_ERROR;
}

// Takes exactly one whole surface and refuses another size. It refreshes the kept copy first and
// then GL, so that later locks of a managed level see the same bytes.
bool GlSurface::WriteBytes(const uint8_t* bytes, size_t size) {
    if (size != GetByteSize() || size == 0)
        return false;
    // UnlockRect passes mMemory's own bytes. The pointer test skips that copy, since memcpy must
    // not be given overlapping ranges.
    if (!mMemory.empty() && mMemory.data() != bytes)
        std::memcpy(mMemory.data(), bytes, size);
    if (!HasGlStorage())
        return true;
    mDevice.MakeCurrent();
    glPixelStorei(GL_UNPACK_ALIGNMENT, kRowAlignment);
    const GLsizei w = GLsizei(mDesc.Width), h = GLsizei(mDesc.Height);
    if (mpFormat->IsCompressed())
        glCompressedTextureSubImage2D(GetTexture(), GLint(mLevel), 0, 0, w, h, mpFormat->mInternal,
                                      GLsizei(size), bytes);
    else
        glTextureSubImage2D(GetTexture(), GLint(mLevel), 0, 0, w, h, mpFormat->mClientFormat,
                            mpFormat->mClientType, bytes);
    return glGetError() == GL_NO_ERROR;
}

// ---- textures ----

GlTexture::GlTexture(GlDevice& device, const GraphicsSurfaceDesc& levelZero, uint32_t levels)
    : mDevice(device), mpFormat(FindGlFormat(levelZero.Format)), mPool(levelZero.Pool) {
    mDevice.HoldInternal();
    GraphicsSurfaceDesc desc = levelZero;
    for (uint32_t level = 0; level < levels; ++level) {
        mLevels.push_back(new GlSurface(device, desc, this, level, false));
        // Each level halves the one before, rounding down and stopping at 1: 8x2 is followed by
        // 4x1, 2x1 and 1x1.
        desc.Width = desc.Width > 1 ? desc.Width / 2 : 1;
        desc.Height = desc.Height > 1 ? desc.Height / 2 : 1;
    }
}

// The levels and the texture are unbound while they all still exist, and deleted only then. The
// device is used up to the last step, so its hold goes at the end.
GlTexture::~GlTexture() {
    for (GlSurface* level : mLevels)
        mDevice.Unbind(level);
    mDevice.Unbind(this);
    // Levels are owned here: their count is the texture's.
    for (GlSurface* level : mLevels)
        delete level;
    if (mTexture) {
        mDevice.MakeCurrent();
        glDeleteTextures(1, &mTexture);
    }
    mDevice.ReleaseInternal();
}

// A memory-pool texture succeeds without a GL object, provided its format is known, since its
// levels live in their own memory. Otherwise one immutable allocation covers the levels. At least
// one level must exist, because level 0 gives the size.
bool GlTexture::CreateStorage() {
    if (!mpFormat || IsMemoryPool(mPool))
        return mpFormat != nullptr;
    const GraphicsSurfaceDesc& desc = mLevels[0]->GetDescRef();
    mDevice.MakeCurrent();
    glGetError();
    glCreateTextures(GL_TEXTURE_2D, 1, &mTexture);
    glTextureStorage2D(mTexture, GLsizei(mLevels.size()), mpFormat->mInternal, GLsizei(desc.Width),
                       GLsizei(desc.Height));
    glTextureParameteri(mTexture, GL_TEXTURE_MAX_LEVEL, GLint(mLevels.size()) - 1);
    ApplySwizzle(mTexture, *mpFormat);
    return glGetError() == GL_NO_ERROR;
}

uint32_t GlTexture::AddRef() {
    return ++mRefs;
}

uint32_t GlTexture::Release() {
    if (mRefs == 0)
        return 0;
    const uint32_t count = --mRefs;
    if (count == 0)
        delete this;
    return count;
}

uint32_t GlTexture::GetLevelCount() {
    return uint32_t(mLevels.size());
}

GraphicsResult GlTexture::GetLevelDesc(uint32_t level, GraphicsSurfaceDesc* desc) {
    if (level >= mLevels.size() || !desc)
        return D3DERR_INVALIDCALL;
    *desc = mLevels[level]->GetDescRef();
    return D3D_OK;
}

// The reference is taken on the texture, which is where the returned surface's Release goes, so
// the caller balances it by releasing the surface.
GraphicsResult GlTexture::GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) {
    if (level >= mLevels.size() || !surface)
        return D3DERR_INVALIDCALL;
    AddRef();
    *surface = mLevels[level];
    return D3D_OK;
}

} // namespace platform::gl
