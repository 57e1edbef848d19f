// Vertex declarations per vertex array and stream flags, and the process-wide cache that shares
// byte-identical declarations.
#include "render/C3VertexArrayEffectData.h"

#include "foundation/CRC32.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using namespace platform;

namespace {

// The declaration type of a pair the device has no type for.
constexpr uint8_t kNoDeclType = 255;

// The D3D usage and usage index that tie an element to a shader input. Build indexes the table
// below by slot, so its rows must stay in slot order.
struct SlotUsage {
    uint8_t mUsage;
    uint8_t mIndex;
};

// Each attribute slot's usage and usage index.
constexpr SlotUsage kSlotUsages[kVertexSlotCount] = {
    {D3DDECLUSAGE_POSITION, 0},    {D3DDECLUSAGE_TEXCOORD, 0},     {D3DDECLUSAGE_NORMAL, 0},
    {D3DDECLUSAGE_BLENDWEIGHT, 0}, {D3DDECLUSAGE_BLENDINDICES, 0}, {D3DDECLUSAGE_COLOR, 0},
    {D3DDECLUSAGE_COLOR, 1},       {D3DDECLUSAGE_TANGENT, 0},      {D3DDECLUSAGE_NORMAL, 1},
    {D3DDECLUSAGE_TEXCOORD, 2},    {D3DDECLUSAGE_TEXCOORD, 3},     {D3DDECLUSAGE_TEXCOORD, 4},
};

// Declarations by the checksum of their elements. The cache holds no reference: an entry leaves with
// the last reference of its declaration.
std::multimap<uint32_t, GraphicsVertexDeclaration*>& SharedDeclarations() {
    // Built at the first call, so the map exists whatever the order in which other statics are
    // initialised. A multimap, because different element lists can have the same CRC.
    static std::multimap<uint32_t, GraphicsVertexDeclaration*> sDeclarations;
    return sDeclarations;
}

// Settles a checksum match by comparing the bytes. The device counts the end element too, so a
// list of 3 matches only a candidate that reports 4. The first call fetches just that count, which
// sizes the array for the second.
bool SameElements(GraphicsVertexDeclaration* candidate, const std::vector<GraphicsVertexElement>& elements) {
    uint32_t count = 0;
    if (Failed(candidate->GetDeclaration(nullptr, &count)) || count != elements.size() + 1)
        return false;
    std::vector<GraphicsVertexElement> held(count);
    if (Failed(candidate->GetDeclaration(held.data(), &count)))
        return false;
    return std::memcmp(held.data(), elements.data(), elements.size() * sizeof(GraphicsVertexElement)) == 0;
}

// The shared declaration of the elements (without the end element), one reference for the caller.
GraphicsVertexDeclaration* AcquireDeclaration(uint32_t checksum,
                                              std::vector<GraphicsVertexElement> elements) {
    auto& shared = SharedDeclarations();
    const auto range = shared.equal_range(checksum);
    for (auto it = range.first; it != range.second; ++it)
        if (SameElements(it->second, elements)) {
            // This is the reference ReleaseDeclaration gives back later. A newly created
            // declaration already comes with one, so the path below adds none.
            it->second->AddRef();
            return it->second;
        }
    GraphicsDevice* const device = RenderDevice::GetDevice();
    if (!device)
        return nullptr;
    // Added only for the device, which needs it to find where the list stops. The checksum and
    // SameElements both work on the list without it.
    GraphicsVertexElement end;
    end.Stream = kDeclEndStream;
    end.Type = D3DDECLTYPE_UNUSED;
    elements.push_back(end);
    GraphicsVertexDeclaration* declaration = nullptr;
    if (Failed(device->CreateVertexDeclaration(elements.data(), &declaration)) || !declaration)
        return nullptr;
    shared.emplace(checksum, declaration);
    return declaration;
}

void ReleaseDeclaration(uint32_t checksum, GraphicsVertexDeclaration* declaration) {
    // The cache is searched only once the count has reached 0. From then on the pointer is just an
    // address to compare and must not be dereferenced. An entry left behind would let
    // AcquireDeclaration hand out a destroyed declaration.
    if (declaration->Release() != 0)
        return;
    auto& shared = SharedDeclarations();
    const auto range = shared.equal_range(checksum);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == declaration) {
            shared.erase(it);
            return;
        }
}

} // namespace

uint8_t VertexDeclarationType(int32_t componentType, int32_t count) {
    if (count < 1 || count > kMaxVertexElements)
        return kNoDeclType;
    const bool two = count <= 2;
    switch (componentType) {
    case eVTypeFloat:
        // FLOAT1 to FLOAT4 have consecutive values, so 3 floats give FLOAT1 + 2, which is FLOAT3.
        return uint8_t(D3DDECLTYPE_FLOAT1 + (count - 1));
    case eVTypeU8N:
        return D3DDECLTYPE_UBYTE4N;
    case eVTypeS16N:
        // Shorts come only in twos and fours: a count of 1 takes the two-element type, a count of
        // 3 the four-element one.
        return two ? D3DDECLTYPE_SHORT2N : D3DDECLTYPE_SHORT4N;
    case eVTypeU16N:
        return two ? D3DDECLTYPE_USHORT2N : D3DDECLTYPE_USHORT4N;
    case eVTypeU8:
        return D3DDECLTYPE_UBYTE4;
    case eVTypeS16:
        return two ? D3DDECLTYPE_SHORT2 : D3DDECLTYPE_SHORT4;
    default:
        return kNoDeclType;
    }
}

