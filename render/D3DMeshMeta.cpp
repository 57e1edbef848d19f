// The type descriptions of meshes: the ".d3dmesh" member list with its flag names, triangle sets,
// textures, the blend mode and debug drawing enumerations, and the mesh resource's operations.
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaFoundationTypes.h"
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
using Mesh = D3DMesh;
using TriangleSet = D3DMesh::TriangleSet;
using MeshTexture = D3DMesh::Texture;

// The members; reading then names the record by its texture without the extension ("wood.d3dtx" gives
// the Symbol of "wood"). A member that failed fails the record.
int TextureSerialize(void* obj, Desc* desc, Member* member, void* ud) {
    // The members go first, because the name below is taken from the handle they fill in.
    if (DefaultMetaOperation_Serialize(obj, desc, member, ud) == eMetaOp_Fail)
        return eMetaOp_Fail;
    MeshTexture& texture = *static_cast<MeshTexture*>(obj);
    // Writing leaves mNameSymbol alone: it is not stored, and only a read can change the texture
    // it is derived from here.
    if (static_cast<MetaStream*>(ud)->IsRead()) {
        // The name is held in a local String, so stripping the extension does not touch the
        // handle's own name.
        String name = texture.mName.GetObjectName();
        texture.mNameSymbol = Symbol(name.RemoveExtension());
    }
    return eMetaOp_Succeed;
}

// Adapts the untyped operation signature to TriangleSet::Serialize. The user data must be the
// MetaStream; a null object or stream fails the operation instead of being dereferenced.
int TriangleSetSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return TriangleSet::Serialize(*static_cast<TriangleSet*>(obj), *static_cast<MetaStream*>(ud))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

// The same adapter for the whole mesh. It goes to D3DMesh::Serialize and not to the default
// operation, because the index buffer and the streams follow the members and are not in the member
// list.
int MeshSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return D3DMesh::Serialize(*static_cast<Mesh*>(obj), *static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                       : eMetaOp_Fail;
}

// Memory: the mesh and its parts, with the software-skinning data counted as memory; graphics memory:
// what the buffers hold on the device. Reported only once the buffers exist.
int MeshSetObjectInfo(void* obj, Desc*, Member*, void* ud) {
    const Mesh& mesh = *static_cast<Mesh*>(obj);
    HandleObjectInfo* const info = static_cast<HandleObjectInfo*>(ud);
    // Only the records themselves are counted: arrays nested inside a triangle set, the palettes
    // and the texture records add nothing. The counts are widened to 64 bits before they are
    // multiplied.
    uint64_t memory = sizeof(Mesh) + sizeof(TriangleSet) * uint64_t(mesh.mTriangleSets.GetSize()) +
                      sizeof(D3DMesh::VertexAnimation) * uint64_t(mesh.mVertexAnimations.GetSize());
    uint64_t graphics = 0;
    if (const C3IndexBuffer* const ib = mesh.GetIndexBuffer()) {
        memory += sizeof(C3IndexBuffer);
        graphics += ib->GetSize();
    }
    // GetStream gives null for a stream the mesh lacks, so the loop can run over all the stream
    // numbers without looking at mFlags.
    for (int32_t s = 0; s < D3DMesh::kStreamCount; ++s) {
        const C3VertexBuffer* const b = mesh.GetStream(s);
        if (!b)
            continue;
        memory += sizeof(C3VertexBuffer);
        // This stream's bytes go to ordinary memory: 1000 vertices of 32 bytes add 32000 there and
        // nothing to graphics. The clamps keep a negative count or size from turning into a huge
        // unsigned number.
        if (s == D3DMesh::eStreamSoftwareSkinning)
            memory += uint64_t(std::max(b->mNumVerts, 0)) * uint64_t(std::max(b->mVertSize, 0));
        else
            graphics += b->GetSize();
    }
    // A mesh whose buffers add no graphics memory, for example one with only a software-skinning
    // stream, leaves the info as it was. That still counts as success, as does a null info.
    if (info && graphics != 0) {
        info->SetGraphicsMemorySize(graphics);
        info->SetMemorySize(memory);
    }
    return eMetaOp_Succeed;
}

