// The objects an OpenGL device makes: surfaces (texture levels, standalone targets and depth
// surfaces, plain memory), textures, vertex and index buffers, vertex declarations and shaders.
//
// Storage: system-memory and scratch surfaces are plain memory; everything else has a GL texture or
// buffer, with a memory copy where locks need one (managed resources keep theirs, so a lock never
// reads back; the others read back at lock time and upload at unlock). Rows are kept top row first in
// memory and in GL alike: the device draws every target upside down in GL's terms (see GlDevice.h), so
// a texture's row 0 is the row its v = 0 samples, as in Direct3D.
//
// Each object holds its device (HoldInternal); the device's context is made current before any GL
// name is deleted.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingRules.h"
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlslTranslator.h"

namespace platform::gl {

class GlDevice;
class GlTexture;
struct GlFormat;

class GlSurface final : public GraphicsSurface {
public:
    // A standalone surface (texture 0: memory only) or a level of `owner`.
    GlSurface(GlDevice& device, const GraphicsSurfaceDesc& desc, GlTexture* owner, uint32_t level,
              bool lockable);

    uint32_t AddRef() override;
    uint32_t Release() override;
    GraphicsResult GetDesc(GraphicsSurfaceDesc* desc) override;
    GraphicsResult LockRect(GraphicsLockedRect* locked, uint32_t flags) override;
    GraphicsResult UnlockRect() override;

    const GraphicsSurfaceDesc& GetDescRef() const { return mDesc; }
    const GlFormat* GetGlFormat() const { return mpFormat; }
    GLuint GetTexture() const;
    uint32_t GetLevel() const { return mLevel; }
    GlTexture* GetOwner() const { return mpOwner; }
    GlDevice& GetDevice() const { return mDevice; }
    // Memory surfaces only, or a managed level's copy; empty otherwise.
    std::vector<uint8_t>& GetMemory() { return mMemory; }
    bool HasGlStorage() const { return GetTexture() != 0; }
    // The whole surface's bytes in the layer's layout (read back from GL when it lives there).
    bool ReadBytes(std::vector<uint8_t>& out);
    // Replaces the whole surface's bytes (uploads when it lives in GL; keeps a managed copy).
    bool WriteBytes(const uint8_t* bytes, size_t size);
    size_t GetByteSize() const;
    // Creates the GL texture of a standalone surface that lives in GL; false when GL refused it.
    bool CreateStandaloneStorage();

private:
    friend class GlTexture; // which deletes its levels
    ~GlSurface() override;

    GlDevice& mDevice;
    GraphicsSurfaceDesc mDesc;
    const GlFormat* mpFormat;
    GlTexture* mpOwner;
    uint32_t mLevel;
    bool mbLockable;
    GLuint mTexture = 0; // standalone surfaces in GL
    uint32_t mRefs = 1;
    std::vector<uint8_t> mMemory;
    bool mbLocked = false;
    uint32_t mLockFlags = 0;
};

class GlTexture final : public GraphicsTexture {
public:
    GlTexture(GlDevice& device, const GraphicsSurfaceDesc& levelZero, uint32_t levels);
    // False when GL refused the storage.
    bool CreateStorage();

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetLevelCount() override;
    GraphicsResult GetLevelDesc(uint32_t level, GraphicsSurfaceDesc* desc) override;
    GraphicsResult GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) override;

    GLuint GetTexture() const { return mTexture; }
    const GlFormat* GetGlFormat() const { return mpFormat; }
    uint32_t GetPool() const { return mPool; }
    GlSurface* GetLevel(uint32_t level) const { return mLevels[level]; }

private:
    ~GlTexture() override;

    GlDevice& mDevice;
    const GlFormat* mpFormat;
    uint32_t mPool;
    GLuint mTexture = 0;
    uint32_t mRefs = 1;
    std::vector<GlSurface*> mLevels;
};

