// The recording device's objects: counting, locking and describing themselves.
#include "platform/graphics/recording/RecordingObjects.h"

#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/recording/RecordingCore.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "platform/graphics/recording/RecordingRules.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

// ---- accounting ----

RecordingObjectState::RecordingObjectState(RecordingDevice& device, Kind kind, uint32_t pool)
    : mpDevice(&device), mId(device.GetCore().NewId()), mKind(kind), mPool(pool) {
    // The kind decides what is counted and whether the object holds the device. The destructor
    // runs the same switch in reverse, so a kind added here needs its matching case there or the
    // live counts drift.
    RecordingLiveCounts& live = device.GetCore().mLive;
    switch (kind) {
    case eLevel:
    case eSwapChain:
        // Levels count through their texture; swap-chain surfaces belong to the device until held.
        mRefs = 0;
        return;
    case ePooled:
        // A pool number outside the table is counted in slot 0. The destructor maps it the same
        // way, so the increment and decrement meet in one slot.
        ++live.mPool[pool < kGraphicsPoolCount ? pool : 0];
        if (pool == D3DPOOL_DEFAULT)
            device.CountDefaultPool(1);
        break;
    case eDeclaration:
        ++live.mDeclarations;
        break;
    case eShader:
        ++live.mShaders;
        break;
    }
    // Kinds that break out of the switch take an internal hold on the device, which the destructor
    // gives back. Levels and swap-chain surfaces returned above without one.
    device.HoldInternal();
}

RecordingObjectState::~RecordingObjectState() {
    RecordingLiveCounts& live = mpDevice->GetCore().mLive;
    switch (mKind) {
    case eLevel:
    case eSwapChain:
        // These kinds took no count and no hold at construction, so there is nothing to undo.
        // Falling through to ReleaseInternal would give back a hold that was never taken.
        return;
    case ePooled:
        --live.mPool[mPool < kGraphicsPoolCount ? mPool : 0];
        if (mPool == D3DPOOL_DEFAULT)
            mpDevice->CountDefaultPool(-1);
        break;
    case eDeclaration:
        --live.mDeclarations;
        break;
    case eShader:
        --live.mShaders;
        break;
    }
    // Last: this may end the device.
    mpDevice->ReleaseInternal();
}

RecordingCore& RecordingObjectState::GetCore() const {
    return mpDevice->GetCore();
}

uint32_t RecordingObjectState::LogAddRef() {
    CallRecorder rec(GetCore(), GraphicsCall::AddRef, mId);
    ++mRefs;
    return uint32_t(rec.Done(int32_t(mRefs)));
}

// Only counts and logs; it never deletes. The caller compares the returned count with zero and
// does the deleting, since only it knows the full object. Zero also comes back when the count was
// already zero.
uint32_t RecordingObjectState::LogRelease() {
    CallRecorder rec(GetCore(), GraphicsCall::Release, mId);
    // A release of an object nobody holds changes nothing (the caller has a fault).
    if (mRefs > 0)
        --mRefs;
    return uint32_t(rec.Done(int32_t(mRefs)));
}

// ---- surfaces ----

SurfaceBytes::SurfaceBytes(const SurfaceBytes& other) {
    *this = other;
}

SurfaceBytes& SurfaceBytes::operator=(const SurfaceBytes& other) {
    if (this == &other)
        return *this;
    // With equal sizes the existing allocation is reused, so repeated copies of the same surface,
    // as read-only locks make, need no new memory.
    if (mSize != other.mSize)
        ResizeUninitialised(other.mSize);
    if (mSize != 0)
        std::memcpy(mpBytes.get(), other.mpBytes.get(), mSize);
    return *this;
}

// The source's size goes to zero along with its pointer, so a moved-from object reads as empty and
// not as a null pointer with a length.
SurfaceBytes::SurfaceBytes(SurfaceBytes&& other) noexcept
    : mpBytes(std::move(other.mpBytes)), mSize(std::exchange(other.mSize, 0)) {}

