// A mesh texture that shows a scene drawn through a camera: the mesh draw updates its render texture
// (the scene it joins, the camera it finds, the target it takes for the frame, sized from the camera's
// aspect ratio), the texture block of the set shows the target, a nested draw updates nothing, and the
// frame's end gives the target back.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/Quaternion.h"
#include "object/PropertySet.h"
#include "platform/graphics/GraphicsStructs.h"
#include "render/C3RenderTarget.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetPool.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/frame/FrameSeams.h"
#include "render/objects/RenderTexture.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

class MeshRenderTextureTest : public MeshDrawTest {
protected:
    // An agent of the scene carrying a camera of that aspect ratio as its node's object data.
    Camera* AddCameraAgent(const char* name, float aspect) {
        Agent* const agent = mpScene->CreateAgent(String(name), MakeSet(std::string(name) + ".prop"),
                                                  Vector3(), Quaternion(), true);
        if (!agent)
            return nullptr;
        auto* const camera = new Camera();
        camera->SetAspectRatio(aspect);
        return agent->GetNode()->AddObjData<Camera>(camera, Symbol());
    }
    static uint32_t Width(const RenderTexture& texture) { return texture.GetRenderTarget()->GetWidth(); }
    static uint32_t Height(const RenderTexture& texture) { return texture.GetRenderTarget()->GetHeight(); }
};

// Without a camera agent the texture joins the fallback scene but takes no target; once the camera is
// found, a target of the size's width and the camera's aspect ratio; at most one per frame.
TEST_F(MeshRenderTextureTest, TargetSizedByTheCamera) {
    ASSERT_TRUE(mbDevice);
    RenderTexture texture;
    texture.SetCameraName(Symbol("mirror_cam"));
    texture.Update(mpScene);
    EXPECT_EQ(texture.GetScene(), mpScene);
    EXPECT_EQ(mpScene->GetRenderTextures().GetCount(), 1);
    EXPECT_EQ(texture.GetRenderTarget(), nullptr) << "no camera agent yet";

    Camera* const camera = AddCameraAgent("mirror_cam", 1.7777778f);
    ASSERT_NE(camera, nullptr);
    texture.Update(mpScene);
    EXPECT_EQ(texture.GetCamera(), camera);
    ASSERT_NE(texture.GetRenderTarget(), nullptr);
    EXPECT_EQ(Width(texture), 512u);
    EXPECT_EQ(Height(texture), 288u);
    C3RenderTarget* const held = texture.GetRenderTarget();
    texture.SetSize(256);
    texture.Update(mpScene);
    EXPECT_EQ(texture.GetRenderTarget(), held) << "one target a frame";

    SceneTextureView view;
    texture.GetTextureView(view);
    EXPECT_EQ(view.mpTarget, held);
    EXPECT_EQ(view.mpCamera, camera);
    EXPECT_EQ(view.mpDrawLists, &texture.GetDrawLists());

    // The frame's end gives it back; a tiny size and a wide camera get the smallest target.
    texture.ResetDrawLists();
    EXPECT_EQ(texture.GetRenderTarget(), nullptr);
    camera->SetAspectRatio(2.0f);
    texture.SetSize(8);
    texture.Update(mpScene);
    ASSERT_NE(texture.GetRenderTarget(), nullptr);
    EXPECT_EQ(Width(texture), 16u);
    EXPECT_EQ(Height(texture), 16u);
    texture.ResetDrawLists();
}

