// A mesh render object's draw on the recording device: the items of its triangle sets per pass kind
// with their states and keys, culling, mirrored scale, the alpha test on textures without alpha, the
// motion-blur hold after a camera switch, bad sets skipped, outlines, texture coordinates, local
// transforms, a moved agent followed, the scaled box the shadow passes read, the view matrix the frame
// driver hands a drawn item's effect, and the lighting block filled from the light choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "app/MessageQueue.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/FrameTiming.h"
#include "foundation/LinearHeap.h"
#include "foundation/Quaternion.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/InstallRenderSeams.h"
#include "render/LightGroup.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/RenderQuality.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/frame/RenderFrame.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "render/objects/SkinningBlock.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/render/EffectBinaryBytes.h"
#include "tests/renderobj/MeshDrawTestSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

// An opaque set that writes depth and colour, drawn with the pre-pass and the main pass: a pre-pass item
// that writes depth and the shadow codes' stencil bits, and a main item that writes colour but no depth.
TEST_F(MeshDrawTest, OpaqueSetAddsPrePassAndMainItems) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    const std::vector<Items> items = Draw(*mesh, 0x09, &mCamera);
    ASSERT_EQ(items[0].size(), 3u) << "one pre-pass item per set";
    ASSERT_EQ(items[3].size(), 3u) << "one main item per set";
    for (int32_t kind : {1, 2, 4, 5, 6, 7, 8})
        EXPECT_TRUE(items[size_t(kind)].empty()) << kind;
    for (const SceneDrawItem* pre : items[0]) {
        EXPECT_EQ(Field(pre, eRS_DepthWrite), 1u);
        EXPECT_EQ(Field(pre, eRS_DepthTest), 1u);
        EXPECT_EQ(Field(pre, eRS_DepthCompare), 3u) << "less or equal, minus one";
        EXPECT_EQ(Field(pre, eRS_StencilWriteMask), 0x3Fu);
        EXPECT_EQ(Field(pre, eRS_StencilReference), 0u);
        EXPECT_EQ(Field(pre, eRS_CullMode), 1u);
        // Pre-pass keys put the mask writers first: this one writes no mask.
        EXPECT_EQ(pre->mSortKey, MakeSortKeyPrepass(0, false, 0));
    }
    for (const SceneDrawItem* main : items[3]) {
        EXPECT_EQ(Field(main, eRS_DepthWrite), 0u) << "the pre-pass wrote the depth";
        EXPECT_EQ(Field(main, eRS_ColorWriteMask), 7u);
        EXPECT_EQ(Field(main, eRS_Blending), 0u);
        EXPECT_EQ(Field(main, eRS_StencilTest), 0u);
        EXPECT_EQ(Field(main, eRS_StencilCompare), 7u);
        EXPECT_EQ(main->mSortKey >> 62, 0u) << "opaque class";
        EXPECT_NE(main->mBlocks[eParamGroup_View].mpBlock, nullptr);
        EXPECT_NE(main->mBlocks[eParamGroup_Material].mpBlock, nullptr);
        EXPECT_NE(main->mBlocks[eParamGroup_Textures].mpBlock, nullptr);
    }
    // The two textured sets are lit through their light group; the third has no diffuse texture.
    EXPECT_EQ(mesh->GetRenderDirty(), 0u);

    // Without the pre-pass the main item writes depth itself.
    const std::vector<Items> mainOnly = Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(mainOnly[3].size(), 3u);
    EXPECT_TRUE(mainOnly[0].empty());
    EXPECT_EQ(Field(mainOnly[3][0], eRS_DepthWrite), 1u);
}

