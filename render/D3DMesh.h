// D3DMesh: the mesh resource (".d3dmesh"): its described members, the index buffer and vertex streams
// that follow them in the file, its property set of visibility and texture keys, and its queries.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/CallbackList.h"
#include "foundation/Color.h"
#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/SArray.h"
#include "foundation/Sphere.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"
#include "render/C3VertexSampleDataBase.h"

class C3IndexBuffer;
class C3Texture;
class C3VertexBuffer;
class MetaStream;
class PropertySet;

// The alpha modes of triangle sets and of the "Alpha Mode" keys ("Default" only for the keys).
enum BlendModeValue : int32_t {
    eBlendModeDefault = -1,
    eBlendModeNormal = 0,
    eBlendModeAlpha = 1,
    eBlendModeAlphaAlphaTest = 2,
    eBlendModeAlphaTest = 3,
    eBlendModeInvAlphaTest = 4,
    eBlendModeAdd = 5,
    eBlendModeMultiply = 6,
    eBlendModeInvMultiply = 7,
    eBlendModeAlphaAdd = 8,
    eBlendModeAlphaSubtract = 9,
};

// The enumeration type of the "Alpha Mode" keys: one 32-bit value "mVal".
struct BlendMode {
    int32_t mVal = eBlendModeDefault;
    bool operator==(const BlendMode&) const = default;
};

// How a mesh instance is drawn for debugging; 0 has no name.
enum MeshDebugRenderTypeValue : int32_t {
    eMeshRender_Solid = 1,
    eMeshRender_Wirefame = 2,
};

// The enumeration type of a mesh instance's debug drawing mode: one 32-bit value "mVal".
struct EnumMeshDebugRenderType {
    int32_t mVal = eMeshRender_Solid;
    bool operator==(const EnumMeshDebugRenderType&) const = default;
};

class D3DMesh {
public:
    // mFlags bits.
    enum : uint32_t {
        eHasIndexBuffer = 0x1,
        eHasPosStream = 0x2,
        eHasNormStream = 0x4,
        eHasSmoothNormStream = 0x8,
        eHasBlendWeightStream = 0x10,
        eHasBlendIdxStream = 0x20,
        eHasUV1Stream = 0x40,
        eHasUV2Stream = 0x80,
        eHasUV3Stream = 0x100,
        eHasUV4Stream = 0x200,
        eHasTangentStream = 0x400,
        eHasColorStream = 0x800,
        eHasAuxStream = 0x1000, // stored without a name: a second set of colours
        eHasVertexAnimation = 0x10000,
        eTriangleSetsFixedUp = 0x40000,
        eHasZeroVertexAlpha = 0x80000,
        eIsManualSort = 0x100000,
        eHasInterleavedStream = 0x200000,
        eHasSoftwareSkinningStream = 0x400000,
        eDeformable = 0x800000,
    };
    // Texture slots 0..10.
    static constexpr int kTextureSlotCount = 11;
    // The version a mesh is written with, and the first whose streams carry their own formats.
    static constexpr int32_t kCurrentVersion = 12;
    static constexpr int32_t kFirstVersionWithFormats = 10;

    // The vertex streams in file order (the index buffer comes before them).
    enum Stream : int32_t {
        eStreamPositions,
        eStreamNormals,
        eStreamBlendWeights,
        eStreamBlendIndices,
        eStreamUV1,
        eStreamUV2,
        eStreamUV3,
        eStreamUV4,
        eStreamTangents,
        eStreamColors,
        eStreamSmoothNormals,
        eStreamAux,
        eStreamInterleaved,
        eStreamSoftwareSkinning,
        kStreamCount
    };

