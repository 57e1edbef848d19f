// The mesh and texture resource script functions over the mesh render-object tests' game: the resources
// "vase.d3dmesh" (three triangle sets, the first drawing glaze.d3dtx), "bare.d3dmesh" (its first set draws
// nothing), "glaze.d3dtx" of one mip level and "marble.d3dtx" of four.
#include <gtest/gtest.h>

#include <string>

#include "object/MetaHandle.h"
#include "render/C3SamplerStateBlock.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "tests/renderobj/MeshDrawTestSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshTextureFunctions : public MeshRenderObjectTest {
protected:
    MeshTextureFunctions() {
        mpGlaze = AddTexture("glaze.d3dtx", 1);
        mpMarble = AddTexture("marble.d3dtx", 4);
        mpVase = AddMesh("vase.d3dmesh", {0, 1, -1});
        AddMesh("bare.d3dmesh", {-1, 0});
        StartScripts();
        TakeLines();
    }
    C3Texture* AddTexture(const char* name, uint32_t mips) {
        C3Texture* const texture = new C3Texture();
        texture->mName = String(name);
        texture->mNumMipLevels = mips;
        mCache.AddObject(String(name), texture, GetMetaClassDescription<C3Texture>());
        return texture;
    }
    D3DMesh* AddMesh(const char* name, std::initializer_list<int32_t> diffuse) {
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String(name);
        mesh->mTextures[0].PushBack(MeshTexture("glaze.d3dtx", "glaze"));
        for (const int32_t index : diffuse)
            mesh->mTriangleSets.PushBackDefault().mTxIndex[0] = index;
        mCache.AddObject(String(name), mesh, GetMetaClassDescription<D3DMesh>());
        return mesh;
    }

    C3Texture* mpGlaze = nullptr;
    C3Texture* mpMarble = nullptr;
    D3DMesh* mpVase = nullptr;
};

// The count comes after every argument passed: one argument gives two results, two give three; a mesh
// that does not load counts 0.
TEST_F(MeshTextureFunctions, VertexCountFollowsTheArguments) {
    const int32_t count = mpVase->GetVertexCount();
    EXPECT_EQ(Eval("local a, b = MeshGetVertCount('vase.d3dmesh') return a .. '|' .. b"),
              "vase.d3dmesh|" + std::to_string(count));
    EXPECT_EQ(Eval("return select('#', MeshGetVertCount('vase.d3dmesh', 7))"), "3");
    EXPECT_EQ(Eval("local a, b, c = MeshGetVertCount('vase.d3dmesh', 7) return b .. '|' .. c"),
              "7|" + std::to_string(count));
    EXPECT_EQ(Eval("local a, b = MeshGetVertCount('nowhere.d3dmesh') return b"), "0");
}

// The mode reaches every triangle set (0 unless exactly two arguments); reading checks the index.
TEST_F(MeshTextureFunctions, AlphaModes) {
    Eval("MeshSetAlphaMode('vase.d3dmesh', 5)");
    for (const D3DMesh::TriangleSet& set : mpVase->mTriangleSets)
        EXPECT_EQ(set.mAlphaMode, 5);
    EXPECT_EQ(Eval("return MeshGetAlphaMode('vase.d3dmesh', 2)"), "5");
    Eval("MeshSetAlphaMode('vase.d3dmesh', 6, 'extra')");
    EXPECT_EQ(Eval("return MeshGetAlphaMode('vase.d3dmesh', 0)"), "0");
    Eval("MeshSetAlphaMode('vase.d3dmesh', 8) MeshSetAlphaMode('vase.d3dmesh')");
    EXPECT_EQ(mpVase->mTriangleSets[1].mAlphaMode, 0);
    for (const char* call : {"MeshGetAlphaMode('vase.d3dmesh', 3)", "MeshGetAlphaMode('vase.d3dmesh', -1)",
                             "MeshGetAlphaMode('nowhere.d3dmesh', 0)"})
        EXPECT_EQ(Eval(std::string("return ") + call), "nil") << call;
}