int32_t GetSharedVertexDeclarationCount() {
    return int32_t(SharedDeclarations().size());
}

// The key is copied out once and kept private because the set finds the entry by it; writing to
// the public mStreamFlags later does not move the entry.
C3VertexArrayEffectData::C3VertexArrayEffectData(uint32_t streamFlags, const Symbol& implementation)
    : mStreamFlags(streamFlags), mImplementation(implementation), mKey{streamFlags, implementation.GetLow()} {
}

uint32_t C3VertexArrayEffectData_D3D::GetImplementationKind() {
    // Worked out once, as GetEffectData needs it for each lookup. It must come from the same name
    // the constructor passes on, or no lookup would match a stored key.
    static const uint32_t sKind = Symbol(kImplementationName).GetLow();
    return sKind;
}

C3VertexArrayEffectData_D3D::C3VertexArrayEffectData_D3D(uint32_t streamFlags)
    : C3VertexArrayEffectData(streamFlags, Symbol(kImplementationName)) {}

// Also runs on an entry Build gave up on, hence the null checks and the loop over only the streams
// taken so far.
C3VertexArrayEffectData_D3D::~C3VertexArrayEffectData_D3D() {
    if (mpDeclaration)
        ReleaseDeclaration(mChecksum, mpDeclaration);
    if (mpIndexBuffer)
        mpIndexBuffer->Release();
    for (uint32_t i = 0; i < mStreamCount; ++i)
        mStreams[i].mpBuffer->Release();
}

C3VertexArrayEffectData_D3D* C3VertexArrayEffectData_D3D::Build(const C3VertexArray& array,
                                                                uint32_t streamFlags) {
    C3VertexArrayEffectData_D3D* const entry = new C3VertexArrayEffectData_D3D(streamFlags);
    if (const C3IndexBuffer* const indices = array.GetIndexBuffer(); indices && indices->GetD3DBuffer()) {
        entry->mpIndexBuffer = indices->GetD3DBuffer();
        // The entry's own reference keeps the device buffer alive even if the C3IndexBuffer lets
        // go of it first.
        entry->mpIndexBuffer->AddRef();
    }
    std::vector<GraphicsVertexElement> elements;
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot) {
        const C3VertexBuffer* const buffer = array.GetVertexBuffer(slot);
        if (!(streamFlags & (1u << slot)) || !buffer || !buffer->GetD3DBuffer())
            continue;
        // Looks for a stream that already reads this device buffer. With positions and normals in
        // one buffer and texture coordinates in another, the first two share a stream and the
        // third gets its own. A slot opens at most one stream, so the slot count bounds mStreams.
        uint32_t stream = 0;
        while (stream < entry->mStreamCount && entry->mStreams[stream].mpBuffer != buffer->GetD3DBuffer())
            ++stream;
        if (stream == entry->mStreamCount) {
            entry->mStreams[stream] = Stream{buffer->GetD3DBuffer(), uint32_t(buffer->mVertSize)};
            entry->mStreams[stream].mpBuffer->AddRef();
            ++entry->mStreamCount;
        }
        const C3VertexComponent& c = buffer->mVertexComponents[slot];
        GraphicsVertexElement element;
        element.Stream = uint16_t(stream);
        element.Offset = uint16_t(c.mOffset);
        element.Type = VertexDeclarationType(c.mType, c.mCount);
        element.Method = D3DDECLMETHOD_DEFAULT;
        element.Usage = kSlotUsages[slot].mUsage;
        element.UsageIndex = kSlotUsages[slot].mIndex;
        elements.push_back(element);
    }
    // Puts the list in memory order, whatever the slot order: slots 0, 1 and 2 at offsets 0, 24
    // and 12 of one stream come out as 0, 12, 24. The checksum and the byte comparison depend on
    // order, so this must come before both.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const GraphicsVertexElement& a, const GraphicsVertexElement& b) {
                         return a.Stream != b.Stream ? a.Stream < b.Stream : a.Offset < b.Offset;
                     });
    // Kept in the entry because the destructor needs it to find the declaration in the cache.
    entry->mChecksum = CRC32(0, elements.data(), elements.size() * sizeof(GraphicsVertexElement));
    entry->mpDeclaration = AcquireDeclaration(entry->mChecksum, elements);
    if (!entry->mpDeclaration) {
        // The destructor gives back the index buffer and stream references taken above.
        delete entry;
        return nullptr;
    }
    return entry;
}