// The cache's lock and unlock change nothing in a mesh.
int Succeed(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

// Hands the caller's float to the record of every texture the mesh names, through the handle's own
// operation 54.
int MeshVisitHandles(void* obj, Desc*, Member*, void* ud) {
    // Looked up once, before the loop, since the type is the same for each handle.
    MetaClassDescription* const handleType = GetMetaClassDescription<Handle<C3Texture>>();
    static_cast<Mesh*>(obj)->ForEachTextureHandle([&](Handle<C3Texture>& handle) {
        // The user data is passed on untouched, and the result of each handle's operation is
        // dropped: one handle that fails neither stops the visit nor changes the value returned
        // below.
        RunMetaOperation(&handle, handleType, nullptr, eMetaOp_VisitHandles, ud);
    });
    return eMetaOp_Succeed;
}

// Meshes own device buffers and release callbacks: made and destroyed, never copied (a copy would share
// them, and each would free them).
struct MeshFunctions {
    // The entries are positional. The two nulls stand where the copying functions would go;
    // D3DMesh deletes its copy constructor and assignment, so there is nothing to put there.
    static constexpr MetaObjectFunctionTable kTable{
        MetaClassObjectFunctions<Mesh>::New,       MetaClassObjectFunctions<Mesh>::Delete,
        MetaClassObjectFunctions<Mesh>::Construct, nullptr,
        MetaClassObjectFunctions<Mesh>::Destroy,   nullptr};
};

// Pairs each stored flag name with its bit. eHasAuxStream (0x1000) is left out on purpose, as it
// has no stored name; a new named bit needs a row here as well as in the enum.
constexpr MetaValueEntry kMeshFlags[] = {
    {"eHasIndexBuffer", D3DMesh::eHasIndexBuffer},
    {"eHasPosStream", D3DMesh::eHasPosStream},
    {"eHasNormStream", D3DMesh::eHasNormStream},
    {"eHasSmoothNormStream", D3DMesh::eHasSmoothNormStream},
    {"eHasBlendWeightStream", D3DMesh::eHasBlendWeightStream},
    {"eHasBlendIdxStream", D3DMesh::eHasBlendIdxStream},
    {"eHasUV1Stream", D3DMesh::eHasUV1Stream},
    {"eHasUV2Stream", D3DMesh::eHasUV2Stream},
    {"eHasUV3Stream", D3DMesh::eHasUV3Stream},
    {"eHasUV4Stream", D3DMesh::eHasUV4Stream},
    {"eHasTangentStream", D3DMesh::eHasTangentStream},
    {"eHasColorStream", D3DMesh::eHasColorStream},
    {"eHasVertexAnimation", D3DMesh::eHasVertexAnimation},
    {"eTriangleSetsFixedUp", D3DMesh::eTriangleSetsFixedUp},
    {"eHasZeroVertexAlpha", D3DMesh::eHasZeroVertexAlpha},
    {"eIsManualSort", D3DMesh::eIsManualSort},
    {"eHasInterleavedStream", D3DMesh::eHasInterleavedStream},
    {"eHasSoftwareSkinningStream", D3DMesh::eHasSoftwareSkinningStream},
    {"eDeformable", D3DMesh::eDeformable},
};
// The bits have gaps: after eFlagVertexAlpha (0x400) the next named one is eFlagOverride3DAlpha
// (0x2000), so 0x800 and 0x1000 have no name here.
constexpr MetaValueEntry kTriangleSetFlags[] = {
    {"eFlagSelected", TriangleSet::eFlagSelected},
    {"eFlagToonRendering", TriangleSet::eFlagToonRendering},
    {"eFlagToonEnvLighting", TriangleSet::eFlagToonEnvLighting},
    {"eFlagVertexAnimation", TriangleSet::eFlagVertexAnimation},
    {"eFlagDoubleSided", TriangleSet::eFlagDoubleSided},
    {"eFlagBumpAsNormalMap", TriangleSet::eFlagBumpAsNormalMap},
    {"eFlagDetailBumpAsNormalMap", TriangleSet::eFlagDetailBumpAsNormalMap},
    {"eFlagReceiveShadows", TriangleSet::eFlagReceiveShadows},
    {"eFlagCastShadows", TriangleSet::eFlagCastShadows},
    {"eFlagSelfIlluminated", TriangleSet::eFlagSelfIlluminated},
    {"eFlagVertexAlpha", TriangleSet::eFlagVertexAlpha},
    {"eFlagOverride3DAlpha", TriangleSet::eFlagOverride3DAlpha},
    {"eFlagUVScreenSpaceZoom", TriangleSet::eFlagUVScreenSpaceZoom},
    {"eFlagEnvLightUseSphericalNormal", TriangleSet::eFlagEnvLightUseSphericalNormal},
};
// These are independent bits, not alternatives: a texture with a lightmap and a specular use has
// 0x1 | 0x4 = 0x5.
constexpr MetaValueEntry kTextureFlags[] = {
    {"eFlagHasLightmap", MeshTexture::eFlagHasLightmap},
    {"eFlagHasNonLightmap", MeshTexture::eFlagHasNonLightmap},
    {"eFlagHasSpecular", MeshTexture::eFlagHasSpecular},
};
// There is no row for eBlendModeDefault: -1 belongs to the property keys only, and a new triangle
// set starts at eBlendModeNormal.
constexpr MetaValueEntry kTriangleSetAlphaModes[] = {
    {"eBlendModeNormal", eBlendModeNormal},
    {"eBlendModeAlpha", eBlendModeAlpha},
    {"eBlendModeAlphaAlphaTest", eBlendModeAlphaAlphaTest},
    {"eBlendModeAlphaTest", eBlendModeAlphaTest},
    {"eBlendModeInvAlphaTest", eBlendModeInvAlphaTest},
    {"eBlendModeAdd", eBlendModeAdd},
    {"eBlendModeMultiply", eBlendModeMultiply},
    {"eBlendModeInvMultiply", eBlendModeInvMultiply},
    {"eBlendModeAlphaAdd", eBlendModeAlphaAdd},
    {"eBlendModeAlphaSubtract", eBlendModeAlphaSubtract},
};
// The same values as the triangle sets' modes under other names, plus "Default" for -1. Value 4 is
// "Inverse Alpha Test" here but "eBlendModeInvAlphaTest" above, so neither table can stand in for
// the other.
constexpr MetaValueEntry kBlendModes[] = {
    {"Default", eBlendModeDefault},
    {"Normal", eBlendModeNormal},
    {"Alpha", eBlendModeAlpha},
    {"Alpha Alpha Test", eBlendModeAlphaAlphaTest},
    {"Alpha Test", eBlendModeAlphaTest},
    {"Inverse Alpha Test", eBlendModeInvAlphaTest},
    {"Add", eBlendModeAdd},
    {"Multiply", eBlendModeMultiply},
    {"Inverse Multiply", eBlendModeInvMultiply},
    {"Alpha Add", eBlendModeAlphaAdd},
    {"Alpha Subtract", eBlendModeAlphaSubtract},
};
// The "TriangleSet::" prefix is part of these names, unlike those of the alpha modes.
constexpr MetaValueEntry kUVGenModes[] = {
    {"TriangleSet::eUVGENDefault", TriangleSet::eUVGENDefault},
    {"TriangleSet::eUVGENPositionCameraSpace", TriangleSet::eUVGENPositionCameraSpace},
};

// No name for 0; "Wirefame" is the stored spelling.
constexpr MetaValueEntry kMeshDebugRenderTypes[] = {
    {"eMeshRender_Solid", eMeshRender_Solid},
    {"eMeshRender_Wirefame", eMeshRender_Wirefame},
};

} // namespace

