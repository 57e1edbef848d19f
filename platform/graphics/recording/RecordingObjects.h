// The objects a recording device makes: surfaces (standalone, texture levels, the swap chain's),
// textures, vertex and index buffers, vertex declarations and shaders. Each keeps its contents, so
// locks, copies, clears and read-backs behave as on hardware, and tests can look at them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingRules.h"

namespace platform {

class RecordingCore;
class RecordingDevice;
class RecordingTexture;

// The recording object behind an interface pointer; null for null and for an object of another kind or
// backend. Every object class here is final, so the most-derived type matching says what a dynamic_cast
// says, for one comparison instead of a walk of the class hierarchy (the device checks the objects of
// every binding call).
template <class T, class Interface> T* AsRecording(Interface* object) {
    static_assert(std::is_final_v<T>, "only a final class is known by its most-derived type");
    return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

// A surface's bytes: made uninitialised (a surface's storage is cleared when first needed, or never when
// its first writer overwrites all of it), copied and compared whole. Not a vector with an allocator that
// leaves new bytes as they come: the standard containers construct and destroy such bytes one at a time,
// which in an unoptimised build costs more than the clears of a whole run.
class SurfaceBytes {
public:
    SurfaceBytes() = default;
    SurfaceBytes(const SurfaceBytes& other);
    SurfaceBytes& operator=(const SurfaceBytes& other);
    SurfaceBytes(SurfaceBytes&& other) noexcept;
    SurfaceBytes& operator=(SurfaceBytes&& other) noexcept;
    ~SurfaceBytes() = default;

    // `bytes` bytes as they come (what the surface held before is gone).
    void ResizeUninitialised(size_t bytes);
    void clear() {
        mpBytes.reset();
        mSize = 0;
    }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    uint8_t* data() { return mpBytes.get(); }
    const uint8_t* data() const { return mpBytes.get(); }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + mSize; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + mSize; }
    uint8_t& operator[](size_t at) { return mpBytes[at]; }
    const uint8_t& operator[](size_t at) const { return mpBytes[at]; }
    bool operator==(const SurfaceBytes& other) const;

private:
    std::unique_ptr<uint8_t[]> mpBytes;
    size_t mSize = 0;
};

// The number, the count and the accounting every object of a recording device has. Objects that are
// not a texture's level hold the device (it lives until they are gone) and count among the live
// objects of their kind.
class RecordingObjectState {
public:
    enum Kind { eLevel, eSwapChain, ePooled, eDeclaration, eShader };

    RecordingObjectState(RecordingDevice& device, Kind kind, uint32_t pool);
    ~RecordingObjectState();
    RecordingObjectState(const RecordingObjectState&) = delete;
    RecordingObjectState& operator=(const RecordingObjectState&) = delete;

    RecordingCore& GetCore() const;
    // Log and change the count; the caller deletes the object when Release answers 0.
    uint32_t LogAddRef();
    uint32_t LogRelease();

    RecordingDevice* mpDevice;
    uint32_t mId;
    uint32_t mRefs = 1;
    Kind mKind;
    uint32_t mPool;
};

class RecordingSurface final : public GraphicsSurface {
public:
    enum Role { eStandalone, eLevel, eSwapChain };

    RecordingSurface(RecordingDevice& device, Role role, const GraphicsSurfaceDesc& desc, bool lockable,
                     RecordingTexture* container = nullptr);
    ~RecordingSurface() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    GraphicsResult GetDesc(GraphicsSurfaceDesc* desc) override;
    GraphicsResult LockRect(GraphicsLockedRect* locked, uint32_t flags) override;
    GraphicsResult UnlockRect() override;