SurfaceBytes& SurfaceBytes::operator=(SurfaceBytes&& other) noexcept {
    mpBytes = std::move(other.mpBytes);
    mSize = std::exchange(other.mSize, 0);
    return *this;
}

// The new bytes hold no defined value, so the caller must fill them before anything reads them.
// The old contents are dropped even if the size stays the same. The new array is allocated before
// the old one is freed, so a throwing allocation leaves the object as it was.
void SurfaceBytes::ResizeUninitialised(size_t bytes) {
    mpBytes.reset(bytes != 0 ? new uint8_t[bytes] : nullptr);
    mSize = bytes;
}

bool SurfaceBytes::operator==(const SurfaceBytes& other) const {
    // The size test comes first so that memcmp reads equal lengths, and the zero test keeps null
    // pointers away from it.
    return mSize == other.mSize &&
           (mSize == 0 || std::memcmp(mpBytes.get(), other.mpBytes.get(), mSize) == 0);
}

namespace {
// A standalone surface is accounted like any other pooled object; the two other roles get kinds
// that start with no references and no device hold.
RecordingObjectState::Kind KindOfRole(RecordingSurface::Role role) {
    switch (role) {
    case RecordingSurface::eLevel:
        return RecordingObjectState::eLevel;
    case RecordingSurface::eSwapChain:
        return RecordingObjectState::eSwapChain;
    default:
        return RecordingObjectState::ePooled;
    }
}
} // namespace

RecordingSurface::RecordingSurface(RecordingDevice& device, Role role, const GraphicsSurfaceDesc& desc,
                                   bool lockable, RecordingTexture* container)
    : mState(device, KindOfRole(role), desc.Pool), mRole(role), mpContainer(container), mDesc(desc),
      mbLockable(lockable) {
    // A format the table does not know leaves the contents empty, and LockRect then refuses the
    // surface.
    if (const GraphicsFormatInfo* info = FindGraphicsFormatInfo(desc.Format)) {
        mPitch = GetSurfacePitch(*info, desc.Width);
        mContents.ResizeUninitialised(GetSurfaceBytes(*info, desc.Width, desc.Height));
        // The bytes were allocated without being cleared. This flag stands for the missing zeros
        // until WritePendingFill writes them, so a surface that is never read or is overwritten
        // whole skips the clearing.
        mbZerosPending = true;
    }
}

RecordingSurface::~RecordingSurface() {
    // The device is told while mState still exists. The members go after this body, and mState's
    // destructor may end the device.
    mState.mpDevice->Unbind(this);
}

uint32_t RecordingSurface::GetRefCount() const {
    // A level has no count of its own: its references are those of its texture, so holding any
    // level keeps the whole texture.
    return mRole == eLevel ? mpContainer->mState.mRefs : mState.mRefs;
}

// Must run before the count is raised, because it recognises the first holder by a count of zero.
// Release undoes both steps when the count returns to zero.
void RecordingSurface::HoldSwapChainSurface() {
    // The first reference someone takes to a swap-chain surface holds the device, as objects do.
    if (mRole == eSwapChain && mState.mRefs == 0) {
        mState.mpDevice->HoldInternal();
        ++mState.GetCore().mLive.mHeldSwapChainSurfaces;
    }
}

// Does what AddRef does to the counts but writes no call to the log.
void RecordingSurface::TakeReference() {
    if (mRole == eLevel) {
        ++mpContainer->mState.mRefs;
        return;
    }
    HoldSwapChainSurface();
    ++mState.mRefs;
}

uint32_t RecordingSurface::AddRef() {
    if (mRole == eLevel) {
        // The log names the level's own id although the count that changes, and is returned, is
        // the texture's.
        CallRecorder rec(mState.GetCore(), GraphicsCall::AddRef, mState.mId);
        return uint32_t(rec.Done(int32_t(++mpContainer->mState.mRefs)));
    }
    HoldSwapChainSurface();
    return mState.LogAddRef();
}

