// Collecting a light's shadow casters into frame-temporary memory.
#include "render/frame/ShadowCasters.h"

#include "foundation/Console.h"
#include "foundation/LinearHeap.h"
#include "foundation/ScratchBuffer.h"
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"

// Filters a list of meshes down to those a light can cast shadows from, testing the light against
// each candidate's light groups, and packs the survivors in input order into one block of
// temporary memory.
bool IsLitBy(const MeshRenderValues& mesh, const RenderLight* light) {
    for (int32_t i = 0; i < mesh.mLightGroupCount; ++i)
        if (mesh.mpLightGroups[i] && mesh.mpLightGroups[i]->ContainsLight(light))
            return true;
    return false;
}

const MeshRenderValues** CollectShadowCasters(const MeshRenderValues* const* meshes, int32_t count,
                                              const RenderLight* light) {
    // With count at 0 the block still has one slot, so an empty result is an array holding just
    // the terminator, distinct from the null of a failed allocation.
    if (count < 0)
        count = 0;
    // Room for every mesh and the terminator: one pass over the meshes, no second count.
    const int bytes = int((count + 1) * sizeof(const MeshRenderValues*));
    void* memory = FastTempBuffer::Alloc(bytes, alignof(const MeshRenderValues*));
    if (!memory)
        memory = LinearHeap::GetFrameRenderingHeap().Alloc(uint32_t(bytes), alignof(const MeshRenderValues*));
    if (!memory) {
        ConsoleLine(eConsoleError, "Render")
            << "No memory for the shadow casters of " << count << " meshes\n";
        return nullptr;
    }
    auto* const casters = static_cast<const MeshRenderValues**>(memory);
    int32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        const MeshRenderValues* const mesh = meshes[i];
        // The cheap flags come first, so light groups are searched only for shown casters. Null
        // entries drop out here and cannot end the array early.
        if (mesh && mesh->mbCastShadow && !mesh->mbHidden && IsLitBy(*mesh, light))
            casters[found++] = mesh;
    }
    casters[found] = nullptr;
    return casters;
}