// "Alpha Test" draws as an alpha test only on a texture with alpha: on one without, the set sorts and
// draws as opaque and sets no alpha reference.
TEST_F(MeshDrawTest, AlphaTestOnATextureWithoutAlphaDrawsOpaque) {
    ASSERT_TRUE(mbDevice);
    // The mesh's skin texture, loaded: its record exists since the mesh names it.
    auto* const texture = new C3Texture();
    HandleObjectInfo* const record = mCache.FindObject(String("skin.d3dtx"));
    ASSERT_NE(record, mCache.GetNullObject());
    record->SetObject(texture);
    Mesh().mTriangleSets[0].mAlphaMode = eBlendModeAlphaTest;
    struct Case {
        int32_t textureAlpha;
        uint32_t sortClass, alphaTest, alphaReference;
    };
    // The module's sorted alpha reference 0.5 becomes 127 (truncated).
    const Case cases[] = {{eTxNoAlpha, 0, 0, 0}, {eTxAlphaTest, 1, 1, 127}};
    int n = 0;
    for (const Case& c : cases) {
        texture->mAlphaMode = c.textureAlpha;
        RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent(("hero" + std::to_string(n++)).c_str()));
        ASSERT_NE(mesh, nullptr);
        const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
        const SceneDrawItem* skin = nullptr;
        for (const SceneDrawItem* item : items[3])
            if (item->mSortKey >> 62 == c.sortClass && (!skin || Field(item, eRS_AlphaTest) == c.alphaTest))
                skin = item;
        ASSERT_NE(skin, nullptr) << c.textureAlpha;
        EXPECT_EQ(Field(skin, eRS_AlphaTest), c.alphaTest) << c.textureAlpha;
        EXPECT_EQ(Field(skin, eRS_AlphaReference), c.alphaReference) << c.textureAlpha;
        EXPECT_EQ(Field(skin, eRS_Blending), 0u) << c.textureAlpha;
        int alphaTested = 0;
        for (const SceneDrawItem* item : items[3])
            alphaTested += Field(item, eRS_AlphaTest) ? 1 : 0;
        EXPECT_EQ(alphaTested, int(c.alphaTest)) << "only the skin set tests alpha";
    }
}

// The alpha reference byte of an alpha-tested set: the sorted reference clamped to [0, 1] and truncated;
// one that is not a number (a script's 0/0) tests nothing away.
TEST_F(MeshDrawTest, AlphaReferenceIsClampedAndANaNTestsNothingAway) {
    ASSERT_TRUE(mbDevice);
    auto* const texture = new C3Texture();
    texture->mAlphaMode = eTxAlphaTest;
    HandleObjectInfo* const record = mCache.FindObject(String("skin.d3dtx"));
    ASSERT_NE(record, mCache.GetNullObject());
    record->SetObject(texture);
    Mesh().mTriangleSets[0].mAlphaMode = eBlendModeAlphaTest;
    struct Case {
        float reference;
        uint32_t expected;
    };
    const Case cases[] = {{0.25f, 63}, {2.0f, 255}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    int n = 0;
    for (const Case& c : cases) {
        RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent(("ref" + std::to_string(n++)).c_str()));
        ASSERT_NE(mesh, nullptr);
        mesh->SetSortedAlphaRef(c.reference);
        const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
        const SceneDrawItem* skin = nullptr;
        for (const SceneDrawItem* item : items[3])
            if (Field(item, eRS_AlphaTest))
                skin = item;
        ASSERT_NE(skin, nullptr) << c.reference;
        EXPECT_EQ(Field(skin, eRS_AlphaReference), c.expected) << c.reference;
    }
}

// A negative product of the scale components reverses the culling; a double-sided set culls nothing.
TEST_F(MeshDrawTest, MirroredScaleFlipsCulling) {
    ASSERT_TRUE(mbDevice);
    struct Case {
        Vector3 scale;
        uint32_t setFlags;
        uint32_t cull;
    };
    const Case cases[] = {{{1.0f, 1.0f, 1.0f}, 0, 1},
                          {{-1.0f, 1.0f, 1.0f}, 0, 2},
                          {{-1.0f, -1.0f, 1.0f}, 0, 1},
                          {{1.0f, 1.0f, -2.0f}, 0, 2},
                          {{-1.0f, 1.0f, 1.0f}, D3DMesh::TriangleSet::eFlagDoubleSided, 0}};
    int n = 0;
    for (const Case& c : cases) {
        Mesh().mTriangleSets[2].mFlags.mFlags = c.setFlags;
        RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent(("hero" + std::to_string(n++)).c_str()));
        ASSERT_NE(mesh, nullptr);
        mesh->SetAxisScale(c.scale);
        // Culling by bounds is off: a mirrored box is no test of the view.
        mesh->SetCull(false);
        const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
        ASSERT_EQ(items[3].size(), 3u);
        // The third set (no diffuse texture) is the one with the flags.
        bool found = false;
        for (const SceneDrawItem* item : items[3])
            found = found || Field(item, eRS_CullMode) == c.cull;
        EXPECT_TRUE(found) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        if (c.setFlags == 0) {
            for (const SceneDrawItem* item : items[3])
                EXPECT_EQ(Field(item, eRS_CullMode), c.cull)
                    << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        }
    }
}