uint32_t RecordingSurface::Release() {
    if (mRole == eLevel) {
        RecordingTexture* const texture = mpContainer;
        CallRecorder rec(mState.GetCore(), GraphicsCall::Release, mState.mId);
        uint32_t& refs = texture->mState.mRefs;
        if (refs > 0)
            --refs;
        // The count is copied out before the delete. The reference `refs` points into the texture,
        // and deleting the texture destroys this level too, so neither may be touched afterwards.
        const uint32_t count = uint32_t(rec.Done(int32_t(refs)));
        if (count == 0)
            delete texture;
        return count;
    }
    // LogRelease returns zero both for the last release and for one too many. The count from
    // before tells them apart; without it an extra release of a swap-chain surface would lower the
    // held count and release the device a second time.
    const uint32_t before = mState.mRefs;
    const uint32_t count = mState.LogRelease();
    if (count != 0 || before == 0)
        return count;
    if (mRole == eStandalone) {
        delete this;
        return 0;
    }
    // A swap-chain surface nobody holds any more: the device keeps it unless it gave it up.
    RecordingDevice* const device = mState.mpDevice;
    // The order matters from here: the live count goes down first, then the surface may delete
    // itself, and the device's hold goes last because that may end the device. The local pointer
    // is needed since `this` may be gone by then.
    --device->GetCore().mLive.mHeldSwapChainSurfaces;
    if (mbOrphaned)
        delete this;
    device->ReleaseInternal();
    return 0;
}

// Called when the surface's owner gives it up. An unheld surface dies at once, so the caller must
// not use the pointer afterwards; a held one lives until its last Release sees the flag.
void RecordingSurface::Orphan() {
    mbOrphaned = true;
    if (mState.mRefs == 0)
        delete this;
}

GraphicsResult RecordingSurface::GetDesc(GraphicsSurfaceDesc* desc) {
    CallRecorder rec(mState.GetCore(), GraphicsCall::GetDesc, mState.mId);
    GraphicsResult failure;
    // A scripted failure is taken before the arguments are checked, so it wins over the
    // invalid-call result and leaves the output untouched. The other methods that take scripted
    // failures keep this order.
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!desc)
        return rec.Done(D3DERR_INVALIDCALL);
    *desc = mDesc;
    return rec.Done(D3D_OK);
}

namespace {
// Columns x to right - 1 of rows y to bottom - 1 become `pixel`: the first row's pixels from the pixel,
// each copy doubling what is written, the other rows copies of the first. False, with nothing written,
// when the rectangle does not lie in the bytes.
bool WritePixelRect(uint8_t* bytes, size_t size, size_t pitch, uint32_t x, uint32_t y, uint32_t right,
                    uint32_t bottom, const uint8_t* pixel, uint32_t pixelBytes) {
    // An empty or inverted rectangle counts as success. This also keeps the unsigned subtractions
    // below from wrapping.
    if (right <= x || bottom <= y)
        return true;
    const size_t rowStart = size_t(y) * pitch + size_t(x) * pixelBytes;
    const size_t rowBytes = size_t(right - x) * pixelBytes;
    // The first test keeps a row from running into the next one, the second keeps the last row
    // inside the buffer. With pitch 16, 4-byte pixels, x 1 to 4 and y 1 to 3, a row starts at byte
    // 4 and takes 12, which just fits the pitch; the last byte needed is 20 + 16 + 12 = 48, so a
    // 48-byte buffer passes and a smaller one is refused.
    if (size_t(x) * pixelBytes + rowBytes > pitch ||
        rowStart + size_t(bottom - 1 - y) * pitch + rowBytes > size)
        return false;
    uint8_t* const first = bytes + rowStart;
    std::memcpy(first, pixel, pixelBytes);
    // A step is never longer than what is already written, so source and target do not overlap as
    // memcpy requires. For a 12-byte row of 4-byte pixels, `written` goes 4, 8, 12, the last step
    // being cut to the 4 bytes left.
    for (size_t written = pixelBytes; written < rowBytes;) {
        const size_t step = std::min(written, rowBytes - written);
        std::memcpy(first + written, first, step);
        written += step;
    }
    for (uint32_t row = 1; row < bottom - y; ++row)
        std::memcpy(first + size_t(row) * pitch, first, rowBytes);
    return true;
}
} // namespace