// Vertex and index buffers share one body: a GL buffer and the memory copy locks hand out.
class GlBuffer {
public:
    // GL keeps no memory pools: the pool a buffer is asked in (checked by the device) changes nothing here.
    GlBuffer(GlDevice& device, uint32_t length, uint32_t usage);
    ~GlBuffer();
    bool CreateStorage();
    GraphicsResult Lock(void** data, uint32_t flags);
    GraphicsResult Unlock();
    GLuint GetBuffer() const { return mBuffer; }
    uint32_t GetLength() const { return uint32_t(mMemory.size()); }
    // What GL holds once any lock is closed.
    const std::vector<uint8_t>& GetMemory() const { return mMemory; }
    // Changes with every lock and unlock: the memory may have changed since a count seen before. While a
    // lock is open it may change at any time.
    uint64_t GetWrites() const { return mWrites; }
    bool IsLocked() const { return mbLocked; }

private:
    GlDevice& mDevice;
    uint32_t mUsage;
    GLuint mBuffer = 0;
    std::vector<uint8_t> mMemory;
    bool mbLocked = false;
    uint32_t mLockFlags = 0;
    uint64_t mWrites = 0;
};

class GlVertexBuffer final : public GraphicsVertexBuffer {
public:
    GlVertexBuffer(GlDevice& device, uint32_t length, uint32_t usage);
    uint32_t AddRef() override;
    uint32_t Release() override;
    GraphicsResult Lock(void** data, uint32_t flags) override { return mBody.Lock(data, flags); }
    GraphicsResult Unlock() override { return mBody.Unlock(); }
    GlBuffer& GetBody() { return mBody; }

private:
    ~GlVertexBuffer() override;
    GlDevice& mDevice;
    GlBuffer mBody;
    uint32_t mRefs = 1;
};

class GlIndexBuffer final : public GraphicsIndexBuffer {
public:
    GlIndexBuffer(GlDevice& device, uint32_t length, uint32_t usage, uint32_t format);
    uint32_t AddRef() override;
    uint32_t Release() override;
    GraphicsResult Lock(void** data, uint32_t flags) override { return mBody.Lock(data, flags); }
    GraphicsResult Unlock() override { return mBody.Unlock(); }
    GlBuffer& GetBody() { return mBody; }
    uint32_t GetIndexBytes() const { return mIndexBytes; }
    // Whether `count` indices from startIndex lie in the buffer and each names a vertex of minIndex to
    // minIndex + vertexCount - 1, the indices read once per change for the ranges drawn most recently.
    bool IndicesInRange(uint32_t startIndex, uint64_t count, uint32_t minIndex, uint32_t vertexCount);

private:
    ~GlIndexBuffer() override;
    GlDevice& mDevice;
    GlBuffer mBody;
    uint32_t mIndexBytes;
    uint32_t mRefs = 1;
    IndexSpanCache mSpans;
    uint64_t mSpansWrites = 0; // the body's writes the remembered spans were read after
};

class GlVertexDeclaration final : public GraphicsVertexDeclaration {
public:
    // elements without the end element.
    GlVertexDeclaration(GlDevice& device, std::vector<GraphicsVertexElement> elements);
    uint32_t AddRef() override;
    uint32_t Release() override;
    GraphicsResult GetDeclaration(GraphicsVertexElement* elements, uint32_t* count) override;
    const std::vector<GraphicsVertexElement>& GetElements() const { return mElements; }
    // What one vertex reads from each stream (GetStreamVertexBytes).
    const std::vector<uint32_t>& GetStreamVertexBytes() const { return mStreamVertexBytes; }

private:
    ~GlVertexDeclaration() override;
    GlDevice& mDevice;
    std::vector<GraphicsVertexElement> mElements;
    std::vector<uint32_t> mStreamVertexBytes;
    uint32_t mRefs = 1;
};

// Both shader kinds: the translated stage; programs are linked per vertex and pixel pair by the device.
template <class Interface> class GlShader final : public Interface {
public:
    GlShader(GlDevice& device, TranslatedShader translated);
    uint32_t AddRef() override;
    uint32_t Release() override;
    const TranslatedShader& GetTranslated() const { return mTranslated; }

private:
    ~GlShader() override;
    GlDevice& mDevice;
    TranslatedShader mTranslated;
    uint32_t mRefs = 1;
};
using GlVertexShader = GlShader<GraphicsVertexShader>;
using GlPixelShader = GlShader<GraphicsPixelShader>;

} // namespace platform::gl
