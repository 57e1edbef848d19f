// The vertex declarations a vertex array keeps per effect pass: an entry per (vertex array, stream
// flags) pair with the device declaration, the streams and the index buffer a draw binds, built once
// and shared process-wide between entries whose element lists are byte-identical.
#pragma once
#include <cstdint>

#include "foundation/IntrusiveSet.h"
#include "foundation/Symbol.h"

class C3VertexArray;

namespace platform {
class GraphicsIndexBuffer;
class GraphicsVertexBuffer;
class GraphicsVertexDeclaration;
} // namespace platform

struct TagVertexArrayEffectDataSet {};

// An entry's key: the pass's stream flags and the implementation's kind.
struct VertexArrayEffectDataKey {
    uint32_t mStreamFlags = 0;
    uint32_t mImplementation = 0;

    auto operator<=>(const VertexArrayEffectDataKey&) const = default;
};

class C3VertexArrayEffectData : public IntrusiveSetHook<TagVertexArrayEffectDataSet> {
public:
    C3VertexArrayEffectData(uint32_t streamFlags, const Symbol& implementation);
    C3VertexArrayEffectData(const C3VertexArrayEffectData&) = delete;
    C3VertexArrayEffectData& operator=(const C3VertexArrayEffectData&) = delete;
    virtual ~C3VertexArrayEffectData() = default;

    const VertexArrayEffectDataKey& GetKey() const { return mKey; }

    uint32_t mStreamFlags;
    Symbol mImplementation;

private:
    VertexArrayEffectDataKey mKey;
};

class C3VertexArrayEffectData_D3D final : public C3VertexArrayEffectData {
public:
    static constexpr const char* kImplementationName = "C3VertexArrayEffectData_D3D";
    // The kind word of this implementation's keys.
    static uint32_t GetImplementationKind();

    struct Stream {
        platform::GraphicsVertexBuffer* mpBuffer = nullptr; // one reference held
        uint32_t mStride = 0;
    };

    // The entry for the array's bindings and the pass's stream flags (bit i: attribute slot i): an
    // element per requested slot whose vertex buffer has a device buffer, one stream per distinct
    // buffer. Null when the declaration cannot be made.
    static C3VertexArrayEffectData_D3D* Build(const C3VertexArray& array, uint32_t streamFlags);
    // Releases the declaration (dropping it from the shared cache with its last reference), the index
    // buffer and the streams.
    ~C3VertexArrayEffectData_D3D() override;

    uint32_t mChecksum = 0;
    platform::GraphicsVertexDeclaration* mpDeclaration = nullptr; // one reference held
    platform::GraphicsIndexBuffer* mpIndexBuffer = nullptr;       // one reference held, or none
    Stream mStreams[12];
    uint32_t mStreamCount = 0;

private:
    explicit C3VertexArrayEffectData_D3D(uint32_t streamFlags);
};

// The declaration type for a component type and count; 255 for pairs the device has no type for.
uint8_t VertexDeclarationType(int32_t componentType, int32_t count);
// Declarations the process-wide cache holds now.
int32_t GetSharedVertexDeclarationCount();
