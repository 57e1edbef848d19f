// The mesh shading script functions over the mesh render-object tests' game: a painter whose mesh
// "easel.d3dmesh" draws paint.d3dtx and wood.d3dtx (triangle sets using 0, 1 and none), with stone.d3dtx
// loadable besides.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "app/GameEngine.h"
#include "object/MetaHandle.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/RenderDevice.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "tests/renderobj/MeshDrawTestSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshShaderFunctions : public MeshRenderObjectTest {
protected:
    MeshShaderFunctions() {
        for (const char* name : {"paint.d3dtx", "wood.d3dtx", "stone.d3dtx"}) {
            C3Texture* const texture = new C3Texture();
            texture->mName = String(name); // as a texture read from its file
            mCache.AddObject(String(name), texture, GetMetaClassDescription<C3Texture>());
        }
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("easel.d3dmesh");
        mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
        mesh->mTextures[0].PushBack(MeshTexture("paint.d3dtx", "paint"));
        mesh->mTextures[0].PushBack(MeshTexture("wood.d3dtx", "wood"));
        for (const int32_t diffuse : {0, 1, -1})
            mesh->mTriangleSets.PushBackDefault().mTxIndex[0] = diffuse;
        mCache.AddObject(String("easel.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
        mpPainter = MakeRenderableAgent("painter", "easel.d3dmesh");
        MakeRenderableAgent("ghost", "");
        mpObject = MeshOf(mpPainter);
        StartScripts();
        TakeLines();
    }
    RenderObject_Mesh::TextureInstance& Diffuse(int i) {
        mpObject->PrepareToDraw();
        return mpObject->mTextureInstances[0][i];
    }
    std::string Shown(int i) { return Diffuse(i).mhCurrentTexture.GetObjectName().c_str(); }
    D3DMesh& Easel() { return *Handle<D3DMesh>(String("easel.d3dmesh")).GetObject(); }

    Agent* mpPainter = nullptr;
    RenderObject_Mesh* mpObject = nullptr;
};

// With paint shown twice, each transform value reaches only the first instance showing it.
TEST_F(MeshShaderFunctions, TransformValuesReachTheFirstInstanceShowingTheTexture) {
    ASSERT_NE(mpObject, nullptr);
    Eval("ShaderOverrideTexture('painter', 'wood.d3dtx', 'paint.d3dtx')");
    ASSERT_EQ(Shown(1), "paint.d3dtx");
    const struct {
        const char* function;
        float RenderObject_Mesh::TextureInstance::*member;
    } cases[] = {
        {"ShaderSetMoveU", &RenderObject_Mesh::TextureInstance::mMoveU},
        {"ShaderSetMoveV", &RenderObject_Mesh::TextureInstance::mMoveV},
        {"ShaderSetScaleU", &RenderObject_Mesh::TextureInstance::mScaleU},
        {"ShaderSetScaleV", &RenderObject_Mesh::TextureInstance::mScaleV},
        {"ShaderSetRotate", &RenderObject_Mesh::TextureInstance::mRotate},
    };
    for (const auto& c : cases) {
        const float second = Diffuse(1).*c.member;
        Eval(std::string(c.function) + "('painter', 'paint.d3dtx', 0.3)");
        EXPECT_FLOAT_EQ(Diffuse(0).*c.member, 0.3f) << c.function;
        EXPECT_EQ(Diffuse(1).*c.member, second) << c.function;
    }
    // A texture no instance shows, or one that does not load, changes nothing.
    Eval("ShaderSetMoveU('painter', 'stone.d3dtx', 0.9) ShaderSetMoveU('painter', 'nowhere.d3dtx', 0.9)"
         "ShaderSetMoveU('ghost', 'paint.d3dtx', 0.9)");
    EXPECT_FLOAT_EQ(Diffuse(0).mMoveU, 0.3f);
}

// A swap finds the instance by what it shows, an override by its own texture; a swapped instance is found
// by the new texture afterwards; hiding marks the instance as held by the script.
TEST_F(MeshShaderFunctions, SwapOverrideAndHide) {
    ASSERT_NE(mpObject, nullptr);
    Eval("ShaderSwapTexture('painter', 'paint.d3dtx', 'stone.d3dtx')");
    EXPECT_EQ(Shown(0), "stone.d3dtx");
    EXPECT_TRUE(Diffuse(0).mbTextureSet);
    Eval("ShaderSetMoveV('painter', 'paint.d3dtx', 0.5)");
    EXPECT_EQ(Diffuse(0).mMoveV, 0.0f);
    Eval("ShaderSetMoveV('painter', 'stone.d3dtx', 0.5)");
    EXPECT_FLOAT_EQ(Diffuse(0).mMoveV, 0.5f);
    // The old name no longer shows anywhere: the swap finds nothing.
    Eval("ShaderSwapTexture('painter', 'paint.d3dtx', 'wood.d3dtx')");
    EXPECT_EQ(Shown(0), "stone.d3dtx");
    // The override finds it by its own texture; the old texture need not load.
    Eval("ShaderOverrideTexture('painter', 'paint.d3dtx', 'wood.d3dtx')");
    EXPECT_EQ(Shown(0), "wood.d3dtx");

    Eval("ShaderHideTexture('painter', 'wood.d3dtx', true)");
    EXPECT_TRUE(Diffuse(0).mbHidden) << "the first instance showing wood";
    EXPECT_FALSE(Diffuse(1).mbHidden);
    Eval("ShaderSetRenderScale('painter', 'wood.d3dtx', {x = 2, y = 3, z = 4})");
    EXPECT_EQ(Diffuse(0).mRenderScale, (Vector3{2.0f, 3.0f, 4.0f}));
    Eval("ShaderSetRenderScale('painter', 'wood.d3dtx', 'no table')");
    EXPECT_EQ(Diffuse(0).mRenderScale, (Vector3{0.0f, 0.0f, 0.0f}));
}

// Replacing every diffuse texture answers the mesh's own names; the table puts them back, the script
// marks staying; extra values, non-tables and agents without a mesh object do nothing.
TEST_F(MeshShaderFunctions, OverrideAllAndRestore) {
    ASSERT_NE(mpObject, nullptr);
    EXPECT_EQ(
        Eval("saved = ShaderOverrideAllTextures('painter', 'stone.d3dtx') return table.concat(saved, ',')"),
        "paint.d3dtx,wood.d3dtx");
    EXPECT_EQ(Shown(0), "stone.d3dtx");
    EXPECT_EQ(Shown(1), "stone.d3dtx");
    Eval("ShaderRestoreAllTexturesFromTable('painter', saved)");
    EXPECT_EQ(Shown(0), "paint.d3dtx");
    EXPECT_EQ(Shown(1), "wood.d3dtx");
    EXPECT_TRUE(Diffuse(0).mbTextureSet);
    EXPECT_TRUE(Diffuse(1).mbTextureSet);

    Eval("ShaderRestoreAllTexturesFromTable('painter', {'wood.d3dtx', 'paint.d3dtx', 'stone.d3dtx'})");
    EXPECT_EQ(Shown(0), "wood.d3dtx");
    EXPECT_EQ(Shown(1), "paint.d3dtx");
    Eval("ShaderRestoreAllTexturesFromTable('painter', 'stone.d3dtx')");
    EXPECT_EQ(Shown(0), "wood.d3dtx");
    EXPECT_EQ(Eval("return #ShaderOverrideAllTextures('ghost', 'stone.d3dtx')"), "0");
    EXPECT_EQ(Eval("return #ShaderOverrideAllTextures('nobody', 'stone.d3dtx')"), "0");
}

// The outline colours live on the mesh resource: a second override answers the first one's colours, the
// table restores them, and one texture's triangle sets change by name without letter case.
TEST_F(MeshShaderFunctions, ToonOutlineColors) {
    ASSERT_NE(mpObject, nullptr);
    const std::string first =
        Eval("local t = ShaderOverrideAllToonOutlineColors('painter', {r = 0.25, g = 0.5, b = "
             "0.75, a = 1}) return #t .. ' ' .. t[1].r .. ',' .. t[1].g .. ',' .. t[3].a");
    EXPECT_EQ(first, "3 1,0,1");
    EXPECT_EQ(Eval("saved = ShaderOverrideAllToonOutlineColors('painter', 'red') "
                   "return saved[2].r .. ',' .. saved[2].g .. ',' .. saved[2].b"),
              "0.25,0.5,0.75");
    EXPECT_EQ(Easel().mTriangleSets[0].mToonOutlineColor, (Color{0.0f, 0.0f, 0.0f, 1.0f}));
    Eval("ShaderRestoreAllToonOutlineColorsFromTable('painter', {saved[1], 7})");
    EXPECT_EQ(Easel().mTriangleSets[0].mToonOutlineColor, (Color{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(Easel().mTriangleSets[1].mToonOutlineColor, (Color{0.0f, 0.0f, 0.0f, 1.0f}));

    Eval("ShaderSetToonOutlineColor('painter', 'WOOD.d3dtx', {r = 0, g = 1, b = 0, a = 1})");
    EXPECT_EQ(Easel().mTriangleSets[0].mToonOutlineColor, (Color{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(Easel().mTriangleSets[1].mToonOutlineColor, (Color{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Easel().mTriangleSets[2].mToonOutlineColor, (Color{0.0f, 0.0f, 0.0f, 1.0f}));
    Eval("ShaderRestoreAllToonOutlineColorsFromTable('painter', 5)");
    EXPECT_EQ(Easel().mTriangleSets[1].mToonOutlineColor, (Color{0.0f, 1.0f, 0.0f, 1.0f}));
}

// A negative constant alpha is stored as given (the render object switches it off); without a mesh
// object nothing is written and the average alpha reads 0.9.
TEST_F(MeshShaderFunctions, ConstantAlphaAndAverageWithoutMesh) {
    ASSERT_NE(mpObject, nullptr);
    PropertySet* const runtime = mpPainter->GetRuntimeProps().GetObject();
    ASSERT_NE(runtime, nullptr);
    float stored = 0.0f;
    EXPECT_FALSE(runtime->GetKeyValue(Symbol("Render Constant Alpha"), stored, false));
    Eval("ShaderSetAlphaBuffer('painter', 0.3)");
    PropertySet::ProcessModifiedSets();
    ASSERT_TRUE(runtime->GetKeyValue(Symbol("Render Constant Alpha"), stored, false));
    EXPECT_FLOAT_EQ(stored, 0.3f);
    EXPECT_TRUE(mpObject->IsForcedAlpha());
    Eval("ShaderSetAlphaBuffer('painter', -0.5)");
    PropertySet::ProcessModifiedSets();
    ASSERT_TRUE(runtime->GetKeyValue(Symbol("Render Constant Alpha"), stored, false));
    EXPECT_EQ(stored, -0.5f);
    EXPECT_FALSE(mpObject->IsForcedAlpha());
    // An agent without a mesh object gets no key, and its average alpha reads 0.9.
    Agent* const rock =
        mpScene->CreateAgent(String("rock"), MakeSet("rock.prop"), Vector3(), Quaternion(), false);
    ASSERT_NE(rock, nullptr);
    ASSERT_EQ(MeshOf(rock), nullptr);
    Eval("ShaderSetAlphaBuffer('rock', 0.3)");
    EXPECT_FALSE(
        rock->GetRuntimeProps().GetObject()->GetKeyValue(Symbol("Render Constant Alpha"), stored, false));
    EXPECT_EQ(Eval("return string.format('%.2f', ShaderGetAverageAlphaBuffer('rock'))"), "0.90");

    EXPECT_EQ(Eval("return string.format('%.2f', ShaderGetAverageAlphaBuffer('nobody'))"), "0.90");
    EXPECT_EQ(Eval("ShaderAdjustAlphaBuffer('painter', {x = 1, y = 2, z = 3}, 1, 2) return 1"), "1");
    EXPECT_TRUE(TakeReports("ScriptError").empty());
}

// Vertex colours whose alphas are all 255 average to 1.0 (vertex buffers need the recording device).
using MeshShaderAlpha = MeshDrawTest;
TEST_F(MeshShaderAlpha, AverageAlphaOfOpaqueVertices) {
    ASSERT_TRUE(mbDevice);
    AddColouredMesh("opaque.d3dmesh", 4, std::vector<uint8_t>(4, 255));
    ASSERT_NE(MeshOf(MakeRenderableAgent("statue", "opaque.d3dmesh")), nullptr);
    StartScripts();
    EXPECT_EQ(Eval("return ShaderGetAverageAlphaBuffer('statue')"), "1");
}

// A texture over the whole screen is drawn and presented at once on the recording device; while a scene is
// open on the device, or for a texture that does not load, nothing is drawn.
using FullscreenTextureScript = MeshDrawTest;
TEST_F(FullscreenTextureScript, DrawsAndPresentsOutsideAScene) {
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(GameEngine::GetGameWindow(), nullptr);
    mCache.AddObject(String("loading.d3dtx"), new C3Texture(), GetMetaClassDescription<C3Texture>());
    StartScripts();
    platform::CallLog& log = mpBackend->GetLog();
    log.Clear();
    Eval("RenderFullscreenTexture('loading.d3dtx', true)");
    EXPECT_EQ(log.Filter(platform::GraphicsCall::BeginScene).size(), 1u);
    EXPECT_EQ(log.Filter(platform::GraphicsCall::Present).size(), 1u);

    log.Clear();
    Eval("RenderFullscreenTexture('nowhere.d3dtx')");
    EXPECT_EQ(log.Filter(platform::GraphicsCall::Present).size(), 0u);
    ASSERT_TRUE(RenderDevice::BeginScene());
    log.Clear();
    Eval("RenderFullscreenTexture('loading.d3dtx')");
    EXPECT_EQ(log.Filter(platform::GraphicsCall::Present).size(), 0u);
    RenderDevice::EndScene();
}

} // namespace
} // namespace cvtest