// An axis scale that enlarges the object counts by its size, mirrored or not: six times as wide, the
// hero beside the view still reaches into it and is drawn (its unscaled sphere lies outside the view).
TEST_F(MeshDrawTest, MirroredEnlargedObjectIsCulledByItsScaledBounds) {
    ASSERT_TRUE(mbDevice);
    const BoundingBox box(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    const Sphere sphere(Vector3(0.0f, 1.0f, 0.0f), 1.75f);
    Mesh().mBoundingSphere = sphere;
    for (D3DMesh::TriangleSet& set : Mesh().mTriangleSets) {
        set.mBoundingBox = box;
        set.mBoundingSphere = sphere;
    }
    struct Case {
        float widen;
        bool aboveOne;
        size_t mainItems;
    };
    // At its own size the hero lies wholly outside the view.
    const Case cases[] = {{1.0f, false, 0}, {6.0f, true, 3}, {-6.0f, true, 3}, {-1.0f, false, 0}};
    int n = 0;
    for (const Case& c : cases) {
        Agent* const agent = MakeRenderableAgent(("hero" + std::to_string(n++)).c_str());
        RenderObject_Mesh* const mesh = MeshOf(agent);
        ASSERT_NE(mesh, nullptr);
        agent->GetNode()->SetLocalPosition(Vector3(8.0f, 0.0f, 0.0f));
        mesh->SetAxisScale(Vector3(c.widen, 1.0f, 1.0f));
        EXPECT_EQ(mesh->mbScaleAboveOne, c.aboveOne) << c.widen;
        const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
        EXPECT_EQ(items[3].size(), c.mainItems) << c.widen;
    }
}

// A camera switch holds motion blur off for 40 draws that want it, the switching draw included.
TEST_F(MeshDrawTest, CameraSwitchStartsTheMotionBlurHold) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mCamera.mFXMotionBlurActive = true;
    Camera other;
    other.SetWorldPosition(Vector3(0.5f, 1.0f, -5.0f));
    other.SetFOV(50.0f);
    other.SetNearClip(0.1f);
    other.SetFarClip(100.0f);
    other.mFXMotionBlurActive = true;
    // The first draw has no previous camera: that too is a jump.
    std::vector<Items> items = Draw(*mesh, 0x18, &mCamera);
    EXPECT_EQ(mesh->mMotionBlurHoldFrames, 39);
    EXPECT_TRUE(items[4].empty());
    for (int i = 0; i < 39; ++i)
        items = Draw(*mesh, 0x18, &mCamera);
    EXPECT_EQ(mesh->mMotionBlurHoldFrames, 0);
    EXPECT_TRUE(items[4].empty()) << "the 40th draw is still held";
    items = Draw(*mesh, 0x18, &mCamera);
    EXPECT_EQ(items[4].size(), 3u) << "one velocity item per set";

    items = Draw(*mesh, 0x18, &other);
    EXPECT_EQ(mesh->mMotionBlurHoldFrames, 39);
    EXPECT_TRUE(items[4].empty());
    EXPECT_EQ(items[3].size(), 3u);
}

// An object wholly outside the view adds nothing and keeps its dirty bits; without culling it draws.
TEST_F(MeshDrawTest, CulledObjectKeepsItsDirtyBits) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mCamera.SetWorldPosition(Vector3(0.0f, 1.0f, 10.0f)); // past the hero, looking away
    mesh->PrepareToDraw();
    const uint32_t dirty = mesh->GetRenderDirty();
    EXPECT_NE(dirty, 0u);
    std::vector<Items> items = Draw(*mesh, 0x09, &mCamera);
    for (const Items& kind : items)
        EXPECT_TRUE(kind.empty());
    EXPECT_EQ(mesh->GetRenderDirty(), dirty);
    mesh->SetCull(false);
    items = Draw(*mesh, 0x09, &mCamera);
    EXPECT_EQ(items[3].size(), 3u);
    EXPECT_EQ(mesh->GetRenderDirty(), 0u);
}

