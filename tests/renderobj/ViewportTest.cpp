// The viewport module: agents that carry "module_viewport.prop" get one viewport that follows their keys,
// has its rectangle on the render viewport, draws its scene again through a named camera agent and
// writes its module file.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Quaternion.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "render/objects/RenderObject_Viewport.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/RenderObjectInterface.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

// A render object that notes every draw it is asked for.
class NotingDrawer : public RenderObjectInterface {
public:
    explicit NotingDrawer(Scene* scene) : RenderObjectInterface(scene) {}
    void Draw(DrawContext& context) override { mDraws.push_back(context); }
    std::vector<DrawContext> mDraws;
};

class ViewportTest : public SceneTest {
protected:
    ViewportTest() {
        RenderObject_Viewport::FillModuleProps(*MakeSet("module_viewport.prop").GetObject());
        MakeSet("module_camera.prop");
        AgentModules::LoadPropertySets();
        InstallRenderObjectSeams();
        ResetRenderSurfaceMetrics();
        mpScene = MakeScene("room.scene");
        mpScene->Open();
    }
    ~ViewportTest() override { ResetRenderSurfaceMetrics(); }

    Agent* MakeAgent(const char* name, const std::vector<std::string>& modules) {
        const Handle<PropertySet> base = MakeSet(std::string(name) + "_class.prop", modules);
        return mpScene->CreateAgent(String(name), base, Vector3(), Quaternion(), false);
    }
    static RenderObject_Viewport* ViewportOf(Agent* agent) {
        return agent ? RenderObject_Viewport::FindForAgent(*agent) : nullptr;
    }

    Scene* mpScene = nullptr;
};

// The relative rectangle is a share of the 1280 x 720 render viewport that a 1280 x 800 device letterboxes
// 40 pixels down; an absolute one is pixels, truncated toward zero, with no offset.
TEST_F(ViewportTest, RectangleOnTheRenderViewport) {
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1280, 800);
    int32_t width = 0, height = 0;
    GetRenderViewportSize(width, height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    struct Case {
        const char* what;
        bool relative;
        bool bottom;
        Vector2 origin, size;
        int32_t x, y, w, h;
        int32_t targetY; // drawn into the post-effect targets
    };
    const Case cases[] = {
        {"right half", true, false, {0.5f, 0.0f}, {0.5f, 1.0f}, 640, 40, 640, 720, 0},
        {"from the bottom", true, true, {0.0f, 0.0f}, {0.5f, 0.25f}, 0, 580, 640, 180, 540},
        {"corner, origin at the top", true, false, {0.75f, 0.1f}, {0.2f, 0.2f}, 960, 112, 256, 144, 72},
        {"absolute", false, false, {10.7f, 20.2f}, {100.9f, 50.5f}, 10, 20, 100, 50, 20},
        {"absolute, left of the screen", false, true, {-3.7f, 0.0f}, {0.9f, 2.0f}, -3, 0, 0, 2, 0},
        // Beyond what a pixel count holds: the processor's indefinite integer, never undefined.
        {"absolute, out of range", false, false, {3e9f, 0.0f}, {-1e20f, 1.0f}, INT32_MIN, 0, INT32_MIN, 1, 0},
    };
    for (const Case& c : cases) {
        RenderObject_Viewport viewport(nullptr);
        viewport.SetViewportRelative(c.relative);
        viewport.SetViewportOrigin(c.origin);
        viewport.SetViewportSize(c.size);
        if (c.bottom)
            viewport.SetOriginAtBottom();
        RenderViewport rect;
        viewport.GetRenderViewport(rect);
        EXPECT_EQ(rect.mX, c.x) << c.what;
        EXPECT_EQ(rect.mY, c.y) << c.what;
        EXPECT_EQ(rect.mWidth, c.w) << c.what;
        EXPECT_EQ(rect.mHeight, c.h) << c.what;
        EXPECT_EQ(rect.mMinZ, 0.0f) << c.what;
        EXPECT_EQ(rect.mMaxZ, 1.0f) << c.what;
        // At draw time: the same on the back buffer; in the post-effect targets, which hold the game area
        // alone from their corner, a relative rectangle has no letterbox offset.
        for (const bool backBuffer : {true, false}) {
            GetRenderSurfaceMetrics().mbBackBufferBound = backBuffer;
            SceneViewport drawn;
            viewport.GetFrameViewport(drawn);
            EXPECT_EQ(drawn.mX, c.x) << c.what;
            EXPECT_EQ(drawn.mY, backBuffer ? c.y : c.targetY) << c.what;
            EXPECT_EQ(drawn.mWidth, c.w) << c.what;
            EXPECT_EQ(drawn.mHeight, c.h) << c.what;
        }
    }
}

