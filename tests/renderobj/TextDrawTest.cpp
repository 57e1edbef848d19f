// The text draw on the recording device: the items a sign queues into the overlay pass (background,
// shadow, glyphs per font texture page) with their placement, colours, states and index ranges, what the
// device is then asked to draw, the next frame after a change of "Text String", and the texts that draw
// nothing (behind the camera) or only in part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "anim/PlaybackController.h"
#include "render/C3RenderStateBlock.h"
#include "render/RenderDevice.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "scene/Camera.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/renderobj/TextObjectTestSupport.h"

namespace cvtest {
namespace {

// Wide enough that signs a unit or two off the axis five units ahead stay on the screen.
constexpr float kTestFieldOfView = 60.0f;

class TextDrawOnDevice : public TextDrawTest {
protected:
    void SetUp() override {
        TextDrawTest::SetUp();
        Agent* const cam =
            mpScene->CreateAgent(String("cam"), MakeSet("cam_class.prop"), Vector3(), Quaternion(), true);
        ASSERT_NE(cam, nullptr);
        mpCamera = std::make_unique<Camera>();
        mpCamera->SetAgent(cam);
        mpCamera->SetFOV(kTestFieldOfView);
        mpCamera->SetNearClip(0.1f);
        mpCamera->SetFarClip(100.0f);
    }
    void TearDown() override {
        mLists.Reset();
        mpCamera.reset();
        TextDrawTest::TearDown();
    }
    // One frame of the text into the overlay pass, sorted; the items in draw order.
    std::vector<SceneDrawItem*> DrawFrame(RenderObject_Text& text) {
        mLists.Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
        DrawContext context;
        context.mpLists = &mLists;
        context.mPassMask = 0x8;
        context.mpCamera = mpCamera.get();
        text.Draw(context);
        mLists.SortPasses(0x8);
        std::vector<SceneDrawItem*> items;
        if (SceneDrawItem* const* sorted = mLists.GetSorted(3))
            for (; *sorted; ++sorted)
                items.push_back(*sorted);
        return items;
    }
    static Vector3 Translation(const SceneDrawItem& item) {
        const auto* const view = static_cast<const ViewParameterBlock*>(item.mBlocks[0].mpBlock);
        return Vector3(view->mWorld.m[3][0], view->mWorld.m[3][1], view->mWorld.m[3][2]);
    }
    static Vector4 Colour(const SceneDrawItem& item) {
        return static_cast<const LightParameterBlock*>(item.mBlocks[4].mpBlock)->mSphericalHarmonics[0];
    }
    static C3Texture* Texture(const SceneDrawItem& item) {
        return static_cast<const TextureParameterBlock*>(item.mBlocks[3].mpBlock)->mpDiffuse;
    }

    SceneDrawLists mLists;
    std::unique_ptr<Camera> mpCamera;
};

// Draws the queued items inside a scene and answers the device's calls.
std::vector<std::string> TextDrawOnDeviceExecute(SceneDrawLists& lists, platform::RecordingBackend& backend) {
    backend.GetLog().Clear();
    EXPECT_TRUE(RenderDevice::BeginScene());
    lists.ExecutePasses(0x8);
    RenderDevice::EndScene();
    return CallTexts(backend.GetLog());
}

size_t CountText(const std::vector<std::string>& calls, const std::string& text) {
    size_t count = 0;
    for (const std::string& call : calls)
        count += call == text ? 1 : 0;
    return count;
}

// The sign "ab" five units ahead of the camera sits at the screen centre: in the 800 x 600 reference
// screen widened to the 800 x 450 viewport (1066.67 x 600) that is (533.33, 300). Its shadow (height 1)
// comes first, one unit right and down, black; then the white glyphs. Both draw the two quads of page 0
// with alpha blending, depth test "less or equal" without depth writes, no culling and colour writes
// to red, green and blue; changing "Text String" draws three quads the next frame.
TEST_F(TextDrawOnDevice, SignItemsStatesAndCallLog) {
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, 5.0f));
    SetKey(sign, "Text String", String("ab"));
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    int32_t width = 0, height = 0;
    GetRenderViewportSize(width, height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 450);

