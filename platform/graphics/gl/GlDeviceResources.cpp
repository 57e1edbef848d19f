// Creation of the OpenGL device's textures, surfaces, buffers and declarations, and the surface copies.
#include <algorithm>
#include <cstring>

#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/GraphicsPixelCodec.h"
#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/gl/GlFormats.h"
#include "platform/graphics/gl/GlObjects.h"
#include "platform/graphics/recording/RecordingRules.h"

namespace platform::gl {
namespace {

// Creates textures, surfaces, buffers and declarations and copies whole surfaces between them.
// Creation follows one pattern: check the arguments, ask the profile whether format and size are
// allowed, build the object, then give it storage. The caller's pointer is written only when all
// of this succeeds. Render targets, depth surfaces and plain surfaces share CreateSurface and
// differ in usage, pool and lockability. The copies pass bytes through CPU memory, and only
// LoadSurfaceFromSurface converts between formats or sizes.
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    // The longer side decides: 300 x 100 halves through 150, 75, 37, 18, 9, 4 and 2 to 1, which
    // makes 9 levels.
    for (uint32_t size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

// Converts (and, for another size, point-samples) whole surfaces of pixel formats.
bool ConvertPixels(const GraphicsSurfaceDesc& from, const std::vector<uint8_t>& source,
                   const GraphicsSurfaceDesc& to, std::vector<uint8_t>& dest) {
    const GraphicsFormatInfo* in = FindGraphicsFormatInfo(from.Format);
    const GraphicsFormatInfo* out = FindGraphicsFormatInfo(to.Format);
    // Both formats need a known CPU layout; without one the caller answers D3DERR_NOTAVAILABLE.
    if (!in || !out)
        return false;
    const uint32_t inPitch = GetSurfacePitch(*in, from.Width), outPitch = GetSurfacePitch(*out, to.Width);
    // The converter gets a bare pointer and no length, so a source too short for its pitch and
    // height has to be stopped here.
    if (source.size() < size_t(inPitch) * from.Height)
        return false;
    dest.assign(GetSurfaceBytes(*out, to.Width, to.Height), 0);
    return ConvertSurfacePixels({from.Format, from.Width, from.Height, inPitch}, source.data(),
                                {to.Format, to.Width, to.Height, outPitch}, dest.data());
}

} // namespace

// Shared by the three public surface calls, which check the surface pointer themselves. The result
// is a GlSurface that belongs to no texture.
GraphicsResult GlDevice::CreateSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t usage,
                                       uint32_t pool, bool lockable, GlSurface** surface) {
    if (width == 0 || height == 0 || width > mProfile.mCaps.MaxTextureWidth ||
        height > mProfile.mCaps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    const bool memory = IsMemoryPool(pool);
    // Scratch surfaces skip the profile, so formats the device cannot use may still be held there.
    if (pool != D3DPOOL_SCRATCH && !mProfile.Supports(format, usage, D3DRTYPE_SURFACE))
        return D3DERR_NOTAVAILABLE;
    // A surface in memory needs a format with a known CPU layout, any other one a format GL can
    // store. D3DFMT_NULL passes for the latter although it has no GL format.
    if (memory ? !FindGraphicsFormatInfo(format) : (!FindGlFormat(format) && format != D3DFMT_NULL))
        return D3DERR_NOTAVAILABLE;
    // The size is checked before anything is allocated, so a refusal has nothing to undo.
    const GraphicsResult fits =
        CheckResourceBytes(mProfile, GetSurfaceStorageBytes(format, width, height), pool);
    if (Failed(fits))
        return fits;
    GraphicsSurfaceDesc desc;
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    // Surfaces in memory pools are lockable whatever the caller asked for.
    GlSurface* const made = new GlSurface(*this, desc, nullptr, 0, lockable || memory);
    // Only surfaces outside the memory pools get GL storage here. On failure the new object is
    // given up through Release and the caller's pointer stays as it was.
    if (!memory && !made->CreateStandaloneStorage()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = made;
    return D3D_OK;
}

GraphicsResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool, GraphicsTexture** texture) {
    if (!texture || width == 0 || height == 0 || width > mProfile.mCaps.MaxTextureWidth ||
        height > mProfile.mCaps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    const uint32_t chain = FullChainLevels(width, height);
    // Zero asks for the full chain, and a larger request is cut to it: 12 levels for a 256 x 256
    // texture become 9.
    if (levels == 0 || levels > chain)
        levels = chain;
    // The profile is asked only about these three flags, so other usage bits cannot make a format
    // look unsupported. The description below still keeps the usage as it was given.
    const uint32_t creationUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC);
    // Targets and depth textures are accepted in the default pool alone.
    if ((creationUsage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH && !mProfile.Supports(format, creationUsage, D3DRTYPE_TEXTURE))
        return D3DERR_NOTAVAILABLE;
    // Unlike CreateSurface, this asks for a GL format in every pool, so a memory texture also has
    // one.
    if (!FindGlFormat(format))
        return D3DERR_NOTAVAILABLE;
    uint64_t bytes = 0;
    // Adds up all levels, each side halving but never falling below 1: 8 x 2 is followed by 4 x 1,
    // 2 x 1 and 1 x 1. The sum is 64-bit, so large chains do not wrap.
    for (uint32_t level = 0, w = width, h = height; level < levels;
         ++level, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u))
        bytes += GetSurfaceStorageBytes(format, w, h);
    const GraphicsResult fits = CheckResourceBytes(mProfile, bytes, pool);
    if (Failed(fits))
        return fits;
    GraphicsSurfaceDesc desc;
    desc.Format = format;
    desc.Type = D3DRTYPE_TEXTURE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    GlTexture* const made = new GlTexture(*this, desc, levels);
    if (!made->CreateStorage()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = made;
    return D3D_OK;
}

// Multisampling is refused, which leaves the unnamed quality argument without a meaning.
GraphicsResult GlDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                            uint32_t multiSample, uint32_t, bool lockable,
                                            GraphicsSurface** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    if (multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    // A local is needed because a GraphicsSurface** cannot be passed where a GlSurface** is
    // expected. It also keeps the caller's pointer unchanged on failure.
    GlSurface* made = nullptr;
    const GraphicsResult result =
        CreateSurface(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable, &made);
    if (Succeeded(result))
        *surface = made;
    return result;
}

// The caller's discard and lockable arguments are ignored: the format alone decides, and only
// D3DFMT_D16_LOCKABLE gives a lockable surface.
GraphicsResult GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                   uint32_t multiSample, uint32_t, bool,
                                                   GraphicsSurface** surface) {
    if (!surface)
        return D3DERR_INVALIDCALL;
    if (multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    GlSurface* made = nullptr;
    const GraphicsResult result = CreateSurface(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                                format == D3DFMT_D16_LOCKABLE, &made);
    if (Succeeded(result))
        *surface = made;
    return result;
}

// Plain surfaces have no usage flags and are lockable in every pool accepted here.
GraphicsResult GlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                     uint32_t pool, GraphicsSurface** surface) {
    if (!surface || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    GlSurface* made = nullptr;
    const GraphicsResult result = CreateSurface(width, height, format, 0, pool, true, &made);
    if (Succeeded(result))
        *surface = made;
    return result;
}

// Uploads a whole surface from system memory to the default pool. Format, width and height must
// match, so the bytes can be passed on without conversion.
GraphicsResult GlDevice::UpdateSurface(GraphicsSurface* source, GraphicsSurface* dest) {
    GlSurface* const from = static_cast<GlSurface*>(source);
    GlSurface* const to = static_cast<GlSurface*>(dest);
    if (!from || !to || from->GetDescRef().Pool != D3DPOOL_SYSTEMMEM ||
        to->GetDescRef().Pool != D3DPOOL_DEFAULT || from->GetDescRef().Format != to->GetDescRef().Format ||
        from->GetDescRef().Width != to->GetDescRef().Width ||
        from->GetDescRef().Height != to->GetDescRef().Height)
        return D3DERR_INVALIDCALL;
    return to->WriteBytes(from->GetMemory().data(), from->GetMemory().size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

// The way back from UpdateSurface, under the same rule of equal format and size. The source must
// be a render target and the destination must lie in system memory.
GraphicsResult GlDevice::GetRenderTargetData(GraphicsSurface* renderTarget, GraphicsSurface* dest) {
    GlSurface* const from = static_cast<GlSurface*>(renderTarget);
    GlSurface* const to = static_cast<GlSurface*>(dest);
    if (!from || !to || (from->GetDescRef().Usage & D3DUSAGE_RENDERTARGET) == 0 ||
        to->GetDescRef().Pool != D3DPOOL_SYSTEMMEM || from->GetDescRef().Format != to->GetDescRef().Format ||
        from->GetDescRef().Width != to->GetDescRef().Width ||
        from->GetDescRef().Height != to->GetDescRef().Height)
        return D3DERR_INVALIDCALL;
    // The target's pixels are read into a temporary vector first and then written to the
    // destination's memory.
    std::vector<uint8_t> bytes;
    if (!from->ReadBytes(bytes))
        return D3DERR_INVALIDCALL;
    return to->WriteBytes(bytes.data(), bytes.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

// The destination comes first here, the reverse of UpdateSurface. Pools are not compared; the
// source only has to be readable and the destination writable.
GraphicsResult GlDevice::LoadSurfaceFromSurface(GraphicsSurface* dest, GraphicsSurface* source) {
    GlSurface* const to = static_cast<GlSurface*>(dest);
    GlSurface* const from = static_cast<GlSurface*>(source);
    if (!to || !from)
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    if (!from->ReadBytes(bytes))
        return D3DERR_INVALIDCALL;
    const GraphicsSurfaceDesc& in = from->GetDescRef();
    const GraphicsSurfaceDesc& out = to->GetDescRef();
    // One format holding the same blocks copies block for block, whatever the sizes say.
    if (in.Format == out.Format && bytes.size() == to->GetByteSize())
        return to->WriteBytes(bytes.data(), bytes.size()) ? D3D_OK : D3DERR_INVALIDCALL;
    // Reached when the format or the byte count differs. Since ConvertPixels sizes the output for
    // the destination, a source of another size is resampled to fit.
    std::vector<uint8_t> converted;
    if (!ConvertPixels(in, bytes, out, converted))
        return D3DERR_NOTAVAILABLE;
    return to->WriteBytes(converted.data(), converted.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

GraphicsResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                            GraphicsVertexBuffer** buffer) {
    // Scratch is no pool for buffers, and an empty buffer is refused before any storage is asked
    // for.
    if (!buffer || length == 0 || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    const GraphicsResult fits = CheckResourceBytes(mProfile, length, pool);
    if (Failed(fits))
        return fits;
    GlVertexBuffer* const made = new GlVertexBuffer(*this, length, usage);
    // Storage is made after construction because a constructor could not return the failure. The
    // half-made buffer is then released.
    if (!made->GetBody().CreateStorage()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = made;
    return D3D_OK;
}

GraphicsResult GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                           GraphicsIndexBuffer** buffer) {
    // Only these two formats pass, and DrawIndexedPrimitive relies on it when it takes any index
    // size other than 4 bytes as 16-bit.
    if (!buffer || length == 0 || pool == D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const GraphicsResult fits = CheckResourceBytes(mProfile, length, pool);
    if (Failed(fits))
        return fits;
    GlIndexBuffer* const made = new GlIndexBuffer(*this, length, usage, format);
    if (!made->GetBody().CreateStorage()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = made;
    return D3D_OK;
}

// Copies the elements up to the end marker into a list the declaration owns, so the caller's array
// may go away afterwards. Nothing is created unless every element passes.
GraphicsResult GlDevice::CreateVertexDeclaration(const GraphicsVertexElement* elements,
                                                 GraphicsVertexDeclaration** declaration) {
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    // A list without its end element is refused after as many elements as any device takes.
    constexpr size_t kMaxElements = 64;
    std::vector<GraphicsVertexElement> list;
    for (size_t i = 0; elements[i].Stream != kDeclEndStream; ++i) {
        const GraphicsVertexElement& e = elements[i];
        // ApplyVertexInput indexes the streams with Stream and the attribute format table with
        // Type and checks neither, so bad values must be stopped here. Exactly 64 elements
        // followed by the end marker are still accepted.
        if (i == kMaxElements || e.Stream >= mStreams.size() || GetDeclTypeBytes(e.Type) == 0)
            return D3DERR_INVALIDCALL;
        // A result of 0 means that the type needs no capability and is accepted on every device.
        const uint32_t capsBit = GetDeclTypeCapsBit(e.Type);
        if (capsBit && (mProfile.mCaps.DeclTypes & capsBit) == 0)
            return D3DERR_INVALIDCALL;
        list.push_back(e);
    }
    *declaration = new GlVertexDeclaration(*this, std::move(list));
    return D3D_OK;
}

} // namespace platform::gl