// A set whose strips leave the indices is skipped, reported once; the other sets still draw.
TEST_F(MeshDrawTest, BadSetIsSkippedWithOneReport) {
    ASSERT_TRUE(mbDevice);
    Mesh().mTriangleSets[1].mTriStrips.PushBack(0);
    Mesh().mTriangleSets[1].mTriStrips.PushBack(10);
    Mesh().mTriangleSets[2].mTxIndex[0] = 7; // names no texture of the instance
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    TakeLines();
    for (int i = 0; i < 3; ++i) {
        const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
        EXPECT_EQ(items[3].size(), 1u);
    }
    const std::vector<std::string> reports = TakeReports("Render");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("triangle set 1"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("triangle set 2"), std::string::npos) << reports[1];
}

// Strips go in front of the triangle list, each in front of the one before.
TEST_F(MeshDrawTest, StripsAreDrawnLastFirstThenTheList) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    D3DMesh::TriangleSet set;
    set.mStartIndex = 30;
    set.mNumPrimitives = 4;
    set.mMinVertIndex = 2;
    set.mMaxVertIndex = 40;
    for (const uint16_t at : {0, 10, 20})
        set.mTriStrips.PushBack(at);
    DrawItem item;
    mesh->SetupDrawItemGeometry(item, mesh->mBaseMeshInstance, Mesh(), set);
    ASSERT_EQ(item.mPrimitives.GetSize(), 3);
    EXPECT_EQ(item.mPrimitives[0].mPrimitiveType, 5);
    EXPECT_EQ(item.mPrimitives[0].mStart, 10u);
    EXPECT_EQ(item.mPrimitives[0].mCount, 8u);
    EXPECT_EQ(item.mPrimitives[1].mStart, 0u);
    EXPECT_EQ(item.mPrimitives[1].mCount, 8u);
    EXPECT_EQ(item.mPrimitives[2].mPrimitiveType, 4);
    EXPECT_EQ(item.mPrimitives[2].mStart, 30u);
    EXPECT_EQ(item.mPrimitives[2].mCount, 4u);
    EXPECT_EQ(item.mMinIndex, 2u);
    EXPECT_EQ(item.mMaxIndex, 40u);
}

// The frame driver draws the scene's items; the view matrix the drawn item's effect receives is the
// active camera's.
TEST_F(MeshDrawTest, FrameDriverHandsTheActiveCamerasViewMatrix) {
    ASSERT_TRUE(mbDevice);
    constexpr int32_t kViewRegister = 8;
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    stored.mEffectType = 0;
    stored.mEffectFeatures = 0;
    stored.mEffectTechnique = GetEffectQuality();
    for (const uint32_t variant : {0u, 0x400u}) {
        C3EffectBinaryDataHlsl_D3D* const payload = SamplePayload(variant, 1);
        C3EffectBinaryDataCg::Pass& pass = payload->mPasses[0];
        pass.mVertexParameters.PushBack({eParam_sViewMatrix, kViewRegister});
        pass.mParameters.Add(eParam_sViewMatrix);
        stored.AddPayload(payload);
    }
    auto binary = std::make_unique<C3EffectBinary>();
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *binary));
    const String name = BuildEffectName(String("Mesh"), 0, GetEffectQuality()) + ".c3fxb";
    mCache.AddObject(name, binary.release(), GetMetaClassDescription<C3EffectBinary>());

    ASSERT_NE(MeshOf(MakeRenderableAgent("hero")), nullptr);
    mCamera.SetWorldPosition(Vector3(0.25f, 1.5f, -6.0f));
    mpScene->PushCamera(&mCamera);
    ASSERT_EQ(mpScene->GetActiveCamera(), &mCamera);
    // Cleared first, so that only this frame's draw can fill them.
    const float zeros[4 * 4] = {};
    ASSERT_TRUE(WriteShadowRegisters(eEffectStage_Vertex, kViewRegister, zeros, 4));
    RenderFrame::Draw();
    const Matrix4& view = mCamera.GetViewMatrix();
    for (int32_t r = 0; r < 4; ++r) {
        const float* const row = GetShadowRegister(eEffectStage_Vertex, kViewRegister + r);
        ASSERT_NE(row, nullptr);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(row[c], view.m[r][c]) << r << ", " << c;
    }
    // The camera's view: at (0.25, 1.5, -6) looking down +z, turned half a turn about y.
    EXPECT_EQ(view.m[3][0], 0.25f);
    EXPECT_EQ(view.m[3][1], -1.5f);
    EXPECT_EQ(view.m[3][2], -6.0f);
    mpScene->PopCamera(&mCamera);
}