// "Alpha Mode" keys made without a value start at "Default".
template <> struct MetaTypeTable<BlendMode> : MetaEnumWrapperTable<BlendMode, kBlendModes> {
    static constexpr const char* kName = "BlendMode";
    // The functions of the real type are named so that construction runs BlendMode's own
    // initialiser, which sets -1. A value merely zeroed would read as "Normal".
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaClassObjectFunctions<BlendMode>::kTable;
};

template <>
struct MetaTypeTable<EnumMeshDebugRenderType>
    : MetaEnumWrapperTable<EnumMeshDebugRenderType, kMeshDebugRenderTypes> {
    // No function table is named here, in contrast to BlendMode. The type's own initialiser is
    // eMeshRender_Solid (1); a value of 0 would match no row of the name table.
    static constexpr const char* kName = "EnumMeshDebugRenderType";
};

template <> struct MetaTypeTable<MeshTexture> {
    static constexpr const char* kName = "D3DMesh::Texture";
    // TextureSerialize runs the default operation over the members below and then adds the derived
    // name, so a new stored field only needs a row in kMembers.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, TextureSerialize}};
    // The order of the rows is the order in the file. mNameSymbol is missing because it is rebuilt
    // from mName after each read.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&MeshTexture::mName>("mName"),
        MetaMember<&MeshTexture::mFlags>("mFlags").FlagValues(kTextureFlags),
        MetaMember<&MeshTexture::mBoundingBox>("mBoundingBox"),
        MetaMember<&MeshTexture::mBoundingSphere>("mBoundingSphere"),
        MetaMember<&MeshTexture::mMaxObjAreaPerUVArea>("mMaxObjAreaPerUVArea"),
    };
};