    std::vector<SceneDrawItem*> items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    const Vector3 shadow = Translation(*items[0]);
    const Vector3 glyphs = Translation(*items[1]);
    EXPECT_NEAR(shadow.x, 534.3333f, 1e-3f);
    EXPECT_NEAR(shadow.y, 299.0f, 1e-3f);
    EXPECT_NEAR(glyphs.x, 533.3333f, 1e-3f);
    EXPECT_NEAR(glyphs.y, 300.0f, 1e-3f);
    EXPECT_EQ(glyphs.z, 0.0f);
    EXPECT_EQ(Colour(*items[0]).x, 0.0f);
    EXPECT_EQ(Colour(*items[0]).w, 1.0f);
    EXPECT_EQ(Colour(*items[1]).x, 1.0f);
    EXPECT_EQ(Colour(*items[1]).w, 1.0f);
    for (SceneDrawItem* item : items) {
        EXPECT_EQ(Texture(*item), Font().mpTextures[0]);
        ASSERT_EQ(item->mPrimitives.GetSize(), 1);
        EXPECT_EQ(item->mPrimitives[0].mPrimitiveType, 4);
        EXPECT_EQ(item->mPrimitives[0].mStart, 0u);
        EXPECT_EQ(item->mPrimitives[0].mCount, 4u);
        EXPECT_EQ(item->mMaxIndex, 7u);
        const C3RenderStateBlock& states = item->mStateBlock;
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_Blending), 1u);
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_SourceFactor), uint32_t(eBlend_SrcAlpha));
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_DestFactor), uint32_t(eBlend_InvSrcAlpha));
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_DepthTest), 1u);
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_DepthCompare), uint32_t(eCompare_LessEqual));
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_DepthWrite), 0u);
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_CullMode), uint32_t(eCull_None));
        EXPECT_EQ(C3RenderStateBlock::GetField(states, eRS_ColorWriteMask), 7u);
    }
    // The sample effect draws each item in two passes.
    std::vector<std::string> calls = TextDrawOnDeviceExecute(mLists, Backend());
    EXPECT_EQ(CountText(calls, "DrawIndexedPrimitive(4, 0, 0, 8, 0, 4) = OK"), 4u);
    EXPECT_EQ(CountText(calls, "SetRenderState(27, 1) = OK"), 1u) << "blending on";
    EXPECT_EQ(CountText(calls, "SetRenderState(14, 0) = OK"), 1u) << "depth writes off";
    EXPECT_EQ(CountText(calls, "SetRenderState(168, 7) = OK"), 1u) << "colour writes without alpha";

    SetKey(sign, "Text String", String("abc"));
    items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->mPrimitives[0].mCount, 6u);
    EXPECT_EQ(items[1]->mMaxIndex, 11u);
    calls = TextDrawOnDeviceExecute(mLists, Backend());
    EXPECT_EQ(CountText(calls, "DrawIndexedPrimitive(4, 0, 0, 12, 0, 6) = OK"), 4u);
}

// With the background on and the text's alpha multiplied by 0, the background (14 triangles over its
// 12 corners, white texture, the module's background colour at half alpha) still draws first, and the
// shadow and glyphs follow at zero alpha.
TEST_F(TextDrawOnDevice, BackgroundDrawsWhenTheTextIsTransparent) {
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, 5.0f));
    SetKey(sign, "Text String", String("ab"));
    SetKey(sign, "Text Background", true);
    SetKey(sign, "Text Alpha Multiply", 0.0f);
    SetKey(sign, "Text Background Alpha Multiply", 0.5f);
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    const std::vector<SceneDrawItem*> items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->mPrimitives[0].mCount, 14u);
    EXPECT_EQ(items[0]->mMaxIndex, 11u);
    EXPECT_NE(Texture(*items[0]), Font().mpTextures[0]);
    EXPECT_NE(Texture(*items[0]), nullptr);
    EXPECT_NEAR(Colour(*items[0]).x, 0.27451f, 1e-6f);
    EXPECT_EQ(Colour(*items[0]).w, 0.5f);
    EXPECT_EQ(Colour(*items[1]).w, 0.0f);
    EXPECT_EQ(Colour(*items[2]).w, 0.0f);
    const std::vector<std::string> calls = TextDrawOnDeviceExecute(mLists, Backend());
    EXPECT_EQ(CountText(calls, "DrawIndexedPrimitive(4, 0, 0, 12, 0, 14) = OK"), 2u) << "two passes";
}

