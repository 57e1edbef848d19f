// ShadowLayerRecord: the lights of one shadow layer of a scene and the meshes that receive them, as two
// pointer sets; described to reflection under the name "ShadowLayer" (the renderer's own per-frame layer,
// render/frame/ShadowLayer.h, already takes that name in code).
#pragma once
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "object/MetaClassGetter.h"

class LightInstance;
class RenderObject_Mesh;

// The sets hold plain pointers (neither pointee counts its Ptrs) ordered by pointer value; a copy holds
// the same pointers in new nodes, and assigning empties each set before it takes the source's. Making,
// copying and ending live in the .cpp, where both pointees are complete.
struct ShadowLayerRecord {
    using LightSet = Set<Ptr<LightInstance>>;
    using MeshSet = Set<Ptr<RenderObject_Mesh>>;

    ShadowLayerRecord();
    ShadowLayerRecord(const ShadowLayerRecord& other);
    ShadowLayerRecord& operator=(const ShadowLayerRecord& other);
    ~ShadowLayerRecord();

    LightSet mLights;
    MeshSet mMeshes;
};

template <> MetaClassDescription* GetMetaClassDescription<ShadowLayerRecord>();