// Notes a fill of the whole surface instead of writing it. It returns false and changes nothing if
// the surface is locked, the format packs several pixels in a block, or the pixel size does not
// match.
bool RecordingSurface::SetPendingFill(const uint8_t* pixel, uint32_t bytes) {
    const GraphicsFormatInfo* const info = FindGraphicsFormatInfo(mDesc.Format);
    if (mbLocked || !info || info->mBlockBytes != bytes || info->mBlockWidth != 1 ||
        info->mBlockHeight != 1 || bytes == 0 || bytes > sizeof mPendingPixel)
        return false;
    std::memcpy(mPendingPixel, pixel, bytes);
    mPendingPixelBytes = bytes;
    // A fill of everything hides the rectangles queued before it, so they are dropped. Pending
    // zeros stay, which still clears any bytes that the pixels do not cover.
    mPendingRectCount = 0;
    return true;
}

bool RecordingSurface::AddPendingRectFill(uint32_t x, uint32_t y, uint32_t right, uint32_t bottom,
                                          const uint8_t* pixel, uint32_t bytes) {
    const GraphicsFormatInfo* const info = FindGraphicsFormatInfo(mDesc.Format);
    // A rectangle is queued only on top of zeros or a fill that is itself still pending.
    // WritePendingFill relies on this: it tests just those two and would otherwise miss the
    // rectangle. On false the caller still has the fill to do, for which WriteRectFill writes
    // directly.
    if ((!mbZerosPending && mPendingPixelBytes == 0) || mbLocked || mPendingRectCount == kMaxPendingRects ||
        !info || info->mBlockBytes != bytes || info->mBlockWidth != 1 || info->mBlockHeight != 1 ||
        bytes == 0 || bytes > sizeof mPendingPixel || right > mDesc.Width || bottom > mDesc.Height)
        return false;
    PendingRect& rect = mPendingRects[mPendingRectCount++];
    rect.mX = x;
    rect.mY = y;
    rect.mRight = right;
    rect.mBottom = bottom;
    std::memcpy(rect.mPixel, pixel, bytes);
    return true;
}

void RecordingSurface::WriteRectFill(uint32_t x, uint32_t y, uint32_t right, uint32_t bottom,
                                     const uint8_t* pixel, uint32_t bytes) {
    // Older pending work must reach the bytes first, or it would later be written over this
    // rectangle.
    WritePendingFill();
    WritePixelRect(mContents.data(), mContents.size(), mPitch, x, y, right, bottom, pixel, bytes);
}

// Brings the stored bytes up to what the surface already logically holds, which is why it can be
// const. Zeros go first, then the whole fill, then the rectangles, each covering what came before.
void RecordingSurface::WritePendingFill() const {
    if (!mbZerosPending && mPendingPixelBytes == 0) [[likely]]
        return;
    if (mbZerosPending) {
        mbZerosPending = false;
        std::memset(mContents.data(), 0, mContents.size());
    }
    const uint32_t bytes = mPendingPixelBytes;
    mPendingPixelBytes = 0;
    if (bytes != 0)
        WritePixelRect(mContents.data(), mContents.size(), mPitch, 0, 0, mDesc.Width, mDesc.Height,
                       mPendingPixel, bytes);
    // The rectangles were accepted for the format's pixel size.
    const GraphicsFormatInfo* const info = mPendingRectCount ? FindGraphicsFormatInfo(mDesc.Format) : nullptr;
    // Rectangles are written in the order they were queued, so where two overlap the later one
    // shows.
    for (uint32_t i = 0; info && i < mPendingRectCount; ++i) {
        const PendingRect& rect = mPendingRects[i];
        WritePixelRect(mContents.data(), mContents.size(), mPitch, rect.mX, rect.mY, rect.mRight,
                       rect.mBottom, rect.mPixel, info->mBlockBytes);
    }
    mPendingRectCount = 0;
}

