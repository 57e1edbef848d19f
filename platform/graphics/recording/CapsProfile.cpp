// The shipped caps profiles.
#include "platform/graphics/recording/CapsProfile.h"

#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsStates.h"

namespace platform {
namespace {

// Builds five fixed descriptions of a graphics adapter and answers whether a description allows a
// format. A builder starts from an empty CapsProfile, copies the common caps and overrides what
// differs, then appends display modes and format rows through the Add helpers. FindFormat scans
// those rows, and Supports tests the usage and resource type masks of the row it finds.
// MakeCapsProfile maps a kind to its builder and returns the profile by value, so a caller can
// change its copy without affecting later ones.
constexpr uint32_t kTexture = ResourceTypeBit(D3DRTYPE_TEXTURE);
constexpr uint32_t kSurface = ResourceTypeBit(D3DRTYPE_SURFACE);
// 64 bits wide, so memory sizes of 4096 megabytes and more would still fit.
constexpr uint64_t kMegabyte = 1024 * 1024;

// Usages every sampled colour format allows.
constexpr uint32_t kSampled = D3DUSAGE_DYNAMIC | D3DUSAGE_QUERY_FILTER;
// Contains all of kSampled, so a renderable format also passes every query a sampled one does.
constexpr uint32_t kTarget = kSampled | D3DUSAGE_RENDERTARGET;
// Leaves out the kSampled bits on purpose of the mask test: a depth format fails a dynamic or
// filter query in Supports even where its row lists textures.
constexpr uint32_t kDepth = D3DUSAGE_DEPTHSTENCIL;

// Appends without looking for an existing row. FindFormat returns the first match, so a second row
// for the same format would have no effect; give all usages and types in one call.
void Add(CapsProfile& p, uint32_t format, uint32_t usages, uint32_t types) {
    p.mFormats.push_back(FormatSupport{format, usages, types});
}

// Lists the 10 modes once per format, 20 entries in all, with the X8R8G8B8 ones first.
void AddDisplayModes(CapsProfile& p) {
    // Two refresh rates of one size: the device's list of sizes must hold it once.
    const struct {
        uint32_t w, h, hz;
    } modes[] = {{640, 480, 60},  {800, 600, 60},   {1024, 768, 60}, {1024, 768, 75}, {1280, 720, 60},
                 {1280, 800, 60}, {1280, 1024, 60}, {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60}};
    for (const auto& m : modes)
        p.mDisplayModes.push_back(GraphicsDisplayMode{m.w, m.h, m.hz, D3DFMT_X8R8G8B8});
    for (const auto& m : modes)
        p.mDisplayModes.push_back(GraphicsDisplayMode{m.w, m.h, m.hz, D3DFMT_R5G6B5});
    // The current desktop mode is also one of the listed modes; keep the two in step when the
    // table changes.
    p.mDisplayMode = GraphicsDisplayMode{1920, 1080, 60, D3DFMT_X8R8G8B8};
}

// The colour formats every profile has, with sRGB reads on the 8-bit ones when asked.
void AddBasicColour(CapsProfile& p, bool srgb) {
    // Without sRGB these masks are 0 and add nothing to the usages, so one set of rows serves both
    // variants.
    const uint32_t srgbRead = srgb ? D3DUSAGE_QUERY_SRGBREAD : 0;
    const uint32_t srgbWrite = srgb ? D3DUSAGE_QUERY_SRGBWRITE : 0;
    Add(p, D3DFMT_A8R8G8B8, kTarget | srgbRead | srgbWrite, kTexture | kSurface);
    Add(p, D3DFMT_X8R8G8B8, kTarget | srgbRead | srgbWrite, kTexture | kSurface);
    Add(p, D3DFMT_R5G6B5, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_X1R5G5B5, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_A1R5G5B5, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_A4R4G4B4, kSampled, kTexture | kSurface);
    Add(p, D3DFMT_A8, kSampled, kTexture | kSurface);
    Add(p, D3DFMT_L8, kSampled, kTexture | kSurface);
    Add(p, D3DFMT_A8L8, kSampled, kTexture | kSurface);
    // Compressed formats get the sRGB read bit but neither sRGB write nor render target, as they
    // are only sampled.
    for (uint32_t dxt : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
        Add(p, dxt, kSampled | srgbRead, kTexture | kSurface);
}

// Adds the formats with more than 8 bits in a channel. None carries an sRGB bit, and L16 alone is
// not a render target.
void AddWideColour(CapsProfile& p) {
    Add(p, D3DFMT_A2R10G10B10, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_A16B16G16R16, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_L16, kSampled, kTexture | kSurface);
    Add(p, D3DFMT_G16R16, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_R16F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_G16R16F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_A16B16G16R16F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_R32F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_G32R32F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_A32B32G32R32F, kTarget, kTexture | kSurface);
}

// Depth surfaces; with shadowTextures the 16- and 24-bit depth formats are also textures (hardware
// shadow-map comparison).
void AddDepth(CapsProfile& p, bool shadowTextures) {
    const uint32_t types = shadowTextures ? kTexture | kSurface : kSurface;
    Add(p, D3DFMT_D16, kDepth, types);
    Add(p, D3DFMT_D24X8, kDepth, types);
    Add(p, D3DFMT_D24S8, kDepth, types);
    // Stays surface-only even when shadowTextures is set.
    Add(p, D3DFMT_D16_LOCKABLE, kDepth, kSurface);
}

// D3DFMT_NULL can only be a render target surface, so texture and dynamic queries fail. The pairs
// tell which depth formats go with it; both callers have already listed those three through
// AddDepth.
void AddNullColour(CapsProfile& p) {
    Add(p, D3DFMT_NULL, D3DUSAGE_RENDERTARGET, kSurface);
    for (uint32_t depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
        p.mDepthStencilMatches.emplace_back(D3DFMT_NULL, depth);
}

// The base of all five profiles. A change here reaches every profile that does not override the
// field afterwards, including the ones for older shader models.
GraphicsCaps ShaderModel3Caps() {
    GraphicsCaps c;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                          D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.MaxTextureWidth = 8192;
    c.MaxTextureHeight = 8192;
    c.MaxAnisotropy = 16;
    c.MaxStreams = 16;
    c.MaxVertexShaderConst = 256;
    c.NumSimultaneousRTs = 4;
    c.VertexShaderVersion = VertexShaderVersion(3, 0);
    c.PixelShaderVersion = PixelShaderVersion(3, 0);
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                  D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N |
                  D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    return c;
}

// Reports the same figure as total and dedicated memory: 512 megabytes gives 536870912 bytes in
// both fields.
GraphicsAdapterIdentifier Identifier(const char* description, uint64_t megabytes) {
    GraphicsAdapterIdentifier id;
    id.Description = description;
    id.VideoMemoryBytes = megabytes * kMegabyte;
    id.DedicatedVideoMemoryBytes = megabytes * kMegabyte;
    return id;
}

// The widest format list of the five: shadow-map depth textures, INTZ and the null colour target
// together.
CapsProfile ShaderModel3() {
    CapsProfile p;
    p.mName = "shader model 3";
    p.mIdentifier = Identifier("Recording adapter, shader model 3", 1024);
    p.mCaps = ShaderModel3Caps();
    AddDisplayModes(p);
    AddBasicColour(p, true);
    AddWideColour(p);
    AddDepth(p, true);
    Add(p, D3DFMT_INTZ, kDepth, kTexture | kSurface);
    AddNullColour(p);
    // With a usage mask of 0, Supports accepts this format only for a query that asks for no
    // usage, and only as a surface.
    Add(p, D3DFMT_NVDB, 0, kSurface);
    return p;
}

// Here the ordinary depth formats are surfaces only, and depth can be read as a texture only
// through DF16 and DF24. There is no null colour target, so a depth-only pass needs a real colour
// surface.
CapsProfile ShaderModel3DepthFetch() {
    CapsProfile p;
    p.mName = "shader model 3, depth fetch";
    p.mIdentifier = Identifier("Recording adapter, shader model 3 with depth fetch", 512);
    p.mCaps = ShaderModel3Caps();
    p.mCaps.MaxAnisotropy = 8;
    AddDisplayModes(p);
    AddBasicColour(p, true);
    AddWideColour(p);
    AddDepth(p, false);
    Add(p, D3DFMT_DF16, kDepth, kTexture | kSurface);
    Add(p, D3DFMT_DF24, kDepth, kTexture | kSurface);
    return p;
}

// Narrows the common caps but keeps the 256 vertex constants and 4 render targets from them.
// Linear filtering between mip levels and anisotropic filtering are absent, and the only wide
// formats are the three float ones added below.
CapsProfile ShaderModel2Minimum() {
    CapsProfile p;
    p.mName = "shader model 2 minimum";
    p.mIdentifier = Identifier("Recording adapter, shader model 2", 128);
    p.mCaps = ShaderModel3Caps();
    p.mCaps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
                                D3DPTFILTERCAPS_MAGFLINEAR;
    p.mCaps.MaxTextureWidth = 2048;
    p.mCaps.MaxTextureHeight = 2048;
    p.mCaps.MaxAnisotropy = 1;
    p.mCaps.MaxStreams = 8;
    p.mCaps.VertexShaderVersion = VertexShaderVersion(2, 0);
    p.mCaps.PixelShaderVersion = PixelShaderVersion(2, 0);
    p.mCaps.DeclTypes = D3DDTCAPS_UBYTE4;
    AddDisplayModes(p);
    AddBasicColour(p, false);
    Add(p, D3DFMT_R32F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_G32R32F, kTarget, kTexture | kSurface);
    Add(p, D3DFMT_A16B16G16R16F, kTarget, kTexture | kSurface);
    AddDepth(p, false);
    return p;
}

CapsProfile OpenGL() {
    CapsProfile p;
    p.mName = "OpenGL";
    p.mIdentifier = Identifier("OpenGL", 1024);
    p.mCaps = ShaderModel3Caps();
    // GL's packed 10-bit vertex types read w from the top two bits where Direct3D reads 1.
    p.mCaps.DeclTypes &= ~(D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N);
    AddDisplayModes(p);
    AddBasicColour(p, true);
    AddWideColour(p);
    // INTZ, added next, is the only depth format this profile offers as a texture.
    AddDepth(p, false);
    Add(p, D3DFMT_INTZ, kDepth, kTexture | kSurface);
    AddNullColour(p);
    return p;
}

// Has shader versions 1.1 and 1.4, no mip filter bits, 96 vertex constants and one render target.
// Only the basic colour formats are listed, without sRGB.
CapsProfile TooOld() {
    CapsProfile p;
    p.mName = "too old";
    p.mIdentifier = Identifier("Recording adapter, shader model 1", 64);
    p.mCaps = ShaderModel3Caps();
    p.mCaps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    p.mCaps.MaxTextureWidth = 2048;
    p.mCaps.MaxTextureHeight = 2048;
    p.mCaps.MaxAnisotropy = 1;
    p.mCaps.MaxStreams = 8;
    p.mCaps.MaxVertexShaderConst = 96;
    p.mCaps.NumSimultaneousRTs = 1;
    p.mCaps.VertexShaderVersion = VertexShaderVersion(1, 1);
    p.mCaps.PixelShaderVersion = PixelShaderVersion(1, 4);
    p.mCaps.DeclTypes = D3DDTCAPS_UBYTE4;
    AddDisplayModes(p);
    AddBasicColour(p, false);
    AddDepth(p, false);
    return p;
}

} // namespace

// The pointer refers into mFormats, so it becomes invalid when rows are added or the profile is
// destroyed. Null means the format is not listed.
const FormatSupport* CapsProfile::FindFormat(uint32_t format) const {
    for (const FormatSupport& f : mFormats)
        if (f.mFormat == format)
            return &f;
    return nullptr;
}

// Every requested usage bit must be present: A4R4G4B4 asked for as a render target fails, because
// its row holds only the kSampled bits. A usage of 0 asks just for the resource type. The range
// test comes before ResourceTypeBit, so a type of 32 or more gives false without being turned into
// a bit.
bool CapsProfile::Supports(uint32_t format, uint32_t usage, uint32_t resourceType) const {
    const FormatSupport* f = FindFormat(format);
    return f && (f->mUsages & usage) == usage && resourceType < 32 &&
           (f->mResourceTypes & ResourceTypeBit(resourceType)) != 0;
}

CapsProfile MakeCapsProfile(CapsProfileKind kind) {
    switch (kind) {
    case CapsProfileKind::eShaderModel3:
        return ShaderModel3();
    case CapsProfileKind::eShaderModel3DepthFetch:
        return ShaderModel3DepthFetch();
    case CapsProfileKind::eShaderModel2Minimum:
        return ShaderModel2Minimum();
    case CapsProfileKind::eOpenGL:
        return OpenGL();
    case CapsProfileKind::eTooOld:
        return TooOld();
    }
    // Reached only for a value that no case handles, which then gets the shader model 3 profile.
    return ShaderModel3();
}

} // namespace platform
