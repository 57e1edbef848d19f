// The recording device's creation of textures, surfaces, buffers and declarations, and its surface
// copies.
#include "platform/graphics/recording/RecordingDevice.h"

#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/GraphicsPixelCodec.h"
#include "platform/graphics/recording/RecordingCore.h"
#include "platform/graphics/recording/RecordingObjects.h"
#include "platform/graphics/recording/RecordingRules.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {
namespace {

// A vertex declaration has at most this many elements before its end element.
constexpr uint32_t kMaxDeclElements = 64;
// The highest element usage CreateVertexDeclaration accepts; 13 itself still passes.
constexpr uint32_t kLastDeclUsage = 13;

// Both fields must match, so an unused type on an ordinary stream does not end the list.
bool IsEndElement(const GraphicsVertexElement& e) {
    return e.Stream == kDeclEndStream && e.Type == D3DDECLTYPE_UNUSED;
}

// Counts the levels down to 1x1 by the longer side: 256x64 gives bit_width(256) = 9, for 256, 128
// and so on to 1.
uint32_t FullMipChain(uint32_t width, uint32_t height) {
    return uint32_t(std::bit_width(std::max(width, height)));
}

// Compares sizes in pixels and says nothing of formats; callers that copy bytes must compare those
// themselves.
bool SameShape(const RecordingSurface& a, const RecordingSurface& b) {
    return a.Desc().Width == b.Desc().Width && a.Desc().Height == b.Desc().Height;
}

// Whether two surfaces of one format hold the same blocks: a level smaller than a compressed block and
// a surface rounded up to whole blocks (how texture levels are staged) store the same bytes.
bool SameBlocks(const RecordingSurface& a, const RecordingSurface& b) {
    // The lookup gives null for a format it does not know, and such surfaces never count as alike,
    // even when both have that format.
    const GraphicsFormatInfo* info = FindGraphicsFormatInfo(a.Desc().Format);
    if (!info || a.Desc().Format != b.Desc().Format)
        return false;
    // Rounds up to whole blocks: with blocks 4 wide, widths 2 and 4 both give one column, (2 + 3)
    // / 4 and (4 + 3) / 4, while width 5 gives two.
    const auto columns = [&](const RecordingSurface& s) {
        return (uint64_t(s.Desc().Width) + info->mBlockWidth - 1) / info->mBlockWidth;
    };
    return columns(a) == columns(b) &&
           GetSurfaceRowCount(*info, a.Desc().Height) == GetSurfaceRowCount(*info, b.Desc().Height);
}

// Replaces the whole store without looking at size or format, so callers must first have shown
// that both surfaces have one format and the same shape or blocks.
void CopyContents(RecordingSurface& dest, const RecordingSurface& source) {
    dest.Contents() = source.Contents();
}

// Pixel by pixel through four floats; false when either format has no pixel codec.
bool ConvertContents(RecordingSurface& dest, const RecordingSurface& source) {
    // Each side is described with its own pitch, because two formats of one size can have rows of
    // different length.
    const GraphicsSurfaceDesc& in = source.Desc();
    const GraphicsSurfaceDesc& out = dest.Desc();
    return ConvertSurfacePixels({in.Format, in.Width, in.Height, source.GetPitch()}, source.Contents().data(),
                                {out.Format, out.Width, out.Height, dest.GetPitch()}, dest.Contents().data());
}

} // namespace