// A skinned set binds its own block in slot 1: the pose's skinning matrices of its palette's bones in
// the shaders' row format; a set without bones keeps the object's scale-only block.
TEST_F(MeshDrawTest, SkinnedSetBindsThePosePaletteInSlotOne) {
    ASSERT_TRUE(mbDevice);
    MetaClassDescription* const skeletonType = GetMetaClassDescription<Skeleton>();
    auto* const resource = static_cast<Skeleton*>(skeletonType->New());
    *resource = MakeChainSkeleton(3);
    const Handle<Skeleton> skeletonHandle(mCache.AddObject(String("hero.skl"), resource, skeletonType));
    skeletonHandle.GetObject()->PrepareRuntimeData();
    D3DMesh* const skinned = new D3DMesh();
    skinned->mName = String("skinned.d3dmesh");
    skinned->mFlags.mFlags = D3DMesh::eDeformable;
    skinned->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    skinned->mTextures[0].PushBack(MeshTexture("skin.d3dtx", "skin"));
    for (const int32_t bones : {0, -1}) {
        D3DMesh::TriangleSet& set = skinned->mTriangleSets.PushBackDefault();
        set.mTxIndex[0] = 0;
        set.mBonePaletteIndex = bones;
    }
    DCArray<D3DMesh::PaletteEntry>& palette = skinned->mBonePalettes.PushBackDefault();
    for (const char* bone : {"bone1", "bone0"}) {
        D3DMesh::PaletteEntry& entry = palette.PushBackDefault();
        entry.mBoneName = Symbol(bone);
        entry.mNumVerts = 4;
    }
    mCache.AddObject(String("skinned.d3dmesh"), skinned, GetMetaClassDescription<D3DMesh>());
    Agent* const agent = MakeRenderableAgent("skinned", "skinned.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), skeletonHandle);
    ASSERT_NE(skeleton, nullptr);
    // bone1 lifted by 2: its skinning matrix moves by (0, 2, 0).
    skeleton->GetBone(1)->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
    AdvanceFrameCounter();

    const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(items[3].size(), 2u);
    const SkinningBlock* palettes = nullptr;
    const SkinningBlock* scaleOnly = nullptr;
    for (const SceneDrawItem* item : items[3]) {
        const ParameterBlockRef& ref = item->mBlocks[eParamGroup_Object];
        ASSERT_NE(ref.mpBlock, nullptr);
        const auto* const block = static_cast<const SkinningBlock*>(ref.mpBlock);
        EXPECT_EQ(ref.mVersion, block->mKey);
        (block->mPaletteCount > 0 ? palettes : scaleOnly) = block;
    }
    ASSERT_NE(palettes, nullptr);
    ASSERT_NE(scaleOnly, nullptr);
    ASSERT_EQ(palettes->mPaletteCount, 2);
    const auto row = [&](int r) {
        return std::vector<float>(palettes->mpPalette[r], palettes->mpPalette[r] + 4);
    };
    EXPECT_EQ(row(0), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(row(1), (std::vector<float>{0.0f, 1.0f, 0.0f, 2.0f})) << "bone1 lifted";
    EXPECT_EQ(row(4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f})) << "bone0 at rest";
    EXPECT_EQ(scaleOnly->mScale, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(scaleOnly->mKey, 0x1DF32090u);
    // The draw posed the skeleton and boxed the lifted bone for this frame.
    EXPECT_EQ(skeleton->GetLastPoseFrame(), GetFrameCounter());
    EXPECT_EQ(mesh->mSkinnedBoundsFrame, GetFrameCounter());
}

// Sets that bind no palette of their own share one object block per draw: the object's scale, no
// palette, keyed by the scale's bits (FNV-1 of (0.5, 2, 1.5), each float most significant byte first).
TEST_F(MeshDrawTest, UnskinnedSetsShareOneBlockOfTheObjectsScale) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->SetAxisScale(Vector3(0.5f, 2.0f, 1.5f));
    mesh->SetCull(false);
    const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(items[3].size(), 3u);
    const void* const shared = items[3][0]->mBlocks[eParamGroup_Object].mpBlock;
    ASSERT_NE(shared, nullptr);
    for (const SceneDrawItem* item : items[3]) {
        const ParameterBlockRef& ref = item->mBlocks[eParamGroup_Object];
        EXPECT_EQ(ref.mpBlock, shared);
        const auto* const block = static_cast<const SkinningBlock*>(ref.mpBlock);
        EXPECT_EQ(block->mScale, Vector3(0.5f, 2.0f, 1.5f));
        EXPECT_EQ(block->mPaletteCount, 0);
        EXPECT_EQ(block->mpPalette, nullptr);
        EXPECT_EQ(ref.mVersion, 0x1EBF4595u);
    }
}

// Rigid entries keep their own transform; a camera-facing entry keeps its place under the object's
// world transform and turns to face the camera whatever the object's own rotation.
TEST_F(MeshDrawTest, LocalTransformsOfRigidAndCameraFacingEntries) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->ComputeLocalTransforms(Mesh(), &mCamera), nullptr) << "no palettes";

    constexpr float kHalfRoot2 = 0.70710678f;
    DCArray<D3DMesh::LocalTransformEntry>& palette = Mesh().mLocalTransformPalettes.PushBackDefault();
    D3DMesh::LocalTransformEntry rigid;
    rigid.mTransform.mRot = Quaternion(kHalfRoot2, 0.0f, 0.0f, kHalfRoot2); // a quarter turn about x
    rigid.mTransform.mTrans = Vector3(1.0f, 2.0f, 3.0f);
    rigid.mCameraFacingType = 5;
    palette.PushBack(rigid);
    D3DMesh::LocalTransformEntry facing = rigid;
    facing.mTransform.mTrans = Vector3(0.0f, 1.0f, 0.0f);
    facing.mCameraFacingType = 1;
    palette.PushBack(facing);
    // The object turned a quarter about y.
    mesh->mWorldTransform.mRot = Quaternion(0.0f, kHalfRoot2, 0.0f, kHalfRoot2);
    mesh->mWorldTransform.mTrans = Vector3(4.0f, 0.0f, 0.0f);

    // Scratch memory is the main thread's.
    RecordMainThread();
    const int mark = FastTempBuffer::GetMark();
    Matrix4* const* const palettes = mesh->ComputeLocalTransforms(Mesh(), &mCamera);
    ASSERT_NE(palettes, nullptr);
    const Matrix4& a = palettes[0][0];
    // Rows: x stays, y becomes z, z becomes -y; then the translation.
    const float rigidRows[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], rigidRows[r][c], 1e-5f) << r << ", " << c;

    const Matrix4& b = palettes[0][1];
    // Its place: the entry's own position, in the object's frame.
    EXPECT_NEAR(b.m[3][0], 0.0f, 1e-5f);
    EXPECT_NEAR(b.m[3][1], 1.0f, 1e-5f);
    EXPECT_NEAR(b.m[3][2], 0.0f, 1e-5f);
    // Its rotation under the object's world rotation is the upright facing of a camera looking down +z:
    // half a turn about y, the same for any turn of the object.
    Matrix4 world;
    Matrix4::RotationTranslation(world, mesh->mWorldTransform.mRot, Vector3());
    const Matrix4 turned = b * world;
    const float facingRows[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(turned.m[r][c], facingRows[r][c], 1e-5f) << r << ", " << c;
    FastTempBuffer::Release(mark);
}