    struct TriangleSet {
        enum : uint32_t {
            eFlagSelected = 0x1,
            eFlagToonRendering = 0x2,
            eFlagToonEnvLighting = 0x4,
            eFlagVertexAnimation = 0x8,
            eFlagDoubleSided = 0x10,
            eFlagBumpAsNormalMap = 0x20,
            eFlagDetailBumpAsNormalMap = 0x40,
            eFlagReceiveShadows = 0x80,
            eFlagCastShadows = 0x100,
            eFlagSelfIlluminated = 0x200,
            eFlagVertexAlpha = 0x400,
            eFlagOverride3DAlpha = 0x2000,
            eFlagUVScreenSpaceZoom = 0x4000,
            eFlagEnvLightUseSphericalNormal = 0x8000,
        };
        enum UVGenMode : int32_t { eUVGENDefault = 0, eUVGENPositionCameraSpace = 1 };

        TriangleSet();

        // The triangle set's operation 20: its members; false when one of them failed.
        static bool Serialize(TriangleSet& set, MetaStream& stream);

        Flags mFlags;
        int32_t mBonePaletteIndex = -1;
        int32_t mLocalTransformPaletteIndex = -1;
        int32_t mLocalTransformIndex = -1;
        int32_t mMinVertIndex = 0;
        int32_t mMaxVertIndex = 0;
        int32_t mStartIndex = 0;
        int32_t mNumPrimitives = 0;
        BoundingBox mBoundingBox;
        Sphere mBoundingSphere;
        SArray<int32_t, kTextureSlotCount> mTxIndex;
        DCArray<uint16_t> mTriStrips;
        int32_t mNumTotalIndices = 0;
        float mfBumpHeight = 1.0f;
        float mfDetailBumpHeight = 1.0f;
        float mfEccentricity = 0.0f;
        Color mSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
        Color mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
        Color mToonOutlineColor{1.0f, 0.0f, 0.0f, 1.0f};
        Color mToonOutlineInvertColor{0.0f, 0.0f, 0.0f, 1.0f};
        float mToonOutlineSize = 3.0f;
        float mToonMaxZConstOutlineSize = 5.0f;
        float mToonMinZConstOutlineSize = 2.0f;
        float mGlowIntensity = 0.0f;
        float mReceiveShadowIntensity = -1.0f;
        int32_t mAlphaMode = eBlendModeNormal;
        float mfReflectivity = 0.0f;
        int32_t mToonShades = 0;
        int32_t mUVGenMode = eUVGENDefault;
        float mUVScreenSpaceScaling = 0.5f;
        float mSpecularOnAlpha = 0.0f;
        Symbol mToonSphericalNormalBoneName;
        float mSubsurfaceScateringRadius = 0.0f;
        Color mDiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
        // Not stored: the point a batch lit with spherical normals bends its normals around, set by
        // the render objects each frame and read by the shader parameters; zero until then, copied with
        // the set.
        Vector3 mSphericalNormalPivot;
    };

    struct Texture {
        enum : uint32_t { eFlagHasLightmap = 0x1, eFlagHasNonLightmap = 0x2, eFlagHasSpecular = 0x4 };

        Handle<C3Texture> mName;
        Flags mFlags;
        // Not stored: the Symbol of the texture's resource name without its extension (the prefix of
        // its property keys), set as the record is read.
        Symbol mNameSymbol;
        BoundingBox mBoundingBox;
        Sphere mBoundingSphere;
        float mMaxObjAreaPerUVArea = -1.0f; // -1: never measured
    };

    // The vertex-animation records: plain data, read and written member by member through their
    // descriptions (D3DMeshRecordsMeta.cpp). Weights are keyed by resource-group name.
    struct VertexAnimation {
        Symbol mName;
        Map<Symbol, float> mResourceGroupMembership;
        // The file always gives these; a new record starts them at 0.
        int32_t mStartIndex = 0;
        int32_t mNumVertices = 0;
    };
    struct AnimatedVertexEntry {
        Symbol mGroupName;
        Symbol mSubGroupName;
        DArray<int32_t> mBufferIndices;
        Map<Symbol, float> mResourceGroupMembership;
        int32_t mBufferOffset = -1;
    };
    struct AnimatedVertexSubGroupEntry {
        Symbol mName;
        Map<Symbol, float> mResourceGroupMembership;
        DArray<int32_t> mVertexIndices;
        int32_t mVertexOffset = -1;
        int32_t mNumVertices = -1;
    };
    struct AnimatedVertexGroupEntry {
        Symbol mName;
        Map<Symbol, AnimatedVertexSubGroupEntry> mSubEntries;
        int32_t mVertexOffset = -1;
    };