// The arguments are checked from cheap to costly: plain ranges, rules between usage and pool,
// whole blocks, the profile, then memory for the full chain. The object is made only after all of
// them, so a refused call creates nothing and leaves the out pointer as it was.
GraphicsResult RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                              uint32_t usage, uint32_t format, uint32_t pool,
                                              GraphicsTexture** texture) {
    CallRecorder rec(*mpCore, GraphicsCall::CreateTexture, mId);
    rec.Unsigned(width).Unsigned(height).Unsigned(levels).Hex(usage).Format(format).Unsigned(pool);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    const GraphicsFormatInfo* info = FindGraphicsFormatInfo(format);
    const uint32_t targetUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    const uint32_t maxLevels = FullMipChain(width, height);
    // Zero levels pass, as they ask for the full chain; more than the chain holds does not, so
    // 256x256 takes at most 9. A format without a block size is refused because no storage could
    // be worked out for it.
    if (!texture || width == 0 || height == 0 || width > mCaps.MaxTextureWidth ||
        height > mCaps.MaxTextureHeight || pool >= kGraphicsPoolCount || !info || info->mBlockBytes == 0 ||
        levels > maxLevels)
        return rec.Done(D3DERR_INVALIDCALL);
    // A texture can be a color target or a depth target but not both, and either kind lives only
    // in the default pool. Direct3D 9 does not combine dynamic usage with the managed pool, whose
    // copies the runtime keeps itself.
    if (targetUsage == (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL) ||
        (targetUsage && pool != D3DPOOL_DEFAULT) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return rec.Done(D3DERR_INVALIDCALL);
    // Block-compressed textures come in whole blocks.
    if (width % info->mBlockWidth != 0 || height % info->mBlockHeight != 0)
        return rec.Done(D3DERR_INVALIDCALL);
    // Only the flags that bear on format support go to the profile; others, such as write-only,
    // must not make a supported format fail. Scratch textures skip the question, as Direct3D 9
    // does not hold that pool to the device's formats.
    const uint32_t checkedUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC);
    if (pool != D3DPOOL_SCRATCH && !mpCore->mProfile.Supports(format, checkedUsage, D3DRTYPE_TEXTURE))
        return rec.Done(D3DERR_INVALIDCALL);
    const uint32_t levelCount = levels == 0 ? maxLevels : levels;
    uint64_t bytes = 0;
    // The shorter side stops at 1 while the longer one goes on halving: 8x2 has the levels 8x2,
    // 4x1, 2x1 and 1x1. Without the lower bound, the shift would give a height of 0 from the third
    // level on.
    for (uint32_t level = 0; level < levelCount; ++level)
        bytes += GetSurfaceStorageBytes(format, std::max(1u, width >> level), std::max(1u, height >> level));
    if (const GraphicsResult memory = CheckResourceBytes(mpCore->mProfile, bytes, pool); Failed(memory))
        return rec.Done(memory);
    // The texture gets the resolved level count, never 0, but the usage as the caller gave it, not
    // the reduced set used for the profile.
    RecordingTexture* const t = new RecordingTexture(*this, width, height, levelCount, usage, format, pool);
    *texture = t;
    return rec.Done(D3D_OK, t->GetId());
}

// Serves color and depth targets, which differ here in usage, logged call and lockability. flag
// goes into the log alone and lockable into the surface alone, so a depth surface can log its
// discard argument without becoming lockable by it. The pool is the default pool in both cases.
GraphicsResult RecordingDevice::CreateStandaloneSurface(GraphicsCall call, uint32_t usage, uint32_t width,
                                                        uint32_t height, uint32_t format,
                                                        uint32_t multiSample, uint32_t multiSampleQuality,
                                                        bool flag, bool lockable, GraphicsSurface** surface) {
    CallRecorder rec(*mpCore, call, mId);
    rec.Unsigned(width)
        .Unsigned(height)
        .Format(format)
        .Unsigned(multiSample)
        .Unsigned(multiSampleQuality)
        .Bool(flag);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!surface || width == 0 || height == 0 || width > mCaps.MaxTextureWidth ||
        height > mCaps.MaxTextureHeight)
        return rec.Done(D3DERR_INVALIDCALL);
    // Multisampling gets its own answer, so a caller can tell it from a bad argument and try again
    // without it. The test comes before the format's, so an unsupported format asked for with
    // multisampling also answers D3DERR_NOTAVAILABLE.
    if (multiSample != D3DMULTISAMPLE_NONE)
        return rec.Done(D3DERR_NOTAVAILABLE);
    if (!mpCore->mProfile.Supports(format, usage, D3DRTYPE_SURFACE))
        return rec.Done(D3DERR_INVALIDCALL);
    if (const GraphicsResult memory = CheckResourceBytes(
            mpCore->mProfile, GetSurfaceStorageBytes(format, width, height), D3DPOOL_DEFAULT);
        Failed(memory))
        return rec.Done(memory);
    // multiSample can only be D3DMULTISAMPLE_NONE by now; the quality is kept as the caller passed
    // it.
    const GraphicsSurfaceDesc desc{format,      D3DRTYPE_SURFACE,   usage, D3DPOOL_DEFAULT,
                                   multiSample, multiSampleQuality, width, height};
    RecordingSurface* const s = new RecordingSurface(*this, RecordingSurface::eStandalone, desc, lockable);
    *surface = s;
    return rec.Done(D3D_OK, s->GetId());
}