template <> struct MetaTypeTable<TriangleSet> {
    static constexpr const char* kName = "D3DMesh::TriangleSet";
    // The path is TriangleSetSerialize, then TriangleSet::Serialize, then the default operation
    // over kMembers. The last step must stay the default operation: running the type's registered
    // one there would come back to this entry without end.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, TriangleSetSerialize}};
    // The rows are in file order, so moving, adding or removing one changes the stored layout.
    // mSphericalNormalPivot is left out because it is set anew each frame. mAlphaMode and
    // mUVGenMode are plain 32-bit integers in the struct; EnumValues only attaches their names.
    // The strings are kept as they are spelled, "mSubsurfaceScateringRadius" included.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&TriangleSet::mFlags>("mFlags").FlagValues(kTriangleSetFlags),
        MetaMember<&TriangleSet::mBonePaletteIndex>("mBonePaletteIndex"),
        MetaMember<&TriangleSet::mLocalTransformPaletteIndex>("mLocalTransformPaletteIndex"),
        MetaMember<&TriangleSet::mLocalTransformIndex>("mLocalTransformIndex"),
        MetaMember<&TriangleSet::mMinVertIndex>("mMinVertIndex"),
        MetaMember<&TriangleSet::mMaxVertIndex>("mMaxVertIndex"),
        MetaMember<&TriangleSet::mStartIndex>("mStartIndex"),
        MetaMember<&TriangleSet::mNumPrimitives>("mNumPrimitives"),
        MetaMember<&TriangleSet::mBoundingBox>("mBoundingBox"),
        MetaMember<&TriangleSet::mBoundingSphere>("mBoundingSphere"),
        MetaMember<&TriangleSet::mTxIndex>("mTxIndex"),
        MetaMember<&TriangleSet::mTriStrips>("mTriStrips"),
        MetaMember<&TriangleSet::mNumTotalIndices>("mNumTotalIndices"),
        MetaMember<&TriangleSet::mfBumpHeight>("mfBumpHeight"),
        MetaMember<&TriangleSet::mfDetailBumpHeight>("mfDetailBumpHeight"),
        MetaMember<&TriangleSet::mfEccentricity>("mfEccentricity"),
        MetaMember<&TriangleSet::mSpecularColor>("mSpecularColor"),
        MetaMember<&TriangleSet::mAmbientColor>("mAmbientColor"),
        MetaMember<&TriangleSet::mToonOutlineColor>("mToonOutlineColor"),
        MetaMember<&TriangleSet::mToonOutlineInvertColor>("mToonOutlineInvertColor"),
        MetaMember<&TriangleSet::mToonOutlineSize>("mToonOutlineSize"),
        MetaMember<&TriangleSet::mToonMaxZConstOutlineSize>("mToonMaxZConstOutlineSize"),
        MetaMember<&TriangleSet::mToonMinZConstOutlineSize>("mToonMinZConstOutlineSize"),
        MetaMember<&TriangleSet::mGlowIntensity>("mGlowIntensity"),
        MetaMember<&TriangleSet::mReceiveShadowIntensity>("mReceiveShadowIntensity"),
        MetaMember<&TriangleSet::mAlphaMode>("mAlphaMode").EnumValues(kTriangleSetAlphaModes),
        MetaMember<&TriangleSet::mfReflectivity>("mfReflectivity"),
        MetaMember<&TriangleSet::mToonShades>("mToonShades"),
        MetaMember<&TriangleSet::mUVGenMode>("mUVGenMode").EnumValues(kUVGenModes),
        MetaMember<&TriangleSet::mUVScreenSpaceScaling>("mUVScreenSpaceScaling"),
        MetaMember<&TriangleSet::mSpecularOnAlpha>("mSpecularOnAlpha"),
        MetaMember<&TriangleSet::mToonSphericalNormalBoneName>("mToonSphericalNormalBoneName"),
        MetaMember<&TriangleSet::mSubsurfaceScateringRadius>("mSubsurfaceScateringRadius"),
        MetaMember<&TriangleSet::mDiffuseColor>("mDiffuseColor"),
    };
};

