// The cursors and the full-screen quad on the recording device: a visible cursor becomes one blended quad
// of its size and colour in the overlay pass, at its position kept on the screen plus its offset, with its
// texture or the first cursor's, entering and leaving the agent under it; the full-screen quad draws every
// pass of its effect, or one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "app/input/Cursor.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "foundation/Rect.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/PostEffectParameters.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/frame/FrameSeams.h"
#include "render/objects/CursorDraw.h"
#include "render/objects/DebugDraw.h"
#include "render/objects/FullScreenQuad.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/renderobj/TextObjectTestSupport.h"

namespace cvtest {
namespace {

class CursorDrawTest : public TextDrawTest {
protected:
    void SetUp() override {
        TextDrawTest::SetUp();
        SetAspectRatioLock(false);
        SetRenderDeviceSize(640, 480);
        MetaClassDescription* const textures = GetMetaClassDescription<C3Texture>();
        for (const char* name : {"arrow.d3dtx", "hand.d3dtx"}) {
            // A device texture of its own, so that the quad's texture block keeps it.
            C3Texture* const texture = new C3Texture();
            texture->FillSolidColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
            mCache.AddObject(String(name), texture, textures);
        }
        Cursor::DestroyAll();
        Cursor::CreateDefault();
    }
    void TearDown() override {
        Cursor::DestroyAll();
        mLists.Reset();
        mCache.UnloadObjectsOfType(GetMetaClassDescription<C3Texture>());
        TextDrawTest::TearDown();
    }
    static Cursor* Visible(Cursor* cursor, const char* texture) {
        cursor->SetVisible(true);
        if (texture)
            cursor->SetTexture(Handle<C3Texture>(String(texture)));
        return cursor;
    }
    // The pick answers only for the active game window.
    static bool ActivateWindow() {
        GameWindow* const window = GameWindow::Get();
        if (!window)
            return false;
        window->Show(GameWindow::kShowNormal);
        Application::PumpMessages();
        return window->IsActive();
    }
    // The items of the overlay pass, in sorted order.
    std::vector<const SceneDrawItem*> Items() { return SortedItems(mLists, kDebugDrawPassKind); }
    static const ViewParameterBlock& Placement(const SceneDrawItem& item) {
        return *static_cast<const ViewParameterBlock*>(item.mBlocks[eParamGroup_View].mpBlock);
    }
    static C3Texture* Texture(const char* name) { return Handle<C3Texture>(String(name)).GetObject(); }

