// The type descriptions of vertex components, vertex buffers and index buffers, and the start-up
// registration of the renderer's descriptions.
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// A dynamic buffer's contents live only on the device: it has nothing to write.
int VertexBufferSerialize(void* obj, Desc* desc, Member* member, void* ud) {
    const C3VertexBuffer& buffer = *static_cast<C3VertexBuffer*>(obj);
    // `ud` is the stream. The test comes before the default operation, so a refused buffer leaves
    // no members behind in the file. Reading a buffer marked dynamic is not refused.
    if (static_cast<MetaStream*>(ud)->IsWrite() && buffer.mUsage == eVertexUsage_Dynamic)
        return eMetaOp_Fail;
    return DefaultMetaOperation_Serialize(obj, desc, member, ud);
}

// Buffers hold device objects: they are made and destroyed, never copied.
template <class T> struct ResourceFunctions {
    static constexpr MetaObjectFunctionTable kTable{
        MetaClassObjectFunctions<T>::New,       MetaClassObjectFunctions<T>::Delete,
        MetaClassObjectFunctions<T>::Construct, nullptr,
        MetaClassObjectFunctions<T>::Destroy,   nullptr};
};

} // namespace

template <> struct MetaTypeTable<C3VertexComponent> {
    static constexpr const char* kName = "C3VertexComponent";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3VertexComponent::mOffset>("mOffset"),
        MetaMember<&C3VertexComponent::mCount>("mCount"),
        MetaMember<&C3VertexComponent::mType>("mType"),
    };
};

// Describes the stored part of a buffer only. The device buffer, the locked pointer and the lock
// count are run-time state and stay out. The vertex bytes are no member either: SerializeData or
// SerializeCompressedData moves them afterwards.
template <> struct MetaTypeTable<C3VertexBuffer> {
    static constexpr const char* kName = "C3VertexBuffer";
    static constexpr const MetaObjectFunctionTable* kFunctions = &ResourceFunctions<C3VertexBuffer>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, VertexBufferSerialize}};
    // These must be read before the vertex data, whose length is mNumVerts x mVertSize. Bit 0 of
    // mFlags tells which of the two data forms follows.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3VertexBuffer::mNumVerts>("mNumVerts"),
        MetaMember<&C3VertexBuffer::mVertSize>("mVertSize"),
        MetaMember<&C3VertexBuffer::mType>("mType"),
        MetaMember<&C3VertexBuffer::mFlags>("mFlags"),
        MetaMember<&C3VertexBuffer::mUsage>("mUsage"),
        MetaMember<&C3VertexBuffer::mVertexComponents>("mVertexComponents"),
    };
};

// Unlike the vertex buffer it names no operation of its own, so the dynamic-buffer refusal above
// does not apply to it. The spelling of mNumIndicies is the registered member name and has to
// match on both sides.
template <> struct MetaTypeTable<C3IndexBuffer> {
    static constexpr const char* kName = "C3IndexBuffer";
    static constexpr const MetaObjectFunctionTable* kFunctions = &ResourceFunctions<C3IndexBuffer>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3IndexBuffer::mFormat>("mFormat"),
        MetaMember<&C3IndexBuffer::mNumIndicies>("mNumIndicies"),
        MetaMember<&C3IndexBuffer::mFlags>("mFlags"),
        MetaMember<&C3IndexBuffer::mUsage>("mUsage"),
    };
};

// These specialisations build each description from its table, so the tables have to stand above
// them: a table specialised after its first use would not compile.
template <> MetaClassDescription* GetMetaClassDescription<C3VertexComponent>() {
    return MetaClassDescriptionFromTable<C3VertexComponent>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3VertexBuffer>() {
    return MetaClassDescriptionFromTable<C3VertexBuffer>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3IndexBuffer>() {
    return MetaClassDescriptionFromTable<C3IndexBuffer>();
}

// The returned pointers are dropped because the calls are made for their effect: asking for a
// description builds it. Handles are described for textures and meshes only, not for the buffers.
void RegisterRenderMetaClassDescriptions() {
    GetMetaClassDescription<C3Texture>();
    GetMetaClassDescription<C3VertexBuffer>();
    GetMetaClassDescription<C3IndexBuffer>();
    GetMetaClassDescription<D3DMesh>();
    GetMetaClassDescription<Handle<C3Texture>>();
    GetMetaClassDescription<Handle<D3DMesh>>();
    GetMetaClassDescription<BlendMode>();
    GetMetaClassDescription<EnumMeshDebugRenderType>();
    // The effect descriptions have their own registration function, and this call brings them into
    // the same start-up step.
    RegisterEffectBinaryMetaClassDescriptions();
}