GraphicsResult RecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                                   uint32_t multiSample, uint32_t multiSampleQuality,
                                                   bool lockable, GraphicsSurface** surface) {
    // lockable is passed twice: once as the argument to log, once as the property of the surface.
    return CreateStandaloneSurface(GraphicsCall::CreateRenderTarget, D3DUSAGE_RENDERTARGET, width, height,
                                   format, multiSample, multiSampleQuality, lockable, lockable, surface);
}

GraphicsResult RecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                          uint32_t multiSample, uint32_t multiSampleQuality,
                                                          bool discard, GraphicsSurface** surface) {
    // Of the depth formats only D16_LOCKABLE can be locked; `discard` is logged and changes nothing here.
    return CreateStandaloneSurface(GraphicsCall::CreateDepthStencilSurface, D3DUSAGE_DEPTHSTENCIL, width,
                                   height, format, multiSample, multiSampleQuality, discard,
                                   format == D3DFMT_D16_LOCKABLE, surface);
}

GraphicsResult RecordingDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                            uint32_t pool, GraphicsSurface** surface) {
    CallRecorder rec(*mpCore, GraphicsCall::CreateOffscreenPlainSurface, mId);
    rec.Unsigned(width).Unsigned(height).Format(format).Unsigned(pool);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    const GraphicsFormatInfo* info = FindGraphicsFormatInfo(format);
    // The managed pool is refused because Direct3D 9 has no managed plain surfaces. Managed
    // textures are allowed, so this differs from CreateTexture on purpose of the API.
    if (!surface || width == 0 || height == 0 || !info || info->mBlockBytes == 0 ||
        pool >= kGraphicsPoolCount || pool == D3DPOOL_MANAGED)
        return rec.Done(D3DERR_INVALIDCALL);
    if (pool != D3DPOOL_SCRATCH && !mpCore->mProfile.Supports(format, 0, D3DRTYPE_SURFACE))
        return rec.Done(D3DERR_INVALIDCALL);
    if (const GraphicsResult memory =
            CheckResourceBytes(mpCore->mProfile, GetSurfaceStorageBytes(format, width, height), pool);
        Failed(memory))
        return rec.Done(memory);
    const GraphicsSurfaceDesc desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    // A plain surface has no usage and is lockable in every pool accepted above, unlike the
    // targets, where the caller or the format decides.
    RecordingSurface* const s = new RecordingSurface(*this, RecordingSurface::eStandalone, desc, true);
    *surface = s;
    return rec.Done(D3D_OK, s->GetId());
}