    SceneDrawLists mLists;
};

// The quad's corner in pixels: the position clamped to [0, 640] x [0, 480], plus the offset in x and
// less it in y; its scale is the cursor's size in both directions.
TEST_F(CursorDrawTest, PositionIsClampedToTheScreenBeforeTheOffset) {
    struct Case {
        int32_t x, y;
        float cornerX, cornerY;
    };
    const Case cases[] = {
        {-5, 100, 3.0f, 98.0f},    // left of the screen: at 0 plus the offset
        {700, 100, 643.0f, 98.0f}, // past the right edge: at the width plus the offset
        {320, -7, 323.0f, -2.0f},  // above the top: at 0 less the offset
        {320, 500, 323.0f, 478.0f}, {0, 0, 3.0f, -2.0f},
    };
    Cursor* const cursor = Visible(Cursor::GetFirst(), "arrow.d3dtx");
    cursor->SetOffset(3.0f, 2.0f);
    cursor->SetSize(20.0f);
    for (const Case& c : cases) {
        mLists.Reset();
        cursor->SetViewportPos(IntPoint{c.x, c.y});
        EXPECT_EQ(DrawCursors(mLists), 1) << c.x << ", " << c.y;
        const std::vector<const SceneDrawItem*> items = Items();
        ASSERT_EQ(items.size(), 1u);
        const Matrix4& world = Placement(*items[0]).mWorld;
        EXPECT_FLOAT_EQ(world.m[3][0], c.cornerX) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(world.m[3][1], c.cornerY) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(world.m[0][0], 20.0f);
        EXPECT_FLOAT_EQ(world.m[1][1], 20.0f);
        EXPECT_FLOAT_EQ(world.m[2][2], 1.0f);
    }
}

// One blended quad with the cursor's texture and colour, drawn over everything: last in its pass, no
// depth test or writes, a fan of two triangles over the unit quad through a pixel camera.
TEST_F(CursorDrawTest, CursorQuadCarriesItsLook) {
    Cursor* const cursor = Visible(Cursor::GetFirst(), "hand.d3dtx");
    cursor->SetColor(Color(0.25f, 0.5f, 0.75f, 0.3f));
    cursor->SetViewportPos(IntPoint{10, 20});
    ASSERT_EQ(DrawCursors(mLists), 1);
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    const SceneDrawItem& item = *items[0];
    EXPECT_EQ(item.mSortKey, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_NE(item.mpEffect, nullptr);
    EXPECT_EQ(
        static_cast<const TextureParameterBlock*>(item.mBlocks[eParamGroup_Textures].mpBlock)->mpDiffuse,
        Texture("hand.d3dtx"));
    const auto* const lighting =
        static_cast<const LightParameterBlock*>(item.mBlocks[eParamGroup_Lights].mpBlock);
    ASSERT_NE(lighting, nullptr);
    EXPECT_FLOAT_EQ(lighting->mSphericalHarmonics[0].x, 0.25f);
    EXPECT_FLOAT_EQ(lighting->mSphericalHarmonics[0].y, 0.5f);
    EXPECT_FLOAT_EQ(lighting->mSphericalHarmonics[0].z, 0.75f);
    EXPECT_FLOAT_EQ(lighting->mSphericalHarmonics[0].w, 0.3f);
    EXPECT_EQ(C3RenderStateBlock::GetField(item.mStateBlock, eRS_DepthTest), 0u);
    EXPECT_EQ(C3RenderStateBlock::GetField(item.mStateBlock, eRS_DepthWrite), 0u);
    EXPECT_EQ(C3RenderStateBlock::GetField(item.mStateBlock, eRS_CullMode), uint32_t(eCull_None));
    ASSERT_EQ(item.mPrimitives.GetSize(), 1);
    EXPECT_EQ(item.mPrimitives[0].mPrimitiveType, 6); // triangle fan
    EXPECT_EQ(item.mPrimitives[0].mCount, 2u);
    EXPECT_EQ(item.mMaxIndex, 3u);
    EXPECT_NE(Placement(item).mpCamera, nullptr);
}

// Hidden cursors draw nothing; a cursor without a texture of its own borrows the first cursor's; when
// that does not load either, the cursor is skipped.
TEST_F(CursorDrawTest, TextureFallsBackToTheFirstCursors) {
    Cursor* const first = Cursor::GetFirst();
    EXPECT_EQ(DrawCursors(mLists), 0) << "hidden";
    Visible(first, nullptr);
    EXPECT_EQ(DrawCursors(mLists), 0) << "no texture anywhere";
    Cursor* const second = Visible(Cursor::Create(), nullptr);
    first->SetVisible(false);
    first->SetTexture(Handle<C3Texture>(String("arrow.d3dtx")));
    EXPECT_EQ(DrawCursors(mLists), 1);
    std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(
        static_cast<const TextureParameterBlock*>(items[0]->mBlocks[eParamGroup_Textures].mpBlock)->mpDiffuse,
        Texture("arrow.d3dtx"));
    second->SetTexture(Handle<C3Texture>(String("missing.d3dtx")));
    mLists.Reset();
    EXPECT_EQ(DrawCursors(mLists), 1) << "an unloadable texture falls back too";
}

// A visible cursor follows the agent under it as it is drawn: it enters the agent the pick (flag 1: game
// selectable agents) finds at its position, leaves it for another, and leaves it when none is there.
TEST_F(CursorDrawTest, RolloverFollowsTheAgentUnderTheCursor) {
    ASSERT_TRUE(ActivateWindow());
    static Agent* sLeft = nullptr;
    static Agent* sRight = nullptr;
    static int32_t sPick = -1;
    sLeft = MakeTextAgent("left");
    sRight = MakeTextAgent("right");
    sPick = -1;
    const SceneSeams saved = gSceneSeams;
    gSceneSeams.GetAgentAtScreenPos = [](int32_t x, int32_t, int32_t pick, Scene*) -> Agent* {
        sPick = pick;
        return x < 320 ? sLeft : x < 600 ? sRight : nullptr;
    };
    gSceneSeams.GetAgentRolloverCursorProperties = [](Agent*, Handle<PropertySet>&) { return true; };
    Cursor* const cursor = Visible(Cursor::GetFirst(), "arrow.d3dtx");
    const struct {
        int32_t x;
        Agent** over;
    } steps[] = {{10, &sLeft}, {100, &sLeft}, {400, &sRight}, {620, nullptr}, {30, &sLeft}};
    for (const auto& step : steps) {
        cursor->SetViewportPos(IntPoint{step.x, 20});
        mLists.Reset();
        EXPECT_EQ(DrawCursors(mLists), 1) << step.x;
        EXPECT_EQ(cursor->GetRolloverAgent(), step.over ? *step.over : nullptr) << step.x;
    }
    EXPECT_EQ(sPick, 1);
    gSceneSeams = saved;
}

// The rolled-off function may delete the agent the cursor came over: the cursor then enters nothing,
// instead of an agent that is gone.
TEST_F(CursorDrawTest, RolledOffFunctionDeletingTheAgentUnderTheCursor) {
    ASSERT_TRUE(ActivateWindow());
    static Agent* sLeft = nullptr;
    static Agent* sRight = nullptr;
    static Scene* sScene = nullptr;
    sLeft = MakeTextAgent("left");
    sRight = MakeTextAgent("right");
    sScene = mpScene;
    const SceneSeams saved = gSceneSeams;
    gSceneSeams.GetAgentAtScreenPos = [](int32_t x, int32_t, int32_t, Scene*) -> Agent* {
        return x < 320 ? sLeft : sRight;
    };
    gSceneSeams.GetAgentRolloverCursorProperties = [](Agent*, Handle<PropertySet>&) { return true; };
    // Stands for the rolled-off function: it runs as the cursor leaves the left agent.
    gSceneSeams.GetAgentScriptObject = [](Agent* agent) -> ScriptObject* {
        if (agent == sLeft && sRight) {
            sRight = nullptr;
            sScene->DeleteAgent(Symbol("right")); // at once, as "SceneDeleteAgent" does
        }
        return nullptr;
    };
    Cursor* const cursor = Visible(Cursor::GetFirst(), "arrow.d3dtx");
    cursor->SetRolledOffCallback(String("OnLeftGone"));
    cursor->SetViewportPos(IntPoint{10, 20});
    mLists.Reset();
    EXPECT_EQ(DrawCursors(mLists), 1);
    EXPECT_EQ(cursor->GetRolloverAgent(), sLeft);
    cursor->SetViewportPos(IntPoint{400, 20});
    mLists.Reset();
    EXPECT_EQ(DrawCursors(mLists), 1);
    EXPECT_EQ(sRight, nullptr);
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr);
    cursor->SetViewportPos(IntPoint{30, 20});
    mLists.Reset();
    EXPECT_EQ(DrawCursors(mLists), 1);
    EXPECT_EQ(cursor->GetRolloverAgent(), sLeft);
    cursor->SetRolledOffCallback(String());
    gSceneSeams = saved;
}

// The play mode's cursor seam fills the game-area lists of the frame driver's overlay, not the target's.
TEST_F(CursorDrawTest, SeamDrawsIntoTheGameAreaLists) {
    Visible(Cursor::GetFirst(), "arrow.d3dtx");
    SceneDrawLists target;
    FrameOverlayContext overlay;
    overlay.mpGameAreaLists = &mLists;
    overlay.mpTargetLists = &target;
    gRenderSeams.DrawCursors(&overlay);
    EXPECT_EQ(mLists.GetCount(kDebugDrawPassKind), 1);
    EXPECT_EQ(target.CountItems(SceneDrawLists::kAllPassKinds), 0);
    gRenderSeams.DrawCursors(nullptr); // no context: nothing, no fault
    target.Reset();
}

// A billboard at fractions of the screen: its corner is the fraction of the screen size in pixels.
TEST_F(CursorDrawTest, BillboardPlacedByScreenFractions) {
    DebugDrawScreenObject object;
    object.mScreenWidth = 200;
    object.mScreenHeight = 100;
    object.mpTexture = Texture("arrow.d3dtx");
    ASSERT_TRUE(DrawBillboad(mLists, object, Vector2(0.3f, 0.0f), Vector2(8.0f, 4.0f)));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    const Matrix4& world = Placement(*items[0]).mWorld;
    EXPECT_FLOAT_EQ(world.m[3][0], 60.0f);
    EXPECT_FLOAT_EQ(world.m[3][1], 0.0f);
    EXPECT_FLOAT_EQ(world.m[0][0], 8.0f);
    EXPECT_FLOAT_EQ(world.m[1][1], 4.0f);
    object.mPass = 9;
    EXPECT_FALSE(DrawBillboad(mLists, object, Vector2(0.3f, 0.0f), Vector2(8.0f, 4.0f)));
}

int CountDraws(platform::RecordingBackend& backend) {
    int draws = 0;
    for (const std::string& text : CallTexts(backend.GetLog()))
        if (text.rfind("DrawPrimitive", 0) == 0)
            ++draws;
    return draws;
}

// Pass -1 draws every pass of the effect (the sample effect has two), a pass number that pass alone, one
// outside the effect nothing; an effect that does not load reports false.
TEST_F(CursorDrawTest, FullScreenQuadPasses) {
    const Handle<C3EffectBinary> effect(String("SceneSimple_Texture_QHi.c3fxb"));
    const struct {
        int32_t pass;
        int draws;
    } cases[] = {{-1, 2}, {0, 1}, {1, 1}, {2, 0}, {-2, 0}};
    for (const auto& c : cases) {
        Backend().GetLog().Clear();
        RenderDevice::BeginScene();
        EXPECT_TRUE(DrawFullScreenQuad(effect, nullptr, c.pass, nullptr)) << c.pass;
        RenderDevice::EndScene();
        EXPECT_EQ(CountDraws(Backend()), c.draws) << c.pass;
    }
    FullScreenDrawParameters parameters;
    parameters.mQuadDepth = 0.4f;
    Backend().GetLog().Clear();
    RenderDevice::BeginScene();
    gFrameSeams.DrawFullScreenEffect(effect, nullptr, kAllEffectPasses, &parameters);
    RenderDevice::EndScene();
    EXPECT_EQ(CountDraws(Backend()), 2) << "through the frame driver's seam";
    EXPECT_FALSE(DrawFullScreenQuad(Handle<C3EffectBinary>(String("none.c3fxb")), nullptr, -1, nullptr));
}

} // namespace
} // namespace cvtest