GraphicsResult RecordingSurface::LockRect(GraphicsLockedRect* locked, uint32_t flags) {
    CallRecorder rec(mState.GetCore(), GraphicsCall::LockRect, mState.mId);
    rec.Hex(flags);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // One lock at a time: a second LockRect fails until UnlockRect. Empty contents have no bytes
    // to point at.
    if (!locked || mbLocked || !mbLockable || mContents.empty())
        return rec.Done(D3DERR_INVALIDCALL);
    // A writer of every byte makes what the surface held, a pending fill or its first zeros, unneeded.
    if ((flags & kGraphicsLockWritesWhole) && !(flags & D3DLOCK_READONLY)) {
        // All three are cleared together so that WritePendingFill below finds nothing to do. The
        // caller then sees old or undefined bytes, so the flag is a promise to write every one of
        // them, row padding included.
        mbZerosPending = false;
        mPendingPixelBytes = 0;
        mPendingRectCount = 0;
    }
    // Done before the pointer is handed out. New pending fills are refused while the surface is
    // locked, so none can later overwrite what the caller writes.
    WritePendingFill();
    uint8_t* bits = mContents.data();
    if (flags & D3DLOCK_READONLY) {
        // A read-only lock points at a copy, so a caller that writes through it anyway does not
        // change the surface.
        mReadOnlyCopy = mContents;
        bits = mReadOnlyCopy.data();
    }
    locked->pBits = bits;
    locked->Pitch = int32_t(mPitch);
    mbLocked = true;
    // UnlockRect receives no flags, so it learns from here whether the lock could have changed the
    // contents.
    mLockFlags = flags;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingSurface::UnlockRect() {
    CallRecorder rec(mState.GetCore(), GraphicsCall::UnlockRect, mState.mId);
    if (!mbLocked)
        return rec.Done(D3DERR_INVALIDCALL);
    // A read-only lock logs the pitch with zero bytes, since the contents cannot have changed
    // through it.
    const bool readOnly = (mLockFlags & D3DLOCK_READONLY) != 0;
    // What the caller wrote travels in the log, row pitch first, so a replay can write it again.
    rec.Unsigned(mPitch).Bytes(mContents.data(), readOnly ? 0 : mContents.size());
    mbLocked = false;
    mLockFlags = 0;
    // This ends the life of the copy's contents: a pointer from a read-only lock must not be used
    // after the unlock.
    mReadOnlyCopy.clear();
    return rec.Done(D3D_OK);
}

// ---- textures ----

RecordingTexture::RecordingTexture(RecordingDevice& device, uint32_t width, uint32_t height, uint32_t levels,
                                   uint32_t usage, uint32_t format, uint32_t pool)
    : mState(device, RecordingObjectState::ePooled, pool) {
    // Outside the default pool every texture can be locked. Inside it the masked usage must be
    // exactly dynamic: dynamic together with render target leaves two bits set, fails the
    // comparison and is not lockable.
    const bool lockable =
        pool != D3DPOOL_DEFAULT ||
        (usage & (D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == D3DUSAGE_DYNAMIC;
    for (uint32_t level = 0; level < levels; ++level) {
        GraphicsSurfaceDesc desc;
        desc.Format = format;
        desc.Type = D3DRTYPE_TEXTURE;
        desc.Usage = usage;
        desc.Pool = pool;
        // Each level halves the size, but no side drops below 1. For a 256 by 64 texture, level 7
        // is 256 >> 7 = 2 wide, and 64 >> 7 = 0 becomes 1 high.
        desc.Width = std::max(1u, width >> level);
        desc.Height = std::max(1u, height >> level);
        mLevels.push_back(
            std::make_unique<RecordingSurface>(device, RecordingSurface::eLevel, desc, lockable, this));
    }
}

RecordingTexture::~RecordingTexture() {
    mState.mpDevice->Unbind(this);
    // The levels are destroyed here while mState still holds the device, because each level's
    // destructor calls Unbind on it.
    mLevels.clear();
}

uint32_t RecordingTexture::AddRef() {
    return mState.LogAddRef();
}

uint32_t RecordingTexture::Release() {
    const uint32_t count = mState.LogRelease();
    if (count == 0)
        delete this;
    return count;
}

uint32_t RecordingTexture::GetLevelCount() {
    CallRecorder rec(mState.GetCore(), GraphicsCall::GetLevelCount, mState.mId);
    return uint32_t(rec.Done(int32_t(mLevels.size())));
}

GraphicsResult RecordingTexture::GetLevelDesc(uint32_t level, GraphicsSurfaceDesc* desc) {
    CallRecorder rec(mState.GetCore(), GraphicsCall::GetLevelDesc, mState.mId);
    rec.Unsigned(level);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!desc || level >= mLevels.size())
        return rec.Done(D3DERR_INVALIDCALL);
    *desc = mLevels[level]->Desc();
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingTexture::GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) {
    CallRecorder rec(mState.GetCore(), GraphicsCall::GetSurfaceLevel, mState.mId);
    rec.Unsigned(level);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!surface || level >= mLevels.size())
        return rec.Done(D3DERR_INVALIDCALL);
    // The reference handed out is counted on the texture, without a separate AddRef in the log.
    // The caller gives it back by releasing the level, which lowers this same count.
    ++mState.mRefs;
    *surface = mLevels[level].get();
    return rec.Done(D3D_OK, mLevels[level]->GetId());
}

// ---- buffers ----

RecordingBuffer::RecordingBuffer(RecordingDevice& device, uint32_t length, uint32_t usage, uint32_t pool)
    : mState(device, RecordingObjectState::ePooled, pool), mUsage(usage), mContents(length, 0) {}

GraphicsResult RecordingBuffer::LockBuffer(void** data, uint32_t flags) {
    CallRecorder rec(mState.GetCore(), GraphicsCall::Lock, mState.mId);
    rec.Hex(flags);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!data || mbLocked)
        return rec.Done(D3DERR_INVALIDCALL);
    // Discarding a buffer that was not created dynamic is refused only by a strict device;
    // otherwise the lock goes ahead and the old contents stay in place.
    if ((flags & D3DLOCK_DISCARD) && !(mUsage & D3DUSAGE_DYNAMIC) && mState.mpDevice->IsStrict())
        return rec.Done(D3DERR_INVALIDCALL);
    if (flags & D3DLOCK_READONLY) {
        // The caller reads a copy, and mWrites stays as it is, so index ranges already worked out
        // for this buffer remain valid.
        mReadOnlyCopy = mContents;
        *data = mReadOnlyCopy.data();
    } else {
        *data = mContents.data();
        // Any change of this number tells RecordingIndexBuffer that what it remembered about the
        // contents is out of date.
        ++mWrites;
    }
    mbLocked = true;
    mLockFlags = flags;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingBuffer::UnlockBuffer() {
    CallRecorder rec(mState.GetCore(), GraphicsCall::Unlock, mState.mId);
    if (!mbLocked)
        return rec.Done(D3DERR_INVALIDCALL);
    const bool readOnly = (mLockFlags & D3DLOCK_READONLY) != 0;
    // The log gets the whole buffer after a writable lock, because the lock takes no range and so
    // cannot tell which bytes were changed.
    rec.Bytes(mContents.data(), readOnly ? 0 : mContents.size());
    // Counted again at the unlock, since the caller could write at any time up to here.
    if (!readOnly)
        ++mWrites;
    mbLocked = false;
    mLockFlags = 0;
    mReadOnlyCopy.clear();
    return rec.Done(D3D_OK);
}

RecordingVertexBuffer::~RecordingVertexBuffer() {
    // Runs before mState is destroyed, so the device is still there to be called. The other
    // destructors below rely on the same order.
    mState.mpDevice->Unbind(this);
}

uint32_t RecordingVertexBuffer::Release() {
    const uint32_t count = mState.LogRelease();
    if (count == 0)
        delete this;
    return count;
}

RecordingIndexBuffer::~RecordingIndexBuffer() {
    mState.mpDevice->Unbind(this);
}

uint32_t RecordingIndexBuffer::Release() {
    const uint32_t count = mState.LogRelease();
    if (count == 0)
        delete this;
    return count;
}

uint32_t RecordingIndexBuffer::GetIndexBytes() const {
    // Every format other than the 16-bit one is treated as 4-byte indices.
    return mFormat == D3DFMT_INDEX16 ? 2 : 4;
}

bool RecordingIndexBuffer::IndicesInRange(uint32_t startIndex, uint64_t count, uint32_t minIndex,
                                          uint32_t vertexCount) {
    const std::vector<uint8_t>& contents = mContents;
    // An open writable lock may change the indices between two draws: they are read every time.
    if (IsOpenForWriting())
        return platform::IndicesInRange(contents.data(), contents.size(), GetIndexBytes(), startIndex, count,
                                        minIndex, vertexCount);
    // mSpansWrites is the write count the remembered spans belong to. If they were made at count
    // 4, a writable lock and its unlock bring mWrites to 6, so the next check forgets them and
    // reads the indices again; with no write in between, they are reused.
    if (mSpansWrites != mWrites) {
        mSpans.Forget();
        mSpansWrites = mWrites;
    }
    return mSpans.IndicesInRange(contents.data(), contents.size(), GetIndexBytes(), startIndex, count,
                                 minIndex, vertexCount);
}

// ---- declarations ----

RecordingVertexDeclaration::RecordingVertexDeclaration(RecordingDevice& device,
                                                       std::vector<GraphicsVertexElement> elements)
    : mState(device, RecordingObjectState::eDeclaration, 0), mElements(std::move(elements)),
      mStreamVertexBytes(platform::GetStreamVertexBytes(mElements)) {}

RecordingVertexDeclaration::~RecordingVertexDeclaration() {
    mState.mpDevice->Unbind(this);
}

uint32_t RecordingVertexDeclaration::Release() {
    const uint32_t count = mState.LogRelease();
    if (count == 0)
        delete this;
    return count;
}

// Can be called twice: first with null `elements` to learn the needed count, then with an array of
// at least that size. A failed call leaves both the array and the count untouched.
GraphicsResult RecordingVertexDeclaration::GetDeclaration(GraphicsVertexElement* elements, uint32_t* count) {
    CallRecorder rec(mState.GetCore(), GraphicsCall::GetDeclaration, mState.mId);
    rec.Bool(elements != nullptr).Unsigned(count ? *count : 0);
    // One more than the stored elements, for the end marker, which is added on output. With 3
    // elements the total is 4: an array of 3 is refused, and in a larger one the marker lands at
    // index 3.
    const uint32_t total = uint32_t(mElements.size()) + 1;
    if (!count || (elements && *count < total))
        return rec.Done(D3DERR_INVALIDCALL);
    if (elements) {
        std::copy(mElements.begin(), mElements.end(), elements);
        elements[total - 1] = GraphicsVertexElement{kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    }
    *count = total;
    return rec.Done(D3D_OK);
}

// ---- shaders ----

template <class Interface>
RecordingShader<Interface>::RecordingShader(RecordingDevice& device)
    : mState(device, RecordingObjectState::eShader, 0) {}

template <class Interface> RecordingShader<Interface>::~RecordingShader() {
    mState.mpDevice->Unbind(this);
}

template <class Interface> uint32_t RecordingShader<Interface>::Release() {
    const uint32_t count = mState.LogRelease();
    if (count == 0)
        delete this;
    return count;
}

// The template's members are defined in this source file, so other files can link only to the
// versions instantiated here. A further shader interface needs its own line.
template class RecordingShader<GraphicsVertexShader>;
template class RecordingShader<GraphicsPixelShader>;

} // namespace platform