// An outlined set adds its outline item, sorted apart from every layer, and its screen-space outline
// follows the camera at every draw, not only when the material is rebuilt.
TEST_F(MeshDrawTest, OutlineItemAndItsScreenSpaceScale) {
    ASSERT_TRUE(mbDevice);
    Mesh().mTriangleSets[2].mFlags.mFlags = 0x200000;
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    // Depths between the set's outline depth limits (2 and 5).
    mCamera.SetWorldPosition(Vector3(0.0f, 1.0f, -3.0f));
    std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(items[3].size(), 4u) << "three main items and the outline";
    const SceneDrawItem* outline = nullptr;
    for (const SceneDrawItem* item : items[3])
        if (item->mSortKey == MakeSortKeyGrouped(0, -32768, 0))
            outline = item;
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(Field(outline, eRS_DepthWrite), 1u);
    const float nearScale = mesh->mBaseMeshInstance.mTriangleSets[2].mMaterialBlock.mOutlineScale;
    mCamera.SetWorldPosition(Vector3(0.0f, 1.0f, -4.5f));
    items = Draw(*mesh, 0x08, &mCamera);
    const float farScale = mesh->mBaseMeshInstance.mTriangleSets[2].mMaterialBlock.mOutlineScale;
    EXPECT_NE(nearScale, farScale);
    EXPECT_EQ(mesh->mBaseMeshInstance.mTriangleSets[0].mMaterialBlock.mOutlineScale, 0.0f) << "not outlined";
}