    uint32_t GetId() const { return mState.mId; }
    const GraphicsSurfaceDesc& Desc() const { return mDesc; }
    uint32_t GetPitch() const { return mPitch; }
    // The contents, with a pending fill (SetPendingFill, or the zeros of a new surface) written out first.
    SurfaceBytes& Contents() {
        WritePendingFill();
        return mContents;
    }
    const SurfaceBytes& Contents() const {
        WritePendingFill();
        return mContents;
    }
    // Every pixel of every row (not the padding past a row's pixels) becomes `pixel` (bytes of one pixel
    // of the format, 1 to 16), written when the contents are next asked for: a clear of the whole surface
    // that nothing reads before the next clear costs nothing. False, with nothing done, while the surface
    // is locked or for another pixel size.
    bool SetPendingFill(const uint8_t* pixel, uint32_t bytes);
    // A fill of the pixels in columns x to right - 1 of rows y to bottom - 1 (inside the surface) over a
    // pending fill: written after it, in the order given, when the contents are next asked for, so that a
    // frame's clear of the whole target and then of a picture in picture's corner writes nothing until
    // something reads them. False, with nothing done, when no fill (nor the zeros of a new surface) is
    // pending, while locked, for another pixel size, or when kMaxPendingRects are pending already.
    bool AddPendingRectFill(uint32_t x, uint32_t y, uint32_t right, uint32_t bottom, const uint8_t* pixel,
                            uint32_t bytes);
    static constexpr uint32_t kMaxPendingRects = 4;
    // The same fill written now (after what is pending), as a fill the surface cannot keep pending is.
    void WriteRectFill(uint32_t x, uint32_t y, uint32_t right, uint32_t bottom, const uint8_t* pixel,
                       uint32_t bytes);
    bool IsLocked() const { return mbLocked; }
    uint32_t GetRefCount() const;
    RecordingDevice* GetDevice() const { return mState.mpDevice; }
    // One more reference for the caller of a call that hands the surface out (that call is logged, the
    // reference it takes is not).
    void TakeReference();

    // Swap-chain surfaces: the device gives them up at a reset or when it goes; one nobody holds is
    // deleted then, one still held goes with its last release.
    void Orphan();

private:
    void HoldSwapChainSurface();
    void WritePendingFill() const;

    RecordingObjectState mState;
    Role mRole;
    RecordingTexture* mpContainer;
    GraphicsSurfaceDesc mDesc;
    uint32_t mPitch = 0;
    // Written out on demand (WritePendingFill), also through the const accessor. A new surface holds
    // zeros: they are written when the contents are first asked for, unless that is a lock that writes
    // them whole (kGraphicsLockWritesWhole).
    mutable SurfaceBytes mContents;
    mutable bool mbZerosPending = false;
    mutable uint8_t mPendingPixel[16] = {};
    mutable uint32_t mPendingPixelBytes = 0; // 0: no fill pending
    // Written after the pending fill (or zeros), first to last; only kept while one of those is pending.
    struct PendingRect {
        uint32_t mX, mY, mRight, mBottom;
        uint8_t mPixel[16];
    };
    mutable PendingRect mPendingRects[kMaxPendingRects] = {};
    mutable uint32_t mPendingRectCount = 0;
    // What a read-only lock hands out: writes into it go nowhere.
    SurfaceBytes mReadOnlyCopy;
    bool mbLockable;
    bool mbLocked = false;
    uint32_t mLockFlags = 0;
    bool mbOrphaned = false;
};

class RecordingTexture final : public GraphicsTexture {
public:
    RecordingTexture(RecordingDevice& device, uint32_t width, uint32_t height, uint32_t levels,
                     uint32_t usage, uint32_t format, uint32_t pool);
    ~RecordingTexture() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetLevelCount() override;
    GraphicsResult GetLevelDesc(uint32_t level, GraphicsSurfaceDesc* desc) override;
    GraphicsResult GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) override;

    uint32_t GetId() const { return mState.mId; }
    uint32_t GetPool() const { return mState.mPool; }
    RecordingSurface* GetLevel(uint32_t level) const {
        return level < mLevels.size() ? mLevels[level].get() : nullptr;
    }
    uint32_t GetRefCount() const { return mState.mRefs; }

private:
    friend class RecordingSurface;
    RecordingObjectState mState;
    std::vector<std::unique_ptr<RecordingSurface>> mLevels;
};