template <> struct MetaTypeTable<Mesh> {
    static constexpr const char* kName = "D3DMesh";
    // Given without the dot.
    static constexpr const char* kExtension = "d3dmesh";
    static constexpr uint32_t kFlags = eMetaFlag_RenderResource;
    // The mesh's own table replaces the generic one, whose copying functions could not be built
    // for a type that can't be copied.
    static constexpr const MetaObjectFunctionTable* kFunctions = &MeshFunctions::kTable;
    // Operations that the mesh handles itself. Lock and unlock are answered with plain success,
    // while serialising, reporting sizes and visiting handles each go to a function above that
    // casts the object back to D3DMesh.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Lock, Succeed},
        {eMetaOp_Unlock, Succeed},
        {eMetaOp_SetObjectInfo, MeshSetObjectInfo},
        {eMetaOp_Serialize, MeshSerialize},
        {eMetaOp_VisitHandles, MeshVisitHandles},
    };
    // The members in file order, matching their declarations in the class. The buffers, the key
    // prefix, the property set and the range have no rows: the buffers are serialised after this
    // list, and the others are worked out again. mToolProps comes last and is the only member
    // marked as tagged.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Mesh::mName>("mName"),
        MetaMember<&Mesh::mVersion>("mVersion"),
        MetaMember<&Mesh::mFlags>("mFlags").FlagValues(kMeshFlags),
        MetaMember<&Mesh::mBoundingBox>("mBoundingBox"),
        MetaMember<&Mesh::mBoundingSphere>("mBoundingSphere"),
        MetaMember<&Mesh::mTriangleSets>("mTriangleSets"),
        MetaMember<&Mesh::mVertexAnimations>("mVertexAnimations"),
        MetaMember<&Mesh::mBonePalettes>("mBonePalettes"),
        MetaMember<&Mesh::mSkinningData>("mSkinningData"),
        MetaMember<&Mesh::mBoneData>("mBoneData"),
        MetaMember<&Mesh::mLocalTransformPalettes>("mLocalTransformPalettes"),
        MetaMember<&Mesh::mTriangleStripState>("mTriangleStripState"),
        MetaMember<&Mesh::mAnimatedVertexCount>("mAnimatedVertexCount"),
        MetaMember<&Mesh::mTextures>("mTextures"),
        MetaMember<&Mesh::mDiffuseScale>("mDiffuseScale"),
        MetaMember<&Mesh::mLightMapScale>("mLightMapScale"),
        MetaMember<&Mesh::mShadowMapScale>("mShadowMapScale"),
        MetaMember<&Mesh::mDetailScale>("mDetailScale"),
        MetaMember<&Mesh::mToolAnimatedVertexEntries>("mToolAnimatedVertexEntries"),
        MetaMember<&Mesh::mToolAnimatedVertexGroupEntries>("mToolAnimatedVertexGroupEntries"),
        MetaMember<&Mesh::mToolProps>("mToolProps").With(eMemberFlag_Tagged),
    };
};

bool D3DMesh::TriangleSet::Serialize(TriangleSet& set, MetaStream& stream) {
    // Two tests are needed: the operation can report success while the stream has recorded an
    // error, and either one must fail the set. The null member means that the set is serialised on
    // its own and not as a field of another object.
    return DefaultMetaOperation_Serialize(&set, GetMetaClassDescription<TriangleSet>(), nullptr, &stream) !=
               eMetaOp_Fail &&
           !stream.HasError();
}

// These definitions come after the tables because each one uses MetaTypeTable for its type, and
// C++ requires an explicit specialisation to be declared before the first use that would
// instantiate it.
template <> MetaClassDescription* GetMetaClassDescription<BlendMode>() {
    return MetaClassDescriptionFromTable<BlendMode>();
}
template <> MetaClassDescription* GetMetaClassDescription<EnumMeshDebugRenderType>() {
    return MetaClassDescriptionFromTable<EnumMeshDebugRenderType>();
}
// Used further up, in TriangleSet::Serialize, before this definition; that works because the
// header already declares the specialisation.
template <> MetaClassDescription* GetMetaClassDescription<TriangleSet>() {
    return MetaClassDescriptionFromTable<TriangleSet>();
}
template <> MetaClassDescription* GetMetaClassDescription<MeshTexture>() {
    return MetaClassDescriptionFromTable<MeshTexture>();
}
// The description that D3DMesh::ReleaseBuffers hands to the release callbacks along with the mesh.
template <> MetaClassDescription* GetMetaClassDescription<Mesh>() {
    return MetaClassDescriptionFromTable<Mesh>();
}