// "Render Size" beyond the device's largest texture takes the largest side, and so does a height that a
// tall camera would make larger; a size below the smallest takes the smallest.
TEST_F(MeshRenderTextureTest, TargetFitsTheDevice) {
    ASSERT_TRUE(mbDevice);
    const uint32_t largestWidth = RenderDevice::GetCaps().MaxTextureWidth;
    const uint32_t largestHeight = RenderDevice::GetCaps().MaxTextureHeight;
    ASSERT_GE(largestWidth, 1024u);
    ASSERT_GE(largestHeight, 1024u);
    Camera* const camera = AddCameraAgent("mirror_cam", 2.0f);
    ASSERT_NE(camera, nullptr);
    struct Case {
        int32_t size;
        float aspect;
        uint32_t width, height;
    };
    const Case cases[] = {
        {1000000, 2.0f, largestWidth, largestWidth / 2},
        {1000, 0.25f, 1000, std::min(4000u, largestHeight)},
        {-5, 0.5f, 16, 32},
    };
    for (const Case& c : cases) {
        RenderTexture texture;
        texture.SetCameraName(Symbol("mirror_cam"));
        texture.SetSize(c.size);
        camera->SetAspectRatio(c.aspect);
        texture.Update(mpScene);
        ASSERT_NE(texture.GetRenderTarget(), nullptr) << c.size;
        EXPECT_EQ(Width(texture), c.width) << c.size;
        EXPECT_EQ(Height(texture), c.height) << c.size;
        texture.ResetDrawLists();
    }
}

// A named scene that is not open falls back to the drawing mesh's scene; another name leaves at once.
TEST_F(MeshRenderTextureTest, UnknownSceneFallsBackAndRenamingLeaves) {
    RenderTexture texture;
    texture.SetSceneName(Symbol("nowhere.scene"));
    texture.Update(mpScene);
    EXPECT_EQ(texture.GetScene(), mpScene);
    texture.SetSceneName(Symbol("elsewhere.scene"));
    EXPECT_EQ(texture.GetScene(), nullptr);
    EXPECT_EQ(mpScene->GetRenderTextures().GetCount(), 0);
    texture.Update(nullptr);
    EXPECT_EQ(texture.GetScene(), nullptr) << "no scene to fall back on";
}

// The mesh's own draw updates its render texture and its diffuse set shows the target; a nested draw (a
// viewport's or a render texture's) updates none and shows the texture; the texture's lists draw the
// scene's objects, nested, in the main pass.
TEST_F(MeshRenderTextureTest, MeshDrawShowsTheTarget) {
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(AddCameraAgent("mirror_cam", 1.0f), nullptr);
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    PropertySet& keys = *hero->GetAgentProps().GetObject();
    keys.SetKeyValue(Symbol("skin - Render Camera"), Symbol("mirror_cam"));
    mpScene->PrepareRenderObjects();
    PropertySet::ProcessModifiedSets();
    RenderTexture* const texture = mesh->mTextureInstances[0][0].mpRenderTexture;
    ASSERT_NE(texture, nullptr);

    std::vector<Items> items = Draw(*mesh, 0x08, &mCamera, true);
    EXPECT_EQ(texture->GetScene(), nullptr) << "a nested draw updates no render texture";
    ASSERT_FALSE(items[3].empty());

    items = Draw(*mesh, 0x08, &mCamera);
    EXPECT_EQ(texture->GetScene(), mpScene);
    C3RenderTarget* const target = texture->GetRenderTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetWidth(), 512u);
    EXPECT_EQ(target->GetHeight(), 512u);
    int32_t showing = 0;
    for (const SceneDrawItem* item : items[3]) {
        const auto* const block =
            static_cast<const TextureParameterBlock*>(item->mBlocks[eParamGroup_Textures].mpBlock);
        showing += block && block->mpDiffuse == &target->GetTexture();
    }
    EXPECT_EQ(showing, 1) << "the set of the skin texture, not the cloth's";
    EXPECT_NE(mesh->mBaseMeshInstance.mTriangleSets[0].mTextureBlock.mpDiffuse, &target->GetTexture())
        << "the set's own block is not changed";

    // The mirror camera stands inside the hero's box: culling off, so that its lists get the hero.
    mesh->mbCulling = false;
    texture->BuildDrawLists(mpScene);
    EXPECT_GT(texture->GetDrawLists().CountItems(0x08), 0);
    mpScene->ResetDrawLists();
    EXPECT_EQ(texture->GetRenderTarget(), nullptr);
}

} // namespace
} // namespace cvtest