// Only an agent that carries the module gets a viewport, and a second set-up makes no second one; the
// viewport takes the agent's keys and follows their changes.
TEST_F(ViewportTest, SetUpOncePerAgentAndFollowsTheKeys) {
    Agent* const plain = MakeAgent("plain", {});
    EXPECT_EQ(ViewportOf(plain), nullptr);
    Agent* const pip = MakeAgent("pip", {"module_viewport.prop"});
    RenderObject_Viewport* const viewport = ViewportOf(pip);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->GetAgent(), pip);
    EXPECT_EQ(viewport->GetScene(), mpScene);
    EXPECT_EQ(mpScene->GetViewports().GetCount(), 1);
    EXPECT_EQ(viewport->GetViewportSize().x, 0.2f) << "the module's default";
    EXPECT_EQ(viewport->GetCamera(), String("cam_default"));
    EXPECT_TRUE(viewport->IsViewportRelative());

    const int32_t entries = pip->GetNode()->GetObjDataCount();
    RenderObject_Viewport::SetupAgentModule(*pip, AgentModules::GetModuleProps(AgentModules::eSlot_Viewport));
    EXPECT_EQ(pip->GetNode()->GetObjDataCount(), entries);
    EXPECT_EQ(mpScene->GetViewports().GetCount(), 1);

    PropertySet* const props = pip->GetAgentProps().GetObject();
    props->SetKeyValue(Symbol("Viewport Origin"), Vector2(0.3f, 0.4f));
    props->SetKeyValue(Symbol("Viewport Camera"), String("cam"));
    props->SetKeyValue(Symbol("Viewport Relative"), false);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(viewport->GetViewportOrigin().y, 0.4f);
    EXPECT_EQ(viewport->GetCamera(), String("cam"));
    EXPECT_FALSE(viewport->IsViewportRelative());
    EXPECT_FALSE(viewport->IsOriginAtBottom()) << "no key sets it";
}

// The viewport draws the scene's visible render objects through the camera agent's camera, nested; with
// the camera agent missing it adds nothing. The scene builds it only while its agent is shown.
TEST_F(ViewportTest, DrawsThroughTheNamedCameraAgent) {
    Agent* const pip = MakeAgent("pip", {"module_viewport.prop"});
    Agent* const cam = MakeAgent("cam", {"module_camera.prop"});
    Agent* const hero = MakeAgent("hero", {});
    Agent* const ghost = MakeAgent("ghost", {});
    ghost->SetHidden(true);
    NotingDrawer heroDrawer(mpScene);
    heroDrawer.SetAgent(hero);
    NotingDrawer ghostDrawer(mpScene);
    ghostDrawer.SetAgent(ghost);
    RenderObject_Viewport* const viewport = ViewportOf(pip);
    ASSERT_NE(viewport, nullptr);
    Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_NE(camera, nullptr);

    viewport->BuildDrawLists(0x8);
    EXPECT_TRUE(heroDrawer.mDraws.empty()) << "no agent named cam_default";

    pip->GetAgentProps().GetObject()->SetKeyValue(Symbol("Viewport Camera"), String("CAM"));
    PropertySet::ProcessModifiedSets();
    viewport->BuildDrawLists(0x8);
    ASSERT_EQ(heroDrawer.mDraws.size(), 1u);
    EXPECT_EQ(heroDrawer.mDraws[0].mpCamera, camera);
    EXPECT_TRUE(heroDrawer.mDraws[0].mbNested);
    EXPECT_EQ(heroDrawer.mDraws[0].mPassMask, 0x8u);
    EXPECT_EQ(heroDrawer.mDraws[0].mpLists, &viewport->GetDrawLists());
    EXPECT_TRUE(ghostDrawer.mDraws.empty());

    // The scene's own build has no camera of its own here; the viewport still draws, until hidden.
    mpScene->BuildDrawLists(nullptr, 0x8);
    EXPECT_EQ(heroDrawer.mDraws.size(), 2u);
    pip->SetHidden(true);
    mpScene->BuildDrawLists(nullptr, 0x8);
    EXPECT_EQ(heroDrawer.mDraws.size(), 2u);
    EXPECT_EQ(mpScene->CountVisibleViewports(), 0);
}

// The viewport goes with its agent: it leaves the registry and its key bindings.
TEST_F(ViewportTest, GoesWithItsAgent) {
    Agent* const pip = MakeAgent("pip", {"module_viewport.prop"});
    ASSERT_NE(ViewportOf(pip), nullptr);
    mpScene->DeleteAgent(Symbol("pip"));
    EXPECT_EQ(mpScene->GetViewports().GetCount(), 0);
    mpScene->BuildDrawLists(nullptr, 0x8);
}

// The type as reflection sees it: its name, its four members in order, and no way to make one.
TEST_F(ViewportTest, TypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<RenderObject_Viewport>();
    EXPECT_EQ(type->GetTypeName(), String("RenderObject_Viewport"));
    std::vector<std::string> members;
    for (MetaMemberDescription* member = type->mpFirstMember; member; member = member->mpNextMember)
        members.emplace_back(member->mpName);
    EXPECT_EQ(members, (std::vector<std::string>{"mViewportOrigin", "mViewportSize", "mbViewportRelative",
                                                 "mCamera"}));
    ASSERT_NE(type->mpVTable, nullptr);
    EXPECT_EQ(type->mpVTable->New, nullptr);
    Agent* const plain = MakeAgent("plain", {});
    EXPECT_EQ(plain->GetNode()->GetObjData<RenderObject_Viewport>(Symbol(), true), nullptr)
        << "asked to create, the node has nothing to make one with";
}

// The module file holds the four keys with their defaults.
TEST_F(ViewportTest, ModuleFileHoldsTheFourKeys) {
    ASSERT_TRUE(RenderObject_Viewport::CreateModuleProps());
    MetaStream stream;
    ASSERT_TRUE(stream.Open((mTemp.Path() + "/pack/Properties/Modules/module_viewport.prop").c_str(),
                            MetaStream::eMetaStream_Read));
    PropertySet read;
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(read.GetNumKeys(false), 4);
    Vector2 origin(9.0f, 9.0f), size;
    String camera;
    bool relative = false;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Viewport Origin"), origin, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Viewport Size"), size, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Viewport Camera"), camera, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Viewport Relative"), relative, false));
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    EXPECT_EQ(size.x, 0.2f);
    EXPECT_EQ(size.y, 0.2f);
    EXPECT_EQ(camera, String("cam_default"));
    EXPECT_TRUE(relative);
}

} // namespace
} // namespace cvtest