    // The skinning records: plain values copied field by field.
    struct PaletteEntry {
        Symbol mBoneName;
        BoundingBox mBoundingBox;
        Sphere mBoundingSphere;
        int32_t mNumVerts = 0;
    };
    struct LocalTransformEntry {
        Transform mTransform; // identity
        // A camera-facing mode of the render objects; -1 for none.
        int32_t mCameraFacingType = -1;
    };
    struct BoneEntry {
        Symbol mBoneName;
        uint32_t mTextureIndex = 0;
    };
    struct SkinningEntry {
        uint32_t mNumVerts = 0;
        uint32_t mBoneCount = 0;
        uint32_t mTextureIndex = 0;
        SArray<uint16_t, 4> mBoneIndex; // zero until read
    };

    D3DMesh();
    // Releases the buffers (the release callbacks first), then the rest.
    ~D3DMesh();
    // A mesh owns its device buffers and its release callbacks: copies would share them.
    D3DMesh(const D3DMesh&) = delete;
    D3DMesh& operator=(const D3DMesh&) = delete;

    // Both directions: the members, then the index buffer and the streams (D3DMeshSerialize.cpp).
    // Writing first brings the stream bits of mFlags into line with the buffers. Reading starts from no
    // buffers, checks every count, index and range against what was read, and then builds the property
    // set and the animated-vertex samples; a mesh that fails is left without buffers, the failure said
    // in one console error.
    static bool Serialize(D3DMesh& mesh, MetaStream& stream);

    // ---- queries ----
    // The vertices the indices count in: the interleaved stream's, else the position stream's.
    int32_t GetVertexCount() const;
    // The most vertices any stream holds.
    int32_t GetLargestStreamVertexCount() const;
    bool HasComponent(int32_t slot) const;
    C3VertexBuffer* GetComponentBuffer(int32_t slot) const;
    float GetAverageVertexAlpha() const;
    // The alpha of every vertex colour (0 to 1) added up; 0 without a colour stream.
    double GetVertexAlphaSum() const;
    const Sphere& GetBoundingSphere() const { return mBoundingSphere; }
    const BoundingBox& GetBoundingBox() const { return mBoundingBox; }
    VertexAnimation* FindVertexAnimation(const Symbol& name);
    Symbol MakeKey(const char* suffix) const;
    // Calls every release callback once (with the mesh and its description) and forgets them, then
    // deletes every buffer.
    void ReleaseBuffers();
    // Every texture record whose handle names a texture: slots 0 to 10, each slot's records in order.
    template <class F> void ForEachTextureHandle(F&& visit) {
        for (DCArray<Texture>& slot : mTextures)
            for (Texture& texture : slot)
                if (texture.mName.GetHandleObjectInfo())
                    visit(texture.mName);
    }

    C3IndexBuffer* GetIndexBuffer() const { return mpIndexBuffer; }
    C3VertexBuffer* GetStream(int32_t stream) const;
    // Takes ownership; the old buffer goes.
    void SetIndexBuffer(C3IndexBuffer* buffer);
    void SetStream(int32_t stream, C3VertexBuffer* buffer);
    // The bounding box's smallest and largest coordinate, at least -0.5 and 0.5; set by serialisation.
    float GetRangeMin() const { return mRangeMin; }
    float GetRangeMax() const { return mRangeMax; }
    const Symbol& GetPropertyKeyPrefix() const { return mPropertyKeyPrefix; }
    const Handle<PropertySet>& GetMeshProperties() const { return mhMeshProperties; }
    const Ptr<C3VertexSampleDataBase>& GetAnimatedPositionSamples() const {
        return mpAnimatedPositionSamples;
    }
    const Ptr<C3VertexSampleDataBase>& GetAnimatedNormalSamples() const { return mpAnimatedNormalSamples; }
    // The rest samples of the first mAnimatedVertexCount vertices from the position and normal streams,
    // in fresh blocks (instances may still share the old ones). A read makes them; a mesh built in memory
    // asks once its streams are set.
    void UpdateAnimatedVertexSamples();
    // Callbacks of (D3DMesh*, its description), told once just before the buffers go.
    CallbackList& GetReleaseCallbacks() { return mReleaseCallbacks; }