// Vertex and index buffers: plain bytes.
class RecordingBuffer {
public:
    uint32_t GetId() const { return mState.mId; }
    // Writable contents count as changed.
    std::vector<uint8_t>& Contents() {
        ++mWrites;
        return mContents;
    }
    const std::vector<uint8_t>& Contents() const { return mContents; }
    // Changes with every chance to write the contents (a writable lock, its unlock, the writable
    // contents); while a writable lock is open the contents may change at any time.
    uint64_t GetWrites() const { return mWrites; }
    bool IsOpenForWriting() const { return mbLocked && !(mLockFlags & D3DLOCK_READONLY); }

protected:
    RecordingBuffer(RecordingDevice& device, uint32_t length, uint32_t usage, uint32_t pool);
    GraphicsResult LockBuffer(void** data, uint32_t flags);
    GraphicsResult UnlockBuffer();

    RecordingObjectState mState;
    uint32_t mUsage;
    std::vector<uint8_t> mContents;
    std::vector<uint8_t> mReadOnlyCopy;
    bool mbLocked = false;
    uint32_t mLockFlags = 0;
    uint64_t mWrites = 0;
};

class RecordingVertexBuffer final : public GraphicsVertexBuffer, public RecordingBuffer {
public:
    RecordingVertexBuffer(RecordingDevice& device, uint32_t length, uint32_t usage, uint32_t pool)
        : RecordingBuffer(device, length, usage, pool) {}
    ~RecordingVertexBuffer() override;
    uint32_t AddRef() override { return mState.LogAddRef(); }
    uint32_t Release() override;
    GraphicsResult Lock(void** data, uint32_t flags) override { return LockBuffer(data, flags); }
    GraphicsResult Unlock() override { return UnlockBuffer(); }
};

class RecordingIndexBuffer final : public GraphicsIndexBuffer, public RecordingBuffer {
public:
    RecordingIndexBuffer(RecordingDevice& device, uint32_t length, uint32_t usage, uint32_t format,
                         uint32_t pool)
        : RecordingBuffer(device, length, usage, pool), mFormat(format) {}
    ~RecordingIndexBuffer() override;
    uint32_t AddRef() override { return mState.LogAddRef(); }
    uint32_t Release() override;
    GraphicsResult Lock(void** data, uint32_t flags) override { return LockBuffer(data, flags); }
    GraphicsResult Unlock() override { return UnlockBuffer(); }

    uint32_t GetFormat() const { return mFormat; }
    uint32_t GetIndexBytes() const;
    // Whether `count` indices from startIndex lie inside the buffer and each names a vertex of minIndex
    // to minIndex + vertexCount - 1 (IndicesInRange), reading the indices once per change of the contents
    // for the ranges drawn most recently.
    bool IndicesInRange(uint32_t startIndex, uint64_t count, uint32_t minIndex, uint32_t vertexCount);

private:
    uint32_t mFormat;
    IndexSpanCache mSpans;
    uint64_t mSpansWrites = 0; // the writes the remembered spans were read after
};

class RecordingVertexDeclaration final : public GraphicsVertexDeclaration {
public:
    // elements: the list without its end element.
    RecordingVertexDeclaration(RecordingDevice& device, std::vector<GraphicsVertexElement> elements);
    ~RecordingVertexDeclaration() override;
    uint32_t AddRef() override { return mState.LogAddRef(); }
    uint32_t Release() override;
    GraphicsResult GetDeclaration(GraphicsVertexElement* elements, uint32_t* count) override;

    uint32_t GetId() const { return mState.mId; }
    const std::vector<GraphicsVertexElement>& GetElements() const { return mElements; }
    // What one vertex reads from each stream (GetStreamVertexBytes).
    const std::vector<uint32_t>& GetStreamVertexBytes() const { return mStreamVertexBytes; }

private:
    RecordingObjectState mState;
    std::vector<GraphicsVertexElement> mElements;
    std::vector<uint32_t> mStreamVertexBytes;
};

// Vertex and pixel shaders: nothing runs them (their code is in the log).
template <class Interface> class RecordingShader final : public Interface {
public:
    explicit RecordingShader(RecordingDevice& device);
    ~RecordingShader() override;
    uint32_t AddRef() override { return mState.LogAddRef(); }
    uint32_t Release() override;

    uint32_t GetId() const { return mState.mId; }

private:
    RecordingObjectState mState;
};
using RecordingVertexShader = RecordingShader<GraphicsVertexShader>;
using RecordingPixelShader = RecordingShader<GraphicsPixelShader>;

} // namespace platform
