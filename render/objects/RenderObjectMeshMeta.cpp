// Type descriptions of the mesh render object and its records: what serialisation, inspection and the
// scripting layer see of them (none of them is stored in a resource file).
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/ShadowLayerRecord.h"

namespace {

using Mesh = RenderObject_Mesh;
using MeshInstance = RenderObject_Mesh::MeshInstance;

// Operation 54: every drawn mesh's handle gets the visit's value (which it passes over); the object
// itself answers that it visited.
int MeshVisitHandles(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    // The null test has to come before the cast, since the lambda walk below calls a member
    // function on the object.
    if (!obj)
        return eMetaOp_Fail;
    // Looked up once outside the walk, because every instance's handle has the same type and so
    // shares one description.
    MetaClassDescription* const handleType = GetMetaClassDescription<Handle<D3DMesh>>();
    static_cast<Mesh*>(obj)->ForEachMeshInstance([&](MeshInstance& instance) {
        // A handle with no object info is passed over, so an instance that was never given a mesh
        // costs nothing. The handle's own result is dropped: with three instances of which one has
        // no info, two operations run, and the answer below is still success whatever they
        // returned. The visit's value goes on unchanged as userData.
        if (instance.mhD3DMesh.GetHandleObjectInfo())
            RunMetaOperation(&instance.mhD3DMesh, handleType, nullptr, eMetaOp_VisitHandles, userData);
    });
    return eMetaOp_Succeed;
}

} // namespace

// Reflection cannot make one (its owner's module does), but can end one and find the whole object from
// its render-object part. The light-group instances are described once, so a stream holds them once.
template <> struct MetaTypeTable<RenderObject_Mesh> {
    static constexpr const char* kName = "class RenderObject_Mesh";
    // The second type argument is the same base that kMembers lists in its base-class entry; a
    // change of base class has to reach both places.
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<RenderObject_Mesh, RenderObjectInterface>::kTable;
    // Pairs the operation with its handler. The handler leaves its two description parameters
    // unnamed because it needs neither, but they must stay in its signature to match what the
    // table stores.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_VisitHandles, MeshVisitHandles}};
    // Each entry joins a pointer to a member with a text name. The compiler checks the pointer, so
    // removing or renaming a field breaks the build here, but nothing checks the text: after a
    // rename it keeps the old spelling until it is changed by hand. A field added to the class
    // stays out of the description until it gets an entry.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Mesh, RenderObjectInterface>("Baseclass_RenderObjectInterface"),
        MetaMember<&Mesh::mBaseMeshInstance>("mBaseMeshInstance"),
        MetaMember<&Mesh::mMeshInstanceList>("mMeshInstanceList"),
        MetaMember<&Mesh::mTextureInstances>("mTextureInstances"),
        MetaMember<&Mesh::mLightGroupInstances>("mLightGroupInstances"),
        MetaMember<&Mesh::mbDraw>("mbDraw"),
        MetaMember<&Mesh::mbCameraFacing>("mbCameraFacing"),
        MetaMember<&Mesh::mCamFacingType>("mCamFacingType"),
        MetaMember<&Mesh::mbZTest>("mbZTest"),
        MetaMember<&Mesh::mbZWrite>("mbZWrite"),
        MetaMember<&Mesh::mbZWriteAlpha>("mbZWriteAlpha"),
        MetaMember<&Mesh::mbZ3DAlpha>("mbZ3DAlpha"),
        MetaMember<&Mesh::mZFunc>("mZFunc"),
        MetaMember<&Mesh::mbColorWrite>("mbColorWrite"),
        MetaMember<&Mesh::mbCulling>("mbCulling"),
        MetaMember<&Mesh::mbShowNormals>("mbShowNormals"),
        MetaMember<&Mesh::mbShowTangents>("mbShowTangents"),
        MetaMember<&Mesh::mbShowBounds>("mbShowBounds"),
        MetaMember<&Mesh::mObjectScale>("mObjectScale"),
        MetaMember<&Mesh::mAxisScale>("mAxisScale"),
        MetaMember<&Mesh::mSharedSkeletonAgentName>("mSharedSkeletonAgentName"),
        MetaMember<&Mesh::mbPreparedToDraw>("mbPreparedToDraw"),
        MetaMember<&Mesh::mbCastShadows>("mbCastShadows"),
        MetaMember<&Mesh::mbReceiveShadowsNew>("mbReceiveShadowsNew"),
        MetaMember<&Mesh::mbCast2DShadows>("mbCast2DShadows"),
        MetaMember<&Mesh::mRecShadowsIntensity>("mRecShadowsIntensity"),
        MetaMember<&Mesh::mbConstantAlpha>("mbConstantAlpha"),
        MetaMember<&Mesh::mAlphaStreamValue>("mAlphaStreamValue"),
        MetaMember<&Mesh::mAlphaMultiply>("mAlphaMultiply"),
        MetaMember<&Mesh::mbForceAsAlpha>("mbForceAsAlpha"),
        MetaMember<&Mesh::mbHasGlow>("mbHasGlow"),
        MetaMember<&Mesh::mbHasAlpha>("mbHasAlpha"),
        MetaMember<&Mesh::mSpecularFresnel>("mSpecularFresnel"),
        MetaMember<&Mesh::mbFXColorActive>("mbFXColorActive"),
        MetaMember<&Mesh::mConstantEmission>("mConstantEmission"),
        MetaMember<&Mesh::mDiffuseColor>("mDiffuseColor"),
        MetaMember<&Mesh::mLightGroups>("mLightGroups"),
        MetaMember<&Mesh::mDebugRender>("mDebugRender"),
        MetaMember<&Mesh::mbDebugRenderBoneBounds>("mbDebugRenderBoneBounds"),
    };
};