    // One (theta, phi) prediction per vertex from the triangles of the sets: the averaged face normals
    // (PredictNormals), or the texture-space tangents made perpendicular to the normals
    // (PredictTangents). Positions and normals are 3 floats and texture coordinates 2, `stride` bytes
    // apart; the indices are widened to 32 bits whatever the buffer's format. False, predicting nothing,
    // when a triangle range leaves the indices or an index names a vertex beyond numVerts.
    bool PredictNormals(const float* positions, uint32_t positionStride, const uint32_t* indices,
                        int32_t numIndices, int32_t numVerts, std::vector<float>& predictions) const;
    bool PredictTangents(const float* positions, uint32_t positionStride, const float* normals,
                         uint32_t normalStride, const float* texCoords, uint32_t texCoordStride,
                         const uint32_t* indices, int32_t numIndices, int32_t numVerts,
                         std::vector<float>& predictions) const;

    // The described members, in file order.
    String mName;
    int32_t mVersion = 0;
    Flags mFlags;
    BoundingBox mBoundingBox;
    Sphere mBoundingSphere;
    DCArray<TriangleSet> mTriangleSets;
    DCArray<VertexAnimation> mVertexAnimations;
    DCArray<DCArray<PaletteEntry>> mBonePalettes;
    DCArray<SkinningEntry> mSkinningData;
    DCArray<BoneEntry> mBoneData;
    DCArray<DCArray<LocalTransformEntry>> mLocalTransformPalettes;
    int32_t mTriangleStripState = 1;
    int32_t mAnimatedVertexCount = 0;
    SArray<DCArray<Texture>, kTextureSlotCount> mTextures;
    Vector2 mDiffuseScale{1.0f, 1.0f};
    Vector2 mLightMapScale{1.0f, 1.0f};
    Vector2 mShadowMapScale{1.0f, 1.0f};
    Vector2 mDetailScale{1.0f, 1.0f};
    DCArray<AnimatedVertexEntry> mToolAnimatedVertexEntries;
    Map<Symbol, AnimatedVertexGroupEntry> mToolAnimatedVertexGroupEntries;
    ToolProps mToolProps;

private:
    friend struct D3DMeshAccess;
    void ComputeRange();
    // The post-load steps of a read mesh.
    void CreateMeshProperties();

    // Not stored: set after a read (the key prefix, the property set, the samples) or after every
    // serialisation (the range).
    Symbol mPropertyKeyPrefix;
    float mRangeMin = 0.0f;
    float mRangeMax = 0.0f;
    HandleLock<PropertySet> mhMeshProperties;
    C3IndexBuffer* mpIndexBuffer = nullptr;
    C3VertexBuffer* mpStreams[kStreamCount] = {};
    Ptr<C3VertexSampleDataBase> mpAnimatedPositionSamples;
    Ptr<C3VertexSampleDataBase> mpAnimatedNormalSamples;
    CallbackList mReleaseCallbacks;
};

// prefix + " - " + suffix, as the render objects name their keys.
Symbol MakeKeySymbol(const Symbol& prefix, const char* suffix);

// Triangle sets and texture records (D3DMeshMeta.cpp): their members and their serialise operations.
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::TriangleSet>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::Texture>();
// The other records (D3DMeshRecordsMeta.cpp): their members in file order, no operations of their own.
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::VertexAnimation>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::AnimatedVertexEntry>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::AnimatedVertexSubGroupEntry>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::AnimatedVertexGroupEntry>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::PaletteEntry>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::LocalTransformEntry>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::BoneEntry>();
template <> MetaClassDescription* GetMetaClassDescription<D3DMesh::SkinningEntry>();
