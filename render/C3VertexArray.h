// C3VertexArray: for drawing, one vertex buffer bound to each attribute slot and one index buffer
// (none owned), with the vertex declarations built for its bindings, one per effect pass's stream
// flags. Every change of bindings drops the declarations.
#pragma once
#include <cstdint>

#include "foundation/IntrusiveSet.h"
#include "render/C3RenderResource.h"
#include "render/C3VertexArrayEffectData.h"
#include "render/C3VertexFormat.h"

class C3IndexBuffer;
class C3VertexBuffer;

class C3VertexArray : public C3RenderResource {
public:
    C3VertexArray() = default;
    // The bindings are copied; the declarations start empty.
    C3VertexArray(const C3VertexArray& other);
    C3VertexArray& operator=(const C3VertexArray&) = delete;
    ~C3VertexArray() override;

    // Binds the buffer to every slot its format provides; the other slots keep their buffers.
    void SetVertexBuffer(C3VertexBuffer* buffer);
    void SetIndexBuffer(C3IndexBuffer* buffer);
    // Unbinds everything.
    void Clear();

    C3VertexBuffer* GetVertexBuffer(int32_t slot) const;
    C3IndexBuffer* GetIndexBuffer() const { return mpIndexBuffer; }

    C3VertexArrayEffectData* FindEffectData(const VertexArrayEffectDataKey& key);
    // The entry for a pass's stream flags, built on first use; null when it cannot be built.
    C3VertexArrayEffectData_D3D* GetEffectData(uint32_t streamFlags);
    int32_t GetEffectDataCount() const { return mEffectData.GetSize(); }

    // The declarations go with the device objects; they are built again at the next draw.
    void ReleaseDeviceObjects() override { ClearEffectData(); }

private:
    void ClearEffectData();

    C3VertexBuffer* mpVertexBuffers[kVertexSlotCount] = {};
    C3IndexBuffer* mpIndexBuffer = nullptr;
    IntrusiveSet<VertexArrayEffectDataKey, C3VertexArrayEffectData, TagVertexArrayEffectDataSet> mEffectData;
};