// A playback speed beyond the integer range (a key value from data) shows the whole page.
TEST_F(TextDrawOnDevice, HugePlaybackSpeedShowsTheWholePage) {
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, 5.0f));
    SetKey(sign, "Text String", String("ab"));
    SetKey(sign, "Text Percent To Display", 0.5f);
    SetKey(sign, "Text Playback Speed", 1e30f);
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    const std::vector<SceneDrawItem*> items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->mPrimitives[0].mCount, 4u);
}

// With a vertical alignment the anchor moves onto the agent's selection box: "Top" puts it on the box's
// top (2 units up for a box from y 0 to 2), where a sign two units higher without the alignment sits.
TEST_F(TextDrawOnDevice, TopAlignmentAnchorsOnTheSelectionBox) {
    gTextObjectHooks.GetSelectionBox = [](Agent&, Vector3& min, Vector3& max) {
        min = Vector3(-1.0f, 0.0f, -1.0f);
        max = Vector3(1.0f, 2.0f, 1.0f);
        return true;
    };
    Agent* const boxed = MakeTextAgent("boxed", Vector3(0.0f, -1.0f, 5.0f));
    SetKey(boxed, "Text String", String("ab"));
    TextAlignmentType top;
    top.mAlignmentType = 8;
    SetKey(boxed, "Text Alignment Vertical", top);
    Agent* const raised = MakeTextAgent("raised", Vector3(0.0f, 1.0f, 5.0f));
    SetKey(raised, "Text String", String("ab"));
    ASSERT_NE(TextOf(boxed), nullptr);
    ASSERT_NE(TextOf(raised), nullptr);
    const Vector3 onBox = Translation(*DrawFrame(*TextOf(boxed)).at(1));
    const Vector3 plain = Translation(*DrawFrame(*TextOf(raised)).at(1));
    EXPECT_NEAR(onBox.x, plain.x, 1e-3f);
    EXPECT_NEAR(onBox.y, plain.y, 1e-3f);
    EXPECT_GT(onBox.y, 300.0f) << "above the screen centre";
}

// In world-space depth the text sits at its anchor's projected depth (between the near and far planes,
// farther for a farther anchor) with a depth scale of 1; otherwise at depth 0.
TEST_F(TextDrawOnDevice, WorldSpaceDepth) {
    float depths[2] = {};
    const float distances[2] = {5.0f, 50.0f};
    for (int i = 0; i < 2; ++i) {
        Agent* const sign = MakeTextAgent(i == 0 ? "near" : "far", Vector3(0.0f, 0.0f, distances[i]));
        SetKey(sign, "Text String", String("ab"));
        SetKey(sign, "Text World Space Z", true);
        SetKey(sign, "Text Scale", 2.0f);
        const std::vector<SceneDrawItem*> items = DrawFrame(*TextOf(sign));
        ASSERT_EQ(items.size(), 2u);
        depths[i] = Translation(*items[1]).z;
        const auto* const view = static_cast<const ViewParameterBlock*>(items[1]->mBlocks[0].mpBlock);
        EXPECT_EQ(view->mWorld.m[0][0], 2.0f);
        EXPECT_EQ(view->mWorld.m[2][2], 1.0f);
    }
    EXPECT_GT(depths[0], 0.0f);
    EXPECT_LT(depths[0], depths[1]);
    EXPECT_LT(depths[1], 1.0f);
}

// A sign behind the camera would come out mirrored through the screen centre: it is not drawn.
TEST_F(TextDrawOnDevice, BehindTheCameraDrawsNothing) {
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, -5.0f));
    SetKey(sign, "Text String", String("ab"));
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(DrawFrame(*text).empty());
}