// A moved agent's mesh follows at its next draw: the transform its lighting uses and the world bounds
// the shadow passes read.
TEST_F(MeshDrawTest, MovedAgentIsFollowedAtTheNextDraw) {
    ASSERT_TRUE(mbDevice);
    Agent* const agent = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    Draw(*mesh, 0x08, &mCamera);
    agent->GetNode()->SetLocalPosition(Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_TRUE(mesh->mbTransformChanged);
    Draw(*mesh, 0x08, &mCamera);
    EXPECT_FALSE(mesh->mbTransformChanged);
    EXPECT_EQ(mesh->mWorldMatrix.m[3][0], 1.0f);
    EXPECT_EQ(mesh->mWorldMatrix.m[3][2], 2.0f);
    // The box (-1, 0, -1)..(1, 2, 1) centred at (0, 1, 0), moved.
    EXPECT_EQ(mesh->GetRenderValues().mWorldCentre.x, 1.0f);
    EXPECT_EQ(mesh->GetRenderValues().mWorldCentre.y, 1.0f);
    EXPECT_EQ(mesh->GetRenderValues().mWorldCentre.z, 2.0f);
}

// The shadow passes find a scaled object by its scaled box.
TEST_F(MeshDrawTest, ShadowPassesReadTheScaledBox) {
    ASSERT_TRUE(mbDevice);
    Agent* const agent = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->SetGlobalScale(2.0f);
    agent->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 3.0f));
    Draw(*mesh, 0x08, &mCamera);
    // The box (-1, 0, -1)..(1, 2, 1) doubled: centre (0, 2, 0), moved to z 3.
    const MeshRenderValues& values = mesh->GetRenderValues();
    EXPECT_EQ(values.mWorldCentre.y, 2.0f);
    EXPECT_EQ(values.mWorldCentre.z, 3.0f);
    float top = 0.0f, nearest = 100.0f;
    for (const Vector3& corner : values.mWorldCorners) {
        top = std::max(top, corner.y);
        nearest = std::min(nearest, corner.z);
    }
    EXPECT_EQ(top, 4.0f);
    EXPECT_EQ(nearest, 1.0f);
}

// The diffuse texture instance's move and scale (with the mesh's diffuse scale) become the texture
// block's first transform; a set with camera-space coordinates gets the screen-space zoom instead.
TEST_F(MeshDrawTest, TextureCoordinatesOfTheDiffuseSlot) {
    ASSERT_TRUE(mbDevice);
    Mesh().mDiffuseScale = Vector2(2.0f, 1.0f);
    Mesh().mTriangleSets[1].mUVGenMode = 1;
    Mesh().mTriangleSets[1].mUVScreenSpaceScaling = 0.75f;
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_EQ(mesh->mTextureInstances[0].GetSize(), 2);
    RenderObject_Mesh::TextureInstance& skin = mesh->mTextureInstances[0][0];
    skin.mMoveU = 0.25f;
    skin.mScaleV = 3.0f;
    Draw(*mesh, 0x08, &mCamera);
    const TextureParameterBlock& moved = mesh->mBaseMeshInstance.mTriangleSets[0].mTextureBlock;
    EXPECT_EQ(moved.mMode, 0);
    EXPECT_FLOAT_EQ(moved.mTransform0[0], 2.0f);
    EXPECT_FLOAT_EQ(moved.mTransform0[3], 3.0f);
    EXPECT_FLOAT_EQ(moved.mTranslations[0], 0.25f);
    EXPECT_FLOAT_EQ(moved.mTranslations[1], 0.0f);
    const TextureParameterBlock& zoomed = mesh->mBaseMeshInstance.mTriangleSets[1].mTextureBlock;
    EXPECT_EQ(zoomed.mMode, 1);
    EXPECT_FLOAT_EQ(zoomed.mZoomScaling, 0.75f);
    EXPECT_EQ(zoomed.mpObject, static_cast<RenderAgent*>(mesh->GetAgent()));
}

