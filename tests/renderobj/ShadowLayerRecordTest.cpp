// A shadow layer's record: what reflection sees of it, and how it and an array of layers make, copy and
// end the two pointer sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "foundation/DCArray.h"
#include "object/MetaClassDescription.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/ShadowLayerRecord.h"
#include "scene/LightInstance.h"

namespace cvtest {
namespace {

// Stand-in addresses: the sets order and compare pointers and never follow them.
alignas(16) unsigned char gSlots[4][16];
LightInstance* FakeLight(int i) {
    return reinterpret_cast<LightInstance*>(gSlots[i]);
}
RenderObject_Mesh* FakeMesh(int i) {
    return reinterpret_cast<RenderObject_Mesh*>(gSlots[i]);
}

std::vector<const void*> Lights(const ShadowLayerRecord& layer) {
    std::vector<const void*> out;
    for (const Ptr<LightInstance>& p : layer.mLights)
        out.push_back(p.get());
    return out;
}
std::vector<const void*> Meshes(const ShadowLayerRecord& layer) {
    std::vector<const void*> out;
    for (const Ptr<RenderObject_Mesh>& p : layer.mMeshes)
        out.push_back(p.get());
    return out;
}

// Two lights given out of address order, one twice, and two meshes.
ShadowLayerRecord FilledLayer() {
    ShadowLayerRecord layer;
    layer.mLights.insert(FakeLight(2));
    layer.mLights.insert(FakeLight(0));
    layer.mLights.insert(FakeLight(2));
    layer.mMeshes.insert(FakeMesh(3));
    layer.mMeshes.insert(FakeMesh(1));
    return layer;
}

// The description carries the name alone: no flags, members or operations, and the object functions of a
// value that owns its members.
TEST(ShadowLayerRecord, Description) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* const type = GetMetaClassDescription<ShadowLayerRecord>();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetTypeSymbol(), Symbol("ShadowLayer"));
    EXPECT_EQ(MetaClassDescription::FindByName("ShadowLayer"), type);
    EXPECT_EQ(type->mFlags & 0xFFFFFFu, 0u);
    EXPECT_EQ(type->mpFirstMember, nullptr);
    EXPECT_EQ(type->mpFirstOperation, nullptr);
    ASSERT_NE(type->mpVTable, nullptr);
    EXPECT_NE(type->mpVTable->New, nullptr);
    EXPECT_NE(type->mpVTable->Construct, nullptr);
    EXPECT_NE(type->mpVTable->CopyConstruct, nullptr);
    EXPECT_NE(type->mpVTable->Destroy, nullptr);
    EXPECT_EQ(type->mpVTable->CastToConcrete, nullptr);
}

// Made through the description a layer has two empty sets; a copy holds the same pointers in address
// order, each once; ending the copy leaves the source as it was.
TEST(ShadowLayerRecord, ConstructCopyDestroyThroughDescription) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* const type = GetMetaClassDescription<ShadowLayerRecord>();
    void* const made = type->New();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<ShadowLayerRecord*>(made)->mLights.empty());
    EXPECT_TRUE(static_cast<ShadowLayerRecord*>(made)->mMeshes.empty());
    type->Delete(made);

    const ShadowLayerRecord source = FilledLayer();
    alignas(ShadowLayerRecord) unsigned char storage[sizeof(ShadowLayerRecord)];
    type->CopyConstruct(storage, &source);
    ShadowLayerRecord* const copy = std::launder(reinterpret_cast<ShadowLayerRecord*>(storage));
    EXPECT_EQ(Lights(*copy), (std::vector<const void*>{gSlots[0], gSlots[2]}));
    EXPECT_EQ(Meshes(*copy), (std::vector<const void*>{gSlots[1], gSlots[3]}));
    // New nodes: growing the copy leaves the source alone.
    copy->mLights.insert(FakeLight(1));
    EXPECT_EQ(copy->mLights.size(), 3u);
    EXPECT_EQ(source.mLights.size(), 2u);
    type->Destroy(copy);
    EXPECT_EQ(Lights(source), (std::vector<const void*>{gSlots[0], gSlots[2]}));

    type->Construct(storage);
    EXPECT_TRUE(copy->mLights.empty());
    EXPECT_TRUE(copy->mMeshes.empty());
    type->Destroy(copy);
}

// Assigning replaces each set rather than merging into it.
TEST(ShadowLayerRecord, AssignmentReplacesBothSets) {
    ShadowLayerRecord target;
    target.mLights.insert(FakeLight(3));
    target.mMeshes.insert(FakeMesh(0));
    target = FilledLayer();
    EXPECT_EQ(Lights(target), (std::vector<const void*>{gSlots[0], gSlots[2]}));
    EXPECT_EQ(Meshes(target), (std::vector<const void*>{gSlots[1], gSlots[3]}));
}

// An array of layers: a layer added without a value is empty; growth, copying and removal by shifting
// keep every layer's pointers; clearing ends the layers.
TEST(ShadowLayerRecord, ArrayOfLayers) {
    DCArray<ShadowLayerRecord> layers;
    layers.PushBackDefault();
    EXPECT_TRUE(layers[0].mLights.empty());
    EXPECT_TRUE(layers[0].mMeshes.empty());
    for (int i = 0; i < 9; ++i) // past the first storage: every layer is copied into new room
        layers.PushBack(FilledLayer());
    layers[5].mMeshes.insert(FakeMesh(0));
    ASSERT_EQ(layers.GetSize(), 10);
    EXPECT_EQ(Lights(layers[9]), (std::vector<const void*>{gSlots[0], gSlots[2]}));

    DCArray<ShadowLayerRecord> copy(layers);
    ASSERT_EQ(copy.GetSize(), 10);
    EXPECT_EQ(Meshes(copy[5]), (std::vector<const void*>{gSlots[0], gSlots[1], gSlots[3]}));
    EXPECT_EQ(Meshes(copy[6]), (std::vector<const void*>{gSlots[1], gSlots[3]}));

    copy.RemoveElement(0); // the later layers shift down a place
    ASSERT_EQ(copy.GetSize(), 9);
    EXPECT_EQ(Meshes(copy[4]), (std::vector<const void*>{gSlots[0], gSlots[1], gSlots[3]}));
    copy.Clear();
    EXPECT_EQ(copy.GetSize(), 0);
    EXPECT_EQ(Meshes(layers[5]).size(), 3u);
}

// Each set is ordered by address and refuses a pointer it holds; a node added without a value holds null.
TEST(ShadowLayerRecord, SetsOfPointers) {
    ShadowLayerRecord layer = FilledLayer();
    EXPECT_EQ(layer.mLights.GetNumElements(), 2);
    const Ptr<LightInstance> again(FakeLight(0));
    layer.mLights.AddElement(0, nullptr, &again, nullptr);
    EXPECT_EQ(layer.mLights.GetNumElements(), 2);
    layer.mMeshes.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(Meshes(layer), (std::vector<const void*>{nullptr, gSlots[1], gSlots[3]}));
    layer.mMeshes.ClearElements();
    EXPECT_EQ(layer.mMeshes.GetNumElements(), 0);
    EXPECT_EQ(layer.mLights.GetNumElements(), 2);
}

} // namespace
} // namespace cvtest