// The first triangle set's diffuse texture as a resource object; nil when it has none or the mesh does
// not load; the setter changes nothing.
TEST_F(MeshTextureFunctions, DiffuseTexture) {
    EXPECT_EQ(Eval("return MeshGetDiffuseTexture('vase.d3dmesh') ~= nil"), "true");
    EXPECT_EQ(Eval("return TextureGetMipMapping(MeshGetDiffuseTexture('vase.d3dmesh'))"), "false");
    EXPECT_EQ(Eval("return MeshGetDiffuseTexture('bare.d3dmesh')"), "nil");
    EXPECT_EQ(Eval("return MeshGetDiffuseTexture('nowhere.d3dmesh')"), "nil");
    Eval("MeshSetDiffuseTexture('vase.d3dmesh', 'marble.d3dtx')");
    EXPECT_EQ(mpVase->mTextures[0][0].mName.GetObjectName(), String("glaze.d3dtx"));
}

// One mip level is no mip-mapping, four are; filtering writes the sampler word's filter field.
TEST_F(MeshTextureFunctions, MipMappingAndFiltering) {
    EXPECT_EQ(Eval("return TextureGetMipMapping('glaze.d3dtx')"), "false");
    EXPECT_EQ(Eval("return TextureGetMipMapping('marble.d3dtx')"), "true");
    EXPECT_EQ(Eval("return TextureGetMipMapping('nowhere.d3dtx')"), "nil");
    EXPECT_EQ(mpMarble->mSamplerState.mData, 0x111u);
    Eval("TextureSetFiltering('marble.d3dtx', false)");
    EXPECT_EQ(mpMarble->mSamplerState.mData, 0x011u);
    Eval("TextureSetFiltering('marble.d3dtx', 1)");
    EXPECT_EQ(mpMarble->mSamplerState.mData, 0x111u);
}

// The functions without effect answer their constants.
TEST_F(MeshTextureFunctions, ConstantResults) {
    EXPECT_EQ(Eval("local c = TextureGetPixel('glaze.d3dtx', 3, 4) return c.r .. c.g .. c.b .. c.a"), "0001");
    EXPECT_EQ(
        Eval("return TextureTestCollision('glaze.d3dtx', {x = 0, y = 0}, {x = 1, y = 1}, 'marble.d3dtx', "
             "{x = 0, y = 0}, {x = 1, y = 1})"),
        "0");
    EXPECT_EQ(Eval("return TextureTestCollision2('glaze.d3dtx', 'marble.d3dtx', {x = 0, y = 0}, 3)"), "0");
    EXPECT_EQ(Eval("return Photo_IsSlotUsed(1)"), "false");
    EXPECT_EQ(Eval("return Photo_IsPhotoReady()"), "false");
    EXPECT_EQ(Eval("return Photo_GetPhotoTexture(2)"), "nil");
    for (const char* call : {"Photo_CapturePhoto(1)", "Photo_SavePhotos()", "Photo_LoadPhotos('x')"})
        EXPECT_EQ(Eval(std::string("return select('#', ") + call + ")"), "0") << call;
    EXPECT_TRUE(TakeReports("ScriptError").empty());
}

// A mesh of 4 vertices (its buffers need the recording device) counts 4.
using MeshVertexCount = MeshDrawTest;
TEST_F(MeshVertexCount, CountOfAMeshWithVertices) {
    ASSERT_TRUE(mbDevice);
    AddColouredMesh("cup.d3dmesh", 4, {});
    StartScripts();
    EXPECT_EQ(Eval("local a, b, c = MeshGetVertCount('cup.d3dmesh', 'x') return a .. '|' .. b .. '|' .. c"),
              "cup.d3dmesh|x|4");
}

} // namespace
} // namespace cvtest