// Describes the type of the mesh's mBaseMeshInstance. Not every field is listed: mbSetUp, which
// the progress line tests before it reads the mesh handle, has no entry, so code that goes by the
// description does not see it.
template <> struct MetaTypeTable<MeshInstance> {
    static constexpr const char* kName = "class RenderObject_Mesh::MeshInstance";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&MeshInstance::mhD3DMesh>("mhD3DMesh"),
        MetaMember<&MeshInstance::mhSceneProperties>("mhSceneProperties"),
        MetaMember<&MeshInstance::mBoundingSphere>("mBoundingSphere"),
        MetaMember<&MeshInstance::mBoundingBox>("mBoundingBox"),
        MetaMember<&MeshInstance::mTriangleSets>("mTriangleSets"),
        MetaMember<&MeshInstance::mVertexAnimationInstances>("mVertexAnimationInstances"),
        MetaMember<&MeshInstance::mbDeformable>("mbDeformable"),
        MetaMember<&MeshInstance::mbVisible>("mbVisible"),
    };
};

// Records described by name and object functions only: serialising one writes nothing, an array of them
// only its count.
template <> struct MetaTypeTable<RenderObject_Mesh::TriangleSetInstance> {
    // With no kMembers here, fields such as mDirty and mLightGroupInstanceIndex stay out of the
    // description, and changing them needs no edit in this table.
    static constexpr const char* kName = "class RenderObject_Mesh::TriangleSetInstance";
};
template <> struct MetaTypeTable<RenderObject_Mesh::TextureInstance> {
    static constexpr const char* kName = "class RenderObject_Mesh::TextureInstance";
};
template <> struct MetaTypeTable<RenderObject_Mesh::VertexAnimationInstance> {
    static constexpr const char* kName = "class RenderObject_Mesh::VertexAnimationInstance";
};

// This and the four functions after it come below the tables on purpose: C++ requires an explicit
// specialisation to be declared before the first use that would instantiate it, and
// MetaClassDescriptionFromTable is such a use. Being full specialisations, they are ordinary
// functions with a single definition, which is why they sit in a source file.
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh>() {
    return MetaClassDescriptionFromTable<RenderObject_Mesh>();
}
template <> MetaClassDescription* GetMetaClassDescription<MeshInstance>() {
    return MetaClassDescriptionFromTable<MeshInstance>();
}
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::TriangleSetInstance>() {
    return MetaClassDescriptionFromTable<RenderObject_Mesh::TriangleSetInstance>();
}
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::TextureInstance>() {
    return MetaClassDescriptionFromTable<RenderObject_Mesh::TextureInstance>();
}
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::VertexAnimationInstance>() {
    return MetaClassDescriptionFromTable<RenderObject_Mesh::VertexAnimationInstance>();
}

MetaClassDescription* RenderObject_Mesh::GetMetaClassDescription() {
    // The leading :: is needed. Inside the class the plain name finds this member function first,
    // which hides the global template of the same name, and the call would not compile.
    return ::GetMetaClassDescription<RenderObject_Mesh>();
}

// The returned descriptions are dropped, so the calls are made only for the effect of asking. The
// mesh's nested records are not asked for by name here.
void RegisterRenderObjectMetaClassDescriptions() {
    GetMetaClassDescription<RenderObject_Mesh>();
    GetMetaClassDescription<ZTestFunction>();
    GetMetaClassDescription<CameraFacingTypes>();
    GetMetaClassDescription<ShadowLayerRecord>();
    GetMetaClassDescription<EnumRenderMaskWrite>();
    GetMetaClassDescription<EnumRenderMaskTest>();
    // Every container instantiation is a type of its own, so the two maps below need separate
    // calls although they share one template.
    GetMetaClassDescription<DCArray<Handle<D3DMesh>>>();
    GetMetaClassDescription<Map<Symbol, Symbol>>();
    GetMetaClassDescription<Map<String, String>>();
}