// A camera made where a deleted one stood is another camera: the view jumps.
TEST_F(MeshDrawTest, ACameraInTheSameMemoryIsStillASwitch) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    alignas(Camera) unsigned char storage[sizeof(Camera)];
    const auto makeCamera = [&storage] {
        Camera* const camera = new (storage) Camera();
        camera->SetWorldPosition(Vector3(0.0f, 1.0f, -5.0f));
        camera->SetFOV(50.0f);
        camera->SetNearClip(0.1f);
        camera->SetFarClip(100.0f);
        camera->mFXMotionBlurActive = true;
        return camera;
    };
    Camera* camera = makeCamera();
    for (int i = 0; i < 41; ++i)
        Draw(*mesh, 0x18, camera);
    EXPECT_EQ(mesh->mMotionBlurHoldFrames, 0);
    camera->~Camera();
    camera = makeCamera();
    const std::vector<Items> items = Draw(*mesh, 0x18, camera);
    EXPECT_EQ(mesh->mMotionBlurHoldFrames, 39);
    EXPECT_TRUE(items[4].empty());
    camera->~Camera();
}

// Two lamps of the mesh's group light its sets in the order of its light choice, not of the group: the
// nearer lamp, added last, comes first. Turning it off makes the next draw choose again and leaves the
// further lamp alone in the lighting block.
TEST_F(MeshDrawTest, LightingBlockFollowsTheLightChoice) {
    ASSERT_TRUE(mbDevice);
    const auto makeLamp = [&](const char* name, const Vector3& position) {
        Handle<PropertySet> set = MakeSet(std::string(name) + ".prop", {"module_light.prop"});
        set.GetObject()->SetKeyValue(Symbol("Light Min Distance"), 1.0f);
        set.GetObject()->SetKeyValue(Symbol("Light Max Distance"), 20.0f);
        return mpScene->CreateAgent(String(name), set, position, Quaternion(), true);
    };
    Agent* const far = makeLamp("far_lamp", Vector3(0.0f, 6.0f, 0.0f));
    Agent* const near = makeLamp("near_lamp", Vector3(0.0f, 1.5f, 0.0f));
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    const LightInstance* const farLight = LightInstance::FindForAgent(*far);
    const LightInstance* const nearLight = LightInstance::FindForAgent(*near);
    ASSERT_NE(farLight, nullptr);
    ASSERT_NE(nearLight, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    LightGroupInstance& instance = mesh->mLightGroupInstances[0];
    ASSERT_NE(instance.GetLightGroup(), nullptr);
    ASSERT_EQ(instance.GetLightGroup()->GetLights().GetSize(), 2);
    EXPECT_EQ(instance.GetLightGroup()->GetLights()[0], &farLight->GetRenderLight()) << "the group's order";
    // Larger than 3 units: both lamps light it at full weight whatever the shading mode.
    instance.mRadius = 4.0f;

    const auto firstLitBlock = [&](const std::vector<Items>& items) -> const LightParameterBlock* {
        for (const SceneDrawItem* item : items[3])
            if (item->mBlocks[eParamGroup_Lights].mpBlock)
                return static_cast<const LightParameterBlock*>(item->mBlocks[eParamGroup_Lights].mpBlock);
        return nullptr;
    };
    std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
    EXPECT_FALSE(instance.mbChooseAgain);
    const LightParameterBlock* block = firstLitBlock(items);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->mLights[0].mpLight, &nearLight->GetRenderLight());
    EXPECT_EQ(block->mLights[1].mpLight, &farLight->GetRenderLight());
    EXPECT_EQ(block->mLights[2].mpLight, nullptr);
    EXPECT_FLOAT_EQ(block->mLights[0].mFactor, 1.0f);
    EXPECT_FLOAT_EQ(block->mLights[1].mFactor, 1.0f);

    near->GetAgentProps().GetObject()->SetKeyValue(Symbol("Light Turned On"), false);
    PropertySet::ProcessModifiedSets();
    ASSERT_TRUE(instance.mbChooseAgain);
    items = Draw(*mesh, 0x08, &mCamera);
    EXPECT_FALSE(instance.mbChooseAgain);
    block = firstLitBlock(items);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->mLights[0].mpLight, &farLight->GetRenderLight());
    EXPECT_EQ(block->mLights[1].mpLight, nullptr);
}

} // namespace
} // namespace cvtest
