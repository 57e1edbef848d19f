// Fuzz target: a triangle set's indices as a mesh file may hold them (its triangle list, strips, vertex
// range, texture, bone-palette and local-transform indices) against a drawn mesh's tables. A set the draw
// accepts must give primitives that stay inside the index buffer and texture lookups inside the tables.
#include <algorithm>
#include <cstring>

#include "fuzz/support/FuzzTarget.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/C3IndexBuffer.h"
#include "render/DrawItem.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObjectMeshDraw.h"
#include "render/objects/RenderObject_Mesh.h"

namespace {

// Reads little values off the front of the bytes; zero once they run out.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mpData(data), mSize(size) {}
    template <class T> T Next() {
        T value{};
        const size_t n = std::min(sizeof(T), mSize - mAt);
        if (n > 0) // an empty input may come without bytes at all
            std::memcpy(&value, mpData + mAt, n);
        mAt += n;
        return value;
    }

private:
    const uint8_t* mpData;
    size_t mSize;
    size_t mAt = 0;
};

// Tables small enough to keep each input quick.
constexpr uint32_t kMaxTableEntries = 8;
constexpr uint32_t kMaxStrips = 16;
constexpr int32_t kListIndicesPerTriangle = 3;
constexpr int32_t kStripIndicesBeyondTriangles = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    ObjCacheManager cache;
    Reader in(data, size);
    {
        D3DMesh mesh;
        auto* const indices = new C3IndexBuffer();
        indices->mNumIndicies = in.Next<uint16_t>();
        mesh.SetIndexBuffer(indices);
        for (uint32_t i = in.Next<uint8_t>() % kMaxTableEntries; i > 0; --i)
            mesh.mLocalTransformPalettes.PushBackDefault().Resize(in.Next<uint8_t>() % kMaxTableEntries);
        for (uint32_t i = in.Next<uint8_t>() % kMaxTableEntries; i > 0; --i)
            mesh.mBonePalettes.PushBackDefault();

        RenderObject_Mesh* const object = new RenderObject_Mesh(nullptr);
        RenderObject_Mesh::MeshInstance& instance = object->mBaseMeshInstance;
        for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot) {
            object->mTextureInstances[slot].Resize(in.Next<uint8_t>() % kMaxTableEntries);
            for (uint32_t i = in.Next<uint8_t>() % kMaxTableEntries; i > 0; --i)
                instance.mTextureIndices[slot].PushBack(in.Next<int8_t>());
        }

        D3DMesh::TriangleSet set;
        set.mStartIndex = in.Next<int32_t>();
        set.mNumPrimitives = in.Next<int32_t>();
        set.mMinVertIndex = in.Next<int32_t>();
        set.mMaxVertIndex = in.Next<int32_t>();
        set.mBonePaletteIndex = in.Next<int8_t>();
        set.mLocalTransformPaletteIndex = in.Next<int8_t>();
        set.mLocalTransformIndex = in.Next<int8_t>();
        for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot)
            set.mTxIndex[slot] = in.Next<int8_t>();
        for (uint32_t i = in.Next<uint8_t>() % kMaxStrips; i > 0; --i)
            set.mTriStrips.PushBack(in.Next<uint16_t>());

        if (!FindBadTriangleSetIndex(*object, instance, mesh, set)) {
            DrawItem item;
            object->SetupDrawItemGeometry(item, instance, mesh, set);
            const int64_t count = indices->mNumIndicies;
            for (const DrawPrimitiveRange& range : item.mPrimitives) {
                const int64_t used = range.mPrimitiveType == 4
                                         ? int64_t(range.mCount) * kListIndicesPerTriangle
                                         : int64_t(range.mCount) + kStripIndicesBeyondTriangles;
                if (int64_t(range.mStart) + used > count)
                    FuzzFail("an accepted set draws past the index buffer");
            }
            for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot)
                if (set.mTxIndex[slot] >= 0) {
                    const int32_t j = instance.mTextureIndices[slot][set.mTxIndex[slot]];
                    if (j < 0 || j >= object->mTextureInstances[slot].GetSize())
                        FuzzFail("an accepted set names a texture instance outside the table");
                }
            if (set.mLocalTransformPaletteIndex >= 0 &&
                set.mLocalTransformIndex >=
                    mesh.mLocalTransformPalettes[set.mLocalTransformPaletteIndex].GetSize())
                FuzzFail("an accepted set names a local transform outside its palette");
        }
        delete object;
    }
    cache.Shutdown();
    return 0;
}

// A set drawing a list and two strips from a 60-index buffer through a texture of slot 0.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    std::vector<uint8_t> seed;
    const auto put = [&seed](const void* p, size_t n) {
        const auto* const b = static_cast<const uint8_t*>(p);
        seed.insert(seed.end(), b, b + n);
    };
    const uint16_t indexCount = 60;
    put(&indexCount, 2);
    seed.push_back(1); // one local-transform palette
    seed.push_back(2); // of two entries
    seed.push_back(0); // no bone palettes
    for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot) {
        seed.push_back(slot == 0 ? 2 : 0); // texture instances
        seed.push_back(slot == 0 ? 1 : 0); // texture indices
        if (slot == 0)
            seed.push_back(1);
    }
    const int32_t start = 30, primitives = 10, minVertex = 0, maxVertex = 40;
    put(&start, 4);
    put(&primitives, 4);
    put(&minVertex, 4);
    put(&maxVertex, 4);
    seed.push_back(0xFF); // no bone palette
    seed.push_back(0);    // local-transform palette 0
    seed.push_back(1);    // entry 1
    for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot)
        seed.push_back(slot == 0 ? 0 : 0xFF);
    seed.push_back(3);
    for (const uint16_t at : {0, 10, 20})
        put(&at, 2);
    out.push_back(seed);
}