// Glyphs of two font texture pages draw as one item per page, each over its own index range and
// texture; without the shadow there is no second pass.
TEST_F(TextDrawOnDevice, OneItemPerFontTexturePage) {
    Font().mPages = 2;
    Font().mGlyphs['b'].mTexturePage = 1;
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, 5.0f));
    SetKey(sign, "Text String", String("ab"));
    SetKey(sign, "Text Shadow Height", 0.0f);
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    const std::vector<SceneDrawItem*> items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->mPrimitives[0].mStart, 0u);
    EXPECT_EQ(items[0]->mPrimitives[0].mCount, 2u);
    EXPECT_EQ(Texture(*items[0]), Font().mpTextures[0]);
    EXPECT_EQ(items[1]->mPrimitives[0].mStart, 6u);
    EXPECT_EQ(items[1]->mPrimitives[0].mCount, 2u);
    EXPECT_EQ(Texture(*items[1]), Font().mpTextures[1]);
}

// The font read again under the text's handle (a "Revert" with another file) with 'b' moved onto a second
// page and every glyph twice as wide apart: the next draw lays the text out with the new glyphs, though no
// key changed, instead of drawing the old glyph quads from the new font's pages.
TEST_F(TextDrawOnDevice, AFontReadAgainLaysTheTextOutAgain) {
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, 5.0f));
    SetKey(sign, "Text String", String("ab"));
    SetKey(sign, "Text Shadow Height", 0.0f);
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(DrawFrame(*text).size(), 1u);
    EXPECT_FLOAT_EQ(text->mBounds[2] - text->mBounds[0], 20.0f);

    Font().mPages = 2;
    Font().mGlyphs['b'].mTexturePage = 1;
    for (auto& [code, glyph] : Font().mGlyphs)
        glyph.mXAdvance = 20.0f;
    Font().mSerial = 2;
    const std::vector<SceneDrawItem*> items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Texture(*items[0]), Font().mpTextures[0]);
    EXPECT_EQ(Texture(*items[1]), Font().mpTextures[1]);
    EXPECT_EQ(items[1]->mPrimitives[0].mStart, 6u);
    // Two advances of 20 units instead of 10.
    EXPECT_FLOAT_EQ(text->mBounds[2] - text->mBounds[0], 40.0f);
}

// A confined, left-justified text is kept 2.5 % of the screen width from either edge: anchored off the
// left edge (world +x is to the camera's left) it starts at 0.025 x 1066.67, anchored off the right edge
// its line (20 units: 0.02 of the screen) ends at 0.975.
TEST_F(TextDrawOnDevice, ConfinedTextStaysOnTheScreen) {
    const struct {
        const char* name;
        float x;
        float expected;
    } cases[] = {{"left", 100.0f, 26.6667f}, {"right", -100.0f, 1018.6667f}};
    for (const auto& c : cases) {
        Agent* const sign = MakeTextAgent(c.name, Vector3(c.x, 0.0f, 5.0f));
        SetKey(sign, "Text String", String("ab"));
        SetKey(sign, "Text Confine", true);
        TextAlignmentType left;
        left.mAlignmentType = 1;
        SetKey(sign, "Text Alignment Horizontal", left);
        RenderObject_Text* const text = TextOf(sign);
        ASSERT_NE(text, nullptr);
        const std::vector<SceneDrawItem*> items = DrawFrame(*text);
        ASSERT_EQ(items.size(), 2u) << c.x;
        EXPECT_NEAR(Translation(*items[1]).x, c.expected, 1e-3f) << c.x;
        EXPECT_NEAR(Translation(*items[1]).y, 300.0f, 1e-3f) << c.x;
    }
}

// A bound controller reveals the glyphs as its time runs: at 5 % of the reveal no glyph of "ab" shows
// (nothing is queued), at 10 % the first one (shadow and glyph), and once past the reveal both.
TEST_F(TextDrawOnDevice, GlyphsFollowTheBoundController) {
    Agent* const sign = MakeTextAgent("sign", Vector3(0.0f, 0.0f, 5.0f));
    SetKey(sign, "Text String", String("ab"));
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    PlaybackController* const controller = new PlaybackController();
    controller->SetLength(10.75f);
    controller->SetTime(0.5f);
    text->SetPlaybackController(controller);
    EXPECT_TRUE(DrawFrame(*text).empty());
    controller->SetTime(1.0f);
    std::vector<SceneDrawItem*> items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->mPrimitives[0].mCount, 2u);
    controller->SetTime(10.0f);
    items = DrawFrame(*text);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->mPrimitives[0].mCount, 4u);
    text->SetPlaybackController(nullptr);
    delete controller;
}

} // namespace
} // namespace cvtest