// The upload direction: system memory to the default pool, the whole surface at once, with no
// conversion. GetRenderTargetData is its counterpart for reading back.
GraphicsResult RecordingDevice::UpdateSurface(GraphicsSurface* source, GraphicsSurface* dest) {
    RecordingSurface* const from = AsRecording<RecordingSurface>(source);
    RecordingSurface* const to = AsRecording<RecordingSurface>(dest);
    CallRecorder rec(*mpCore, GraphicsCall::UpdateSurface, mId);
    rec.Object(from ? from->GetId() : 0).Object(to ? to->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // The null tests come first because the rest reads through both pointers; they also catch
    // objects that are not recording surfaces. Equal format and shape are what CopyContents relies
    // on. A locked surface is refused on either side, since its holder may still be reading or
    // writing the bytes.
    if (!from || !to || from->GetDevice() != this || to->GetDevice() != this ||
        from->Desc().Pool != D3DPOOL_SYSTEMMEM || to->Desc().Pool != D3DPOOL_DEFAULT ||
        (to->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) || from->Desc().Format != to->Desc().Format ||
        !SameShape(*from, *to) || from->IsLocked() || to->IsLocked())
        return rec.Done(D3DERR_INVALIDCALL);
    CopyContents(*to, *from);
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::GetRenderTargetData(GraphicsSurface* renderTarget, GraphicsSurface* dest) {
    RecordingSurface* const from = AsRecording<RecordingSurface>(renderTarget);
    RecordingSurface* const to = AsRecording<RecordingSurface>(dest);
    CallRecorder rec(*mpCore, GraphicsCall::GetRenderTargetData, mId);
    rec.Object(from ? from->GetId() : 0).Object(to ? to->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // The pools are the reverse of UpdateSurface, and the source must have been made as a render
    // target: a plain surface in the default pool is refused even when format and shape match.
    if (!from || !to || from->GetDevice() != this || to->GetDevice() != this ||
        from->Desc().Pool != D3DPOOL_DEFAULT || !(from->Desc().Usage & D3DUSAGE_RENDERTARGET) ||
        to->Desc().Pool != D3DPOOL_SYSTEMMEM || from->Desc().Format != to->Desc().Format ||
        !SameShape(*from, *to) || from->IsLocked() || to->IsLocked())
        return rec.Done(D3DERR_INVALIDCALL);
    CopyContents(*to, *from);
    return rec.Done(D3D_OK);
}

// The destination comes first here, both in the arguments and in the log, the other way round from
// the two copies above.
GraphicsResult RecordingDevice::LoadSurfaceFromSurface(GraphicsSurface* dest, GraphicsSurface* source) {
    RecordingSurface* const to = AsRecording<RecordingSurface>(dest);
    RecordingSurface* const from = AsRecording<RecordingSurface>(source);
    CallRecorder rec(*mpCore, GraphicsCall::LoadSurfaceFromSurface, mId);
    rec.Object(to ? to->GetId() : 0).Object(from ? from->GetId() : 0);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // Pool and usage are not looked at, so this copy also works between surfaces the two calls
    // above would refuse, such as two in system memory.
    if (!from || !to || from->GetDevice() != this || to->GetDevice() != this || from->IsLocked() ||
        to->IsLocked())
        return rec.Done(D3DERR_INVALIDCALL);
    // A surface loaded from itself is done already, whatever its format, including one that has no
    // codec. A locked one has been refused before this point.
    if (from == to)
        return rec.Done(D3D_OK);
    // No filtering is emulated: one format copies block for block, another converts at one size.
    if (SameBlocks(*from, *to))
        CopyContents(*to, *from);
    else if (!SameShape(*from, *to) || !ConvertContents(*to, *from))
        return rec.Done(D3DERR_INVALIDCALL);
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool,
                                                   GraphicsVertexBuffer** buffer) {
    CallRecorder rec(*mpCore, GraphicsCall::CreateVertexBuffer, mId);
    rec.Unsigned(length).Hex(usage).Unsigned(pool);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // length is in bytes. Scratch is refused because the device could not draw from such a buffer,
    // and dynamic with managed for the same reason as in CreateTexture.
    if (!buffer || length == 0 || pool >= kGraphicsPoolCount || pool == D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return rec.Done(D3DERR_INVALIDCALL);
    if (const GraphicsResult memory = CheckResourceBytes(mpCore->mProfile, length, pool); Failed(memory))
        return rec.Done(memory);
    RecordingVertexBuffer* const b = new RecordingVertexBuffer(*this, length, usage, pool);
    *buffer = b;
    return rec.Done(D3D_OK, b->GetId());
}

GraphicsResult RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format,
                                                  uint32_t pool, GraphicsIndexBuffer** buffer) {
    CallRecorder rec(*mpCore, GraphicsCall::CreateIndexBuffer, mId);
    rec.Unsigned(length).Hex(usage).Format(format).Unsigned(pool);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // The vertex buffer's rules plus one: the format must be one of the two index formats, as it
    // sets the size of each stored index.
    if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        pool >= kGraphicsPoolCount || pool == D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return rec.Done(D3DERR_INVALIDCALL);
    if (const GraphicsResult memory = CheckResourceBytes(mpCore->mProfile, length, pool); Failed(memory))
        return rec.Done(memory);
    RecordingIndexBuffer* const b = new RecordingIndexBuffer(*this, length, usage, format, pool);
    *buffer = b;
    return rec.Done(D3D_OK, b->GetId());
}

// The list comes without a length, so it is scanned before the recorder is made: the log needs its
// size in bytes. A null list is not scanned, logs zero bytes and is refused because no end was
// found.
GraphicsResult RecordingDevice::CreateVertexDeclaration(const GraphicsVertexElement* elements,
                                                        GraphicsVertexDeclaration** declaration) {
    // The list is read up to its end element, and never past the longest list there can be.
    uint32_t scanned = 0;
    bool ended = false;
    // The bound lets 65 entries be read, 64 elements and the end element behind them; if the 65th
    // is not the end, the list is too long and is refused. scanned counts the end element too.
    while (elements && scanned <= kMaxDeclElements && !ended)
        ended = IsEndElement(elements[scanned++]);
    CallRecorder rec(*mpCore, GraphicsCall::CreateVertexDeclaration, mId);
    rec.Bytes(elements, size_t(scanned) * sizeof(GraphicsVertexElement));
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!declaration || !ended)
        return rec.Done(D3DERR_INVALIDCALL);
    // Drops the end element. ended guarantees that scanned is at least 1, so the range is valid; a
    // list of the end element alone gives a declaration with no elements, which is accepted.
    std::vector<GraphicsVertexElement> list(elements, elements + scanned - 1);
    for (size_t i = 0; i < list.size(); ++i) {
        const GraphicsVertexElement& e = list[i];
        // A bit of 0 means the type does not depend on the caps; any other must be set in
        // DeclTypes.
        const uint32_t capsBit = GetDeclTypeCapsBit(e.Type);
        // A type without a size is not a type an element can have. Offsets must be multiples of 4,
        // so 12 passes and 14 does not.
        if (GetDeclTypeBytes(e.Type) == 0 || (capsBit && !(mCaps.DeclTypes & capsBit)) ||
            e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > kLastDeclUsage || e.Stream >= mCaps.MaxStreams ||
            e.Offset % 4 != 0)
            return rec.Done(D3DERR_INVALIDCALL);
        // Usage and index together name a shader input and must be unique: texture coordinates 0
        // and 1 may stand side by side, 0 twice may not. Comparing with earlier elements only
        // covers each pair once, at most 2016 pairs for 64 elements.
        for (size_t j = 0; j < i; ++j)
            if (list[j].Usage == e.Usage && list[j].UsageIndex == e.UsageIndex)
                return rec.Done(D3DERR_INVALIDCALL);
    }
    RecordingVertexDeclaration* const d = new RecordingVertexDeclaration(*this, std::move(list));
    *declaration = d;
    return rec.Done(D3D_OK, d->GetId());
}

} // namespace platform
