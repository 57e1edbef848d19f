// What reflection sees of the mesh render object: its member list, the stream form of a mesh instance,
// its handle visit, the small value types' operations and the records' new values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/C3RenderStateBlock.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/ObjOwner.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {
namespace {

std::vector<std::string> MemberNames(MetaClassDescription* type) {
    std::vector<std::string> names;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    return names;
}

// The base first, the debug bone-bounds switch last, the light-group instances once.
TEST(MeshRenderObjectLayout, MemberOrder) {
    RegisterMetaClassDescriptions();
    const std::vector<std::string> expected = {
        "Baseclass_RenderObjectInterface",
        "mBaseMeshInstance",
        "mMeshInstanceList",
        "mTextureInstances",
        "mLightGroupInstances",
        "mbDraw",
        "mbCameraFacing",
        "mCamFacingType",
        "mbZTest",
        "mbZWrite",
        "mbZWriteAlpha",
        "mbZ3DAlpha",
        "mZFunc",
        "mbColorWrite",
        "mbCulling",
        "mbShowNormals",
        "mbShowTangents",
        "mbShowBounds",
        "mObjectScale",
        "mAxisScale",
        "mSharedSkeletonAgentName",
        "mbPreparedToDraw",
        "mbCastShadows",
        "mbReceiveShadowsNew",
        "mbCast2DShadows",
        "mRecShadowsIntensity",
        "mbConstantAlpha",
        "mAlphaStreamValue",
        "mAlphaMultiply",
        "mbForceAsAlpha",
        "mbHasGlow",
        "mbHasAlpha",
        "mSpecularFresnel",
        "mbFXColorActive",
        "mConstantEmission",
        "mDiffuseColor",
        "mLightGroups",
        "mDebugRender",
        "mbDebugRenderBoneBounds",
    };
    EXPECT_EQ(MemberNames(GetMetaClassDescription<RenderObject_Mesh>()), expected);
    EXPECT_EQ(MemberNames(GetMetaClassDescription<RenderObject_Mesh::MeshInstance>()),
              (std::vector<std::string>{"mhD3DMesh", "mhSceneProperties", "mBoundingSphere", "mBoundingBox",
                                        "mTriangleSets", "mVertexAnimationInstances", "mbDeformable",
                                        "mbVisible"}));
    // Reflection cannot make a mesh object: its module does.
    EXPECT_EQ(GetMetaClassDescription<RenderObject_Mesh>()->New(), nullptr);
}

// A mesh instance writes its triangle-set and vertex-animation arrays as counts alone: three sets and two
// animations take exactly the bytes of none, and read back as three and two; the instance's two flags
// close its form.
TEST(MeshRenderObjectLayout, MeshInstanceStreamForm) {
    RegisterMetaClassDescriptions();
    RenderObject_Mesh::MeshInstance empty;
    RenderObject_Mesh::MeshInstance filled;
    for (int i = 0; i < 3; ++i)
        filled.mTriangleSets.PushBackDefault();
    for (int i = 0; i < 2; ++i)
        filled.mVertexAnimationInstances.PushBackDefault();
    filled.mbDeformable = true;
    const std::vector<uint8_t> emptyBytes = PlainBody(WriteDescribedChecked(empty));
    const std::vector<uint8_t> filledBytes = PlainBody(WriteDescribedChecked(filled));
    ASSERT_EQ(filledBytes.size(), emptyBytes.size());
    ASSERT_GE(filledBytes.size(), 18u);
    // Each array in its sized block (the size word counts itself and the count), then the two flags as
    // the stream writes a bool: the character '1'.
    const std::vector<uint8_t> tail(filledBytes.end() - 18, filledBytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{8, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, '1', '1'}));

    RenderObject_Mesh::MeshInstance read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(filled), read));
    EXPECT_EQ(read.mTriangleSets.GetSize(), 3);
    EXPECT_EQ(read.mVertexAnimationInstances.GetSize(), 2);
    EXPECT_TRUE(read.mbDeformable);
    EXPECT_TRUE(read.mbVisible);
    // A triangle set read back carries the renderer's default states, no light group and all dirty bits.
    EXPECT_EQ(read.mTriangleSets[2].mLightGroupInstanceIndex, -1);
    EXPECT_EQ(read.mTriangleSets[2].mDirty, 63u);
    EXPECT_EQ(std::memcmp(&read.mTriangleSets[2].mRenderStates, &C3RenderStateBlock::GetDefault(),
                          sizeof(C3RenderStateBlock)),
              0);
}

