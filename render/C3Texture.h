// Textures: C3TextureBase (name, size, format, mip counts, surface role, resource usage, sampler word),
// C3Texture_D3D (the graphics layer's texture or depth-stencil surface: creation with out-of-memory
// retries, wrapping a surface of the device, level locks through staging surfaces) and C3Texture (the
// named resource "d3dtx": its described members, the file body with the mip data, one lock at a time,
// solid and gradient fills, reset listeners). Render targets embed a C3Texture.
//
// Device loss: a texture keeps its device objects across a reset (managed textures survive it; render
// target textures belong to the render-target pool, which gives them up before the reset), except a
// dynamic texture: it lives in the default pool, which a reset empties, so it gives them up before the
// reset and is made again, with the same description, after it. FreeDeviceObjects gives them up.
#pragma once
#include <cstdint>

#include "foundation/CallbackList.h"
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaClassGetter.h"
#include "object/MetaCoreTypes.h"
#include "render/C3RenderResource.h"
#include "render/C3SamplerStateBlock.h"
#include "render/RenderObjectId.h"
#include "render/SurfaceFormat.h"

class HandleObjectInfo;
class MetaStream;

namespace platform {
class GraphicsSurface;
class GraphicsTexture;
} // namespace platform

// mResourceUsage: where a texture lives and how it is created.
enum ResourceUsage : int32_t {
    eResourceUsage_Static = 0,  // managed pool, device format
    eResourceUsage_Dynamic = 1, // default pool, dynamic usage
    eResourceUsage_System = 2,  // scratch pool, the format without the device's table
    // No name of its own: render and depth targets, in the default pool.
    eResourceUsage_RenderTarget = 3,
};

// What the texture's surface is: an ordinary texture, a render-target texture, or a surface of the
// device itself (also the second depth-stencil target kind).
enum TextureSurfaceRole : int32_t {
    eSurfaceRole_Texture = 0,
    eSurfaceRole_RenderTarget = 1,
    eSurfaceRole_Device = 2,
};

struct TextureCreateParams {
    int32_t mFormat = eSurface_Unknown; // SurfaceFormat
    int32_t mUsage = eResourceUsage_Static;
    int32_t mSurfaceRole = eSurfaceRole_Texture;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNumMips = 0;
};

// What a caller asks to lock: the format (-1: the texture's own), the mip level, whether the staging
// surface first receives the level's contents (read back) and whether it goes into the level at unlock
// (write back), and whether the caller, writing back without reading back, writes every byte of the
// lock (each of its rows, pitch bytes of it): then nothing the level held needs to be made first.
struct TextureLockParams {
    int32_t mFormat = eSurface_Unknown;
    int32_t mMipIndex = 0;
    bool mbReadBack = false;
    bool mbWriteBack = false;
    bool mbWritesWhole = false;
};

// An open lock: rows of blocks mPitch bytes apart from mpData. Cleared: null data, pitch 0, format and
// mip -1, the rest 0.
struct TextureLockContext {
    void* mpData = nullptr;
    int32_t mPitch = 0;
    int32_t mFormat = eSurface_Unknown;
    int32_t mMipIndex = -1;
    uint32_t mWidthInBlocks = 0;
    uint32_t mHeightInBlocks = 0; // rows
    uint32_t mBitsPerBlock = 0;
    bool mbReadBack = false;
    bool mbWriteBack = false;
    platform::GraphicsSurface* mpSurface = nullptr; // the staging surface, one reference held
};

class C3TextureBase : public C3RenderResource {
public:
    // The texture's identity in draw keys.
    uint32_t GetObjectId() const { return mObjectId; }

    String mName;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mNumMipLevels = 0;
    int32_t mSurfaceFormat = eSurface_Unknown;
    int32_t mSurfaceRole = eSurfaceRole_Texture;
    int32_t mResourceUsage = eResourceUsage_Static;
    // After every successful creation all four equal mNumMipLevels.
    uint32_t mNumMipLevelsAllocated = 0;
    uint32_t mNumMipLevelsRequested = 0;
    uint32_t mNumMipLevelsRequired = 0;
    uint32_t mNumMipLevelsLoaded = 0;
    C3SamplerStateBlock mSamplerState = C3SamplerStateBlock::GetDefault();

private:
    uint32_t mObjectId = NextRenderObjectId();
};

class C3Texture_D3D : public C3TextureBase {
public:
    C3Texture_D3D() = default;
    C3Texture_D3D(const C3Texture_D3D&) = delete;
    C3Texture_D3D& operator=(const C3Texture_D3D&) = delete;
    ~C3Texture_D3D() override;

