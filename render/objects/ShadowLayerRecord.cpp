// A shadow layer's two pointer sets and the layer's type description.
#include "render/objects/ShadowLayerRecord.h"

#include "object/MetaClassTable.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/LightInstance.h"

ShadowLayerRecord::ShadowLayerRecord() = default;
ShadowLayerRecord::ShadowLayerRecord(const ShadowLayerRecord&) = default;
ShadowLayerRecord& ShadowLayerRecord::operator=(const ShadowLayerRecord&) = default;
ShadowLayerRecord::~ShadowLayerRecord() = default;

// Described by name and object functions only (no members, flags or operations): reflection makes a
// layer with two empty sets, copies it set by set and ends it by emptying both.
template <> struct MetaTypeTable<ShadowLayerRecord> {
    static constexpr const char* kName = "class ShadowLayer";
};

template <> MetaClassDescription* GetMetaClassDescription<ShadowLayerRecord>() {
    return MetaClassDescriptionFromTable<ShadowLayerRecord>();
}