// Visiting the handles of an object without meshes answers 1 and touches nothing; the small types answer
// their type queries without changing the value.
TEST(MeshRenderObjectLayout, Operations) {
    RenderObject_Mesh mesh(nullptr);
    float visit = 0.5f;
    EXPECT_EQ(RunMetaOperation(&mesh, GetMetaClassDescription<RenderObject_Mesh>(), nullptr,
                               eMetaOp_VisitHandles, &visit),
              eMetaOp_Succeed);
    ZTestFunction z;
    CameraFacingTypes facing;
    EXPECT_EQ(RunMetaOperation(&z, GetMetaClassDescription<ZTestFunction>(), nullptr, 4, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(RunMetaOperation(&z, GetMetaClassDescription<ZTestFunction>(), nullptr, 34, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(RunMetaOperation(&facing, GetMetaClassDescription<CameraFacingTypes>(), nullptr, 4, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(z.mZTestType, 4);
    EXPECT_EQ(facing.mCameraFacingType, 0);
    // Holders made by reflection start at their own defaults.
    void* const made = GetMetaClassDescription<ZTestFunction>()->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<ZTestFunction*>(made)->mZTestType, 4);
    GetMetaClassDescription<ZTestFunction>()->Delete(made);
    void* const mask = GetMetaClassDescription<EnumRenderMaskWrite>()->New();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(static_cast<EnumRenderMaskWrite*>(mask)->mVal, 1);
    GetMetaClassDescription<EnumRenderMaskWrite>()->Delete(mask);
    // Reflection finds the whole mesh object from its render-object part.
    void* object = static_cast<RenderObjectInterface*>(&mesh);
    MetaClassDescription* found = nullptr;
    GetMetaClassDescription<RenderObjectInterface>()->CastToConcrete(&object, &found);
    EXPECT_EQ(object, static_cast<void*>(&mesh));
    EXPECT_EQ(found, GetMetaClassDescription<RenderObject_Mesh>());
}

// A new light-group instance names "default"; a new light entry is (no light, 0.0, false).
TEST(MeshRenderObjectLayout, NewRecords) {
    const LightGroupInstance instance;
    EXPECT_EQ(instance.GetName(), Symbol("default"));
    EXPECT_EQ(instance.GetLightGroup(), nullptr);
    const LightGroupInstance::SHLightEntry entry;
    EXPECT_EQ(entry.mpLight, nullptr);
    EXPECT_EQ(entry.mSettleTime, 0.0f);
    EXPECT_FALSE(entry.mbSettled);
    const RenderObject_Mesh::TextureInstance texture;
    EXPECT_EQ(texture.mLightGroupName, Symbol("default"));
    EXPECT_EQ(texture.mLightGroupIndex, -1);
    EXPECT_EQ(texture.mAlphaMode.mVal, -1);
}

// The render-object part streams the render layer and the dirty bits alone: the scene and agent pointers
// stay out.
TEST(MeshRenderObjectLayout, RenderObjectPartStreamsLayerAndDirtyBits) {
    RegisterMetaClassDescriptions();
    RenderObject_Mesh mesh(nullptr);
    mesh.SetRenderLayer(7);
    RenderObjectInterface& part = mesh;
    const std::vector<uint8_t> body = PlainBody(WriteDescribedChecked(part));
    // Two plain 32-bit words (integers carry no sized block).
    EXPECT_EQ(body, (std::vector<uint8_t>{7, 0, 0, 0, 0x3F, 0, 0, 0}));
}

// A node's mesh object is found by its type and name: another type under the asked name is not it.
TEST(MeshRenderObjectLayout, FoundOnlyUnderItsOwnTypeAndName) {
    RegisterMetaClassDescriptions();
    ObjOwner node; // a node finds its objects as any owner does
    const Symbol other("other");
    ASSERT_TRUE(node.AddObjData<String>(new String("not a mesh"), other));
    RenderObject_Mesh* const mesh = new RenderObject_Mesh(nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(node.AddObjData<RenderObject_Mesh>(mesh, Symbol()));
    EXPECT_EQ(node.GetObjData<RenderObject_Mesh>(other, false), nullptr);
    EXPECT_EQ(node.GetObjData<RenderObject_Mesh>(Symbol(), false), mesh);
}

// The lock a mesh instance holds its scene properties through is a plain value with the handle-lock
// operations; the texture-instance slots stream as a fixed array of eleven.
TEST(MeshRenderObjectLayout, HolderDescriptions) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* const lock = GetMetaClassDescription<HandleLock<PropertySet>>();
    EXPECT_EQ(lock->mFlags & 0xFFFFu, 0x4u);
    EXPECT_EQ(lock->mpFirstMember, nullptr);
    for (const int32_t id : {20, 15, 23, 10, 9, 6})
        EXPECT_NE(lock->GetOperation(id), nullptr) << id;
    MetaClassDescription* const slots = GetMetaClassDescription<RenderObject_Mesh::TextureInstanceArrays>();
    EXPECT_EQ(slots->mFlags & 0xFFFFu, 0u);
    EXPECT_EQ(slots->mpFirstMember, nullptr);
    for (const int32_t id : {20, 21})
        EXPECT_NE(slots->GetOperation(id), nullptr) << id;
    RenderObject_Mesh::TextureInstanceArrays arrays;
    arrays[3].PushBackDefault();
    arrays[3].PushBackDefault();
    RenderObject_Mesh::TextureInstanceArrays read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(arrays), read));
    for (int slot = 0; slot < 11; ++slot)
        EXPECT_EQ(read[slot].GetSize(), slot == 3 ? 2 : 0) << slot;
}

} // namespace
} // namespace cvtest