    // False, changing nothing, when the format has neither a depth format nor a device format. Otherwise
    // stores the request, creates a depth-stencil surface (a depth format the device cannot texture) or
    // a texture (its level 0 the surface of a render target) and counts the estimated memory; false when
    // the device made nothing (the device pointers then stay null). The caller checks sizes.
    bool Create(const TextureCreateParams& params);
    // Gives up what the texture held and takes one reference to the device's surface, described from it:
    // one mip level, role eSurfaceRole_Device, usage eResourceUsage_RenderTarget.
    void WrapSurface(platform::GraphicsSurface* surface);
    // Releases the surface and the texture and counts no memory.
    void FreeDeviceObjects();
    // The request that makes this texture's device objects as its members describe them.
    TextureCreateParams GetCreateParams() const;

    // A dynamic texture gives up its device objects before a reset and makes them again after it, in the
    // same size, format and mip count; the contents of its levels are then undefined, as those of a
    // dynamic vertex buffer are, and its producer fills them again. Every other texture keeps its own, and
    // so does one whose levels were read from a file, whatever usage it names: nothing would fill it again.
    void ReleaseDeviceObjects() override;
    void RecreateDeviceObjects() override;
    // Whether the texture's levels come from a stream (the body reader sets it; a reset clears it).
    void SetFilledFromStream(bool filled) { mbFilledFromStream = filled; }
    bool IsDynamicOnDevice() const;

    // With one reference for the caller: the surface when the texture has one, else level `mip` of the
    // device texture; null when there is neither.
    platform::GraphicsSurface* GetSurface(uint32_t mip) const;
    // Locks a level in a format through a staging surface (the level itself when it has that format).
    // False, with a cleared context, when no surface can be found or made or the lock fails.
    bool LockLevel(TextureLockContext& context, const TextureLockParams& params);
    // Unlocks, writes the staging surface back into the level when asked to, clears the context.
    void UnlockLevel(TextureLockContext& context);

    // Borrowed while the texture holds them: the depth-stencil surface of a depth texture, level 0 of a
    // render-target texture or the wrapped device surface; and the device texture.
    platform::GraphicsSurface* GetD3DSurface() const { return mpSurface; }
    platform::GraphicsTexture* GetD3DTexture() const { return mpTexture; }

private:
    platform::GraphicsSurface* mpSurface = nullptr;
    platform::GraphicsTexture* mpTexture = nullptr;
    // Set while a dynamic texture waits for the end of a reset to be made again.
    bool mbLostWithDevice = false;
    // Made for levels read from a stream: kept on the device as a static texture.
    bool mbFilledFromStream = false;
};

// mType: what a texture is for.
enum TextureType : int32_t {
    eTxUnknown = 0,
    eTxLightmap_V0 = 1,
    eTxBumpmap = 2,
    eTxNormalMap = 3,
    eTxSubsurfaceScatteringMap_V0 = 6,
    eTxSubsurfaceScatteringMap = 7,
    eTxDetailMap = 8,
    eTxStaticShadowMap = 9,
    eTxLightmapHDR = 10,
    eTxSDFDetailMap = 11,
    eTxEnvMap = 12,
    eTxSpecularColor = 13,
    eTxToonLookup = 14,
    eTxStandard = 15,
    eTxOutlineDiscontinuity = 16,
    eTxLightmapHDRScaled = 17,
};

// mAlphaMode and mColorMode.
enum TextureAlphaMode : int32_t { eTxAlphaUnkown = -1, eTxNoAlpha = 0, eTxAlphaTest = 1, eTxAlphaBlend = 2 };
enum TextureColorMode : int32_t {
    eTxColorUnknown = -1,
    eTxColorFull = 0,
    eTxColorGrayscale = 2,
    eTxColorGrayscaleAlpha = 3,
};

// One band of a toon gradient.
struct C3ToonGradientRegion {
    Color mColor;
    float mSize = 0.0f;
    float mGradientSize = 0.0f;
};

class C3Texture : public C3Texture_D3D {
public:
    // The version bodies are written with (a new texture's mVersion is 0 until written).
    static constexpr int32_t kVersion = 3;
    // The platform kind textures are made for (the PC).
    static constexpr int32_t kDefaultPlatform = 2;
    // Fills: one texel, and the width of a gradient.
    static constexpr int32_t kGradientWidth = 64;

    // The body after the members: this header, then mRegionCount region headers, an auxiliary block when
    // mAuxDataCount > 0, then each region's data in header order.
    struct StreamHeader {
        int32_t mRegionCount = 0;
        int32_t mAuxDataCount = 0;
        int32_t mTotalDataSize = 0;
    };
    // One mip level's data: mDataSize = rows x row bytes, rows mPitch bytes apart in the stream.
    struct RegionStreamHeader {
        int32_t mMipIndex = 0;
        int32_t mDataSize = 0;
        int32_t mPitch = 0;
    };

