// Vertex arrays: bindings of vertex buffers to attribute slots and of an index buffer, and the
// per-pass declaration entries they keep.
#include "render/C3VertexArray.h"

#include "render/C3VertexBuffer.h"

// Keeps which vertex buffer feeds each attribute slot and hands each pass a declaration entry made
// for exactly those bindings. GetEffectData looks an entry up by stream flags and implementation
// kind, and on a miss has it built from the current bindings and keeps it. SetVertexBuffer,
// SetIndexBuffer and Clear delete the kept entries, which describe the old bindings. Buffers are
// plain pointers here, so they must outlive their binding.
C3VertexArray::C3VertexArray(const C3VertexArray& other) : C3RenderResource(other) {
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot)
        mpVertexBuffers[slot] = other.mpVertexBuffers[slot];
    mpIndexBuffer = other.mpIndexBuffer;
}

C3VertexArray::~C3VertexArray() {
    ClearEffectData();
}

void C3VertexArray::ClearEffectData() {
    while (!mEffectData.IsEmpty()) {
        // Unlinked before the delete, so the set is not left holding a freed node.
        C3VertexArrayEffectData* const entry = &*mEffectData.begin();
        decltype(mEffectData)::EraseNode(*entry);
        delete entry;
    }
}

void C3VertexArray::SetVertexBuffer(C3VertexBuffer* buffer) {
    ClearEffectData();
    // Null leaves the slots bound as they were, though the entries are already gone.
    if (!buffer)
        return;
    for (int32_t slot = 0; slot < kVertexSlotCount; ++slot)
        if (buffer->mVertexComponents[slot].mCount != 0)
            mpVertexBuffers[slot] = buffer;
}

void C3VertexArray::SetIndexBuffer(C3IndexBuffer* buffer) {
    ClearEffectData();
    mpIndexBuffer = buffer;
}

void C3VertexArray::Clear() {
    ClearEffectData();
    mpIndexBuffer = nullptr;
    for (C3VertexBuffer*& buffer : mpVertexBuffers)
        buffer = nullptr;
}

C3VertexBuffer* C3VertexArray::GetVertexBuffer(int32_t slot) const {
    return slot >= 0 && slot < kVertexSlotCount ? mpVertexBuffers[slot] : nullptr;
}

C3VertexArrayEffectData* C3VertexArray::FindEffectData(const VertexArrayEffectDataKey& key) {
    return mEffectData.Find(key);
}

C3VertexArrayEffectData_D3D* C3VertexArray::GetEffectData(uint32_t streamFlags) {
    const VertexArrayEffectDataKey key{streamFlags, C3VertexArrayEffectData_D3D::GetImplementationKind()};
    if (C3VertexArrayEffectData* const found = FindEffectData(key))
        return static_cast<C3VertexArrayEffectData_D3D*>(found);
    C3VertexArrayEffectData_D3D* const entry = C3VertexArrayEffectData_D3D::Build(*this, streamFlags);
    // A failed build is not kept, so the next call tries again.
    if (entry)
        mEffectData.Insert(*entry);
    return entry;
}