    C3Texture();
    // Runs Reset: the listeners hear of it.
    ~C3Texture() override;

    // False unless width and height are above 0; a mip count of 0 (or below) asks for the whole chain,
    // floor(log2(max(width, height))) + 1 levels. False when the device made nothing.
    bool CreateTexture(const TextureCreateParams& params);

    // One lock at a time through the texture's own record: null while one is open or when the level
    // cannot be locked.
    void* Lock(const TextureLockParams& params);
    void Unlock();
    bool IsLocked() const { return mbLocked; }
    const TextureLockContext& GetLockContext() const { return mLockContext; }

    // A 1 x 1 ARGB8 texture of the colour; alpha and colour modes become 0.
    bool FillSolidColor(const Color& color);
    // A 64 x 1 ARGB8 texture of `bands` bands from `from` stepping towards `to`; a band count below 1
    // counts as 1.
    bool FillGradient(const Color& from, const Color& to, int32_t bands);

    // Cancels the file reads queued for the texture, calls and forgets the reset listeners, releases the
    // device objects and empties the description (format -1, no size, no mips, type eTxUnknown).
    void Reset();
    // Cancels the file reads queued for the texture; a dynamic texture then closes its open lock and gives
    // up its device objects (see C3Texture_D3D).
    void ReleaseDeviceObjects() override;
    // The owner key of the asynchronous file reads made for this texture (AsyncFileResult::mOwnerKey):
    // reads still queued under it are cancelled, their callbacks told "not done", when the texture is
    // reset or loses its device objects, so that no result arrives for a texture that has moved on.
    uintptr_t GetFileRequestOwner() const { return reinterpret_cast<uintptr_t>(this); }
    void SetName(const String& name) { mName = name; }
    // Every texture holds all its mips from creation on: nothing to wait for.
    void EnsureMipsLoaded() {}

    // The resource's serialise operation: the members, then the body, in the stream's direction. Reading
    // checks every size, count, mip index and pitch against the tables, the level and the stream before
    // anything is made or written into a level; a damaged texture fails the stream and is left empty,
    // the failure said in one console error.
    static bool Serialize(C3Texture& texture, MetaStream& stream);

    // The cache record that holds the texture (set by the cache); null when none does.
    HandleObjectInfo* GetHandleObjectInfo() const { return mpObjectInfo; }
    void SetHandleObjectInfo(HandleObjectInfo* info) { mpObjectInfo = info; }

    // Callbacks of one argument (C3Texture*), called and then removed when the texture is reset.
    CallbackList mResetListeners;

    bool mbForcePreviewRebuild = false;
    int32_t mVersion = 0;
    String mImportName;
    float mImportScale = 1.0f;
    ToolProps mToolProps;
    int32_t mPlatform = kDefaultPlatform;
    int32_t mType = eTxStandard;
    int32_t mNormalMapFormat = 0;
    int32_t mAlphaMode = eTxAlphaUnkown;
    int32_t mColorMode = eTxColorUnknown;
    float mHDRLightmapScale = 6.0f;
    Vector2 mUVOffset{0.0f, 0.0f};
    Vector2 mUVScale{1.0f, 1.0f};
    DCArray<C3ToonGradientRegion> mToonRegions;
    // The region headers of the body read last.
    DCArray<RegionStreamHeader> mRegionHeaders;

private:
    // Null when the body was read whole, else the fault.
    const char* ReadBody(MetaStream& stream);
    bool WriteBody(MetaStream& stream);
    // Back to a texture without size, format, levels, toon regions or device objects.
    void ForgetBody();

    bool mbLocked = false;
    TextureLockContext mLockContext;
    HandleObjectInfo* mpObjectInfo = nullptr;
};

// The body's two header records (plain values of three ints, members in file order).
template <> MetaClassDescription* GetMetaClassDescription<C3Texture::StreamHeader>();
template <> MetaClassDescription* GetMetaClassDescription<C3Texture::RegionStreamHeader>();

// The device format a texture of the usage is made in: the format itself for system textures, else the
// device's choice for it.
uint32_t TextureD3DFormat(int32_t usage, int32_t surfaceFormat);
// Device memory of a texture: the bytes of each level from the full size down, halving (at least 1)
// after each, until a 1 x 1 level or the mip count; saturates at 0xFFFFFFFF.
uint32_t EstimateTextureMemory(uint32_t width, uint32_t height, uint32_t mipCount, int32_t surfaceFormat);
