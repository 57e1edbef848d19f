// Selectables and screen picking: the list order, the box set-up, the pick's candidates, its choice by
// render priority and distance, a camera inside a box, the hit test of one agent, the segment test and
// what the navigation library fills in for the window, the cursor and the text object.
#include <gtest/gtest.h>

#include <string>

#include "app/input/Cursor.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Node.h"
#include "scene/nav/Selectable.h"
#include "tests/nav/NavModuleTestSupport.h"

namespace cvtest {
namespace {

// The centre pixel of the 1280 x 720 viewport looks straight along +z.
constexpr int32_t kCentreX = 640;
constexpr int32_t kCentreY = 360;

class SelectablePickTest : public NavModuleTest {
protected:
    SelectablePickTest() { mpScene = OpenScene("a.scene"); }
    Agent* Box(const char* name, float z) {
        return MakeAgent(mpScene, name, "module_selectable.prop", Vector3(0, 0, z));
    }
    static Agent* Picked(bool gameOnly = true, Scene* filter = nullptr) {
        Selectable* const s = Selectable::PickAtScreenPoint(kCentreX, kCentreY, gameOnly, filter);
        return s ? s->GetAgent() : nullptr;
    }
    static std::string NameOf(Agent* agent) { return agent ? agent->GetName().StdString() : "<none>"; }
    Scene* mpScene = nullptr;
};

TEST_F(SelectablePickTest, ModuleSetUpAndListOrder) {
    EXPECT_EQ(Picked(), nullptr) << "empty list";
    Agent* const a = Box("a", 10.0f);
    Agent* const b = Box("b", 20.0f);
    Selectable* const sa = Selectable::FindForAgent(*a);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->GetBoundingBox().mMin.x, -0.5f);
    EXPECT_EQ(sa->GetBoundingBox().mMax.z, 0.5f);
    EXPECT_TRUE(sa->IsGameSelectable());
    EXPECT_EQ(sa->GetSelectionOrder(), 0);
    // Newest first; a cleared flag sends the entry to the back, a set one to the front again.
    EXPECT_EQ(Selectable::GetList().GetHead()->GetAgent(), b);
    SetKey(b, "Game Selectable", false);
    EXPECT_EQ(Selectable::GetList().GetHead()->GetAgent(), a);
    EXPECT_EQ(Selectable::GetList().GetTail()->GetAgent(), b);
    SetKey(b, "Game Selectable", true);
    EXPECT_EQ(Selectable::GetList().GetHead()->GetAgent(), b);
    // Only agents of the module get one.
    Agent* const plain =
        mpScene->CreateAgent(String("plain"), MakeSet("plain.prop"), Vector3(), Quaternion(), false);
    EXPECT_EQ(Selectable::FindForAgent(*plain), nullptr);
}

TEST_F(SelectablePickTest, GameSelectableOnlyStopsAtTheFirstOtherEntry) {
    Agent* const shy = Box("shy", 10.0f);
    SetKey(shy, "Game Selectable", false);
    EXPECT_EQ(Picked(true), nullptr);
    EXPECT_EQ(Picked(false), shy);
}

TEST_F(SelectablePickTest, NearestHitWinsAndEqualFractionsKeepListOrder) {
    Box("far", 20.0f);
    Box("near", 10.0f);
    Box("further", 30.0f);
    EXPECT_EQ(NameOf(Picked()), "near");
    Box("twin", 10.0f); // the same box at the same place: the newer is nearer the head
    EXPECT_EQ(NameOf(Picked()), "twin");
    // A pixel beside every box misses.
    EXPECT_EQ(Selectable::PickAtScreenPoint(0, 0, true, nullptr), nullptr);
}

TEST_F(SelectablePickTest, HigherRenderPriorityBeatsANearerHit) {
    Scene* const front = OpenScene("front.scene", 5);
    mpScene->SetRenderPriority(3);
    Box("near3", 10.0f);
    MakeAgent(front, "far5", "module_selectable.prop", Vector3(0, 0, 20.0f));
    EXPECT_EQ(NameOf(Picked()), "far5");
    // A scene filter keeps the pick to that scene, whatever the priorities.
    EXPECT_EQ(NameOf(Picked(true, mpScene)), "near3");
    // Below -10000 a scene is never picked; at -10000 it still is.
    front->SetRenderPriority(-10001);
    mpScene->SetRenderPriority(-10001);
    EXPECT_EQ(Picked(), nullptr);
    mpScene->SetRenderPriority(-10000);
    EXPECT_EQ(NameOf(Picked()), "near3");
}

TEST_F(SelectablePickTest, CandidatesThatAreNeverPicked) {
    Agent* const target = Box("target", 10.0f);
    struct Case {
        const char* name;
        void (*apply)(Agent* agent, Scene* scene, bool on);
    };
    const Case cases[] = {
        {"hidden agent", [](Agent* agent, Scene*, bool on) { agent->SetHidden(on); }},
        {"hidden scene", [](Agent*, Scene* scene, bool on) { scene->SetHidden(on); }},
        {"input disabled", [](Agent*, Scene* scene, bool on) { scene->SetInputEnabled(!on); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Picked(), target) << c.name << " before";
        c.apply(target, mpScene, true);
        EXPECT_EQ(Picked(), nullptr) << c.name;
        c.apply(target, mpScene, false);
    }
    // The camera's own agent, with a box in front of the lens, is never picked.
    Agent* const cam = mpScene->FindAgentInfo(Symbol("a.scene_cam"))->mpAgent;
    Selectable* const own = new Selectable;
    own->BindPropertyCallbacks(cam);
    own->SetExtentsMin(Vector3(-1, -1, 2));
    own->SetExtentsMax(Vector3(1, 1, 3));
    EXPECT_EQ(Picked(), target);
    delete own;
}

TEST_F(SelectablePickTest, CameraInsideABox) {
    Agent* const room = MakeBoxed(mpScene, "room", Vector3(), Vector3(-5, -5, -5), Vector3(5, 5, 5));
    Selectable* const box = Selectable::FindForAgent(*room);
    EXPECT_EQ(Picked(), nullptr) << "the pixel pick skips a box around the camera";
    Agent* const behind = Box("behind", 10.0f);
    EXPECT_EQ(Picked(), behind);
    Selectable* const logical = Selectable::PickAtLogicalScreenPoint(0.5f, 0.5f, true, nullptr);
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->GetAgent(), room) << "the logical pick hits it at fraction 0";
    EXPECT_FALSE(box->HitTestScreenPoint(kCentreX, kCentreY));
    EXPECT_TRUE(Selectable::FindForAgent(*behind)->HitTestScreenPoint(kCentreX, kCentreY));
    EXPECT_FALSE(Selectable::FindForAgent(*behind)->HitTestScreenPoint(0, 0));
}

TEST_F(SelectablePickTest, HitTestIgnoresThePickFilters) {
    Agent* const target = Box("target", 10.0f);
    target->SetHidden(true);
    mpScene->SetInputEnabled(false);
    EXPECT_TRUE(Selectable::FindForAgent(*target)->HitTestScreenPoint(kCentreX, kCentreY));
    EXPECT_TRUE(gSceneSeams.IsAgentAtScreenPos(target, kCentreX, kCentreY));
    EXPECT_FALSE(IsAgentAtScreenPos(nullptr, kCentreX, kCentreY));
}

// While the viewport has no size no point lies under a logical position: nothing is picked there (not the
// first box of the list), and a viewport of size again picks as before.
TEST_F(SelectablePickTest, EmptyViewportPicksNothingAtALogicalPoint) {
    Agent* const ahead = Box("ahead", 10.0f);
    MakeAgent(mpScene, "aside", "module_selectable.prop", Vector3(30, 0, 10));
    SetRenderDeviceSize(0, 0);
    EXPECT_EQ(Selectable::PickAtLogicalScreenPoint(0.9f, 0.9f, true, nullptr), nullptr);
    EXPECT_EQ(Selectable::PickAtLogicalScreenPoint(0.5f, 0.5f, false, nullptr), nullptr);
    SetRenderDeviceSize(1280, 720);
    Selectable* const picked = Selectable::PickAtLogicalScreenPoint(0.5f, 0.5f, true, nullptr);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetAgent(), ahead);
}

TEST_F(SelectablePickTest, WideningOnlyAtBinding) {
    Agent* const flat = MakeBoxed(mpScene, "flat", Vector3(), Vector3(0, 2, 1), Vector3(0.3f, 1, 3));
    const BoundingBox& box = Selectable::FindForAgent(*flat)->GetBoundingBox();
    EXPECT_EQ(box.mMax.x, 0.3f) << "wide enough";
    EXPECT_FLOAT_EQ(box.mMax.y, 2.001f) << "inverted at binding";
    EXPECT_EQ(box.mMax.z, 3.0f);
    SetKey(flat, "Extents Max", Vector3(-1, -1, -1));
    EXPECT_EQ(box.mMax.x, -1.0f) << "a later inverted box stays";
    EXPECT_EQ(box.mMax.y, -1.0f);
}

TEST_F(SelectablePickTest, SeamsForTheWindowCursorAndText) {
    Agent* const target =
        MakeBoxed(mpScene, "target", Vector3(0, -1, 10), Vector3(-1, 0, -1), Vector3(1, 2, 1));
    EXPECT_EQ(GetAgentAtScreenPos(kCentreX, kCentreY, Cursor::kAgentPickFlag), target);
    EXPECT_EQ(GetAgentAtLogicalScreenPos(0.5f, 0.5f, Cursor::kAgentPickFlag), target);
    // The text object anchors on the selectable's own box.
    ASSERT_NE(gTextObjectHooks.GetSelectionBox, nullptr);
    Vector3 min;
    Vector3 max;
    ASSERT_TRUE(gTextObjectHooks.GetSelectionBox(*target, min, max));
    EXPECT_EQ(min.y, 0.0f);
    EXPECT_EQ(max.y, 2.0f);
    Agent* const plain =
        mpScene->CreateAgent(String("plain"), MakeSet("plain.prop"), Vector3(), Quaternion(), false);
    EXPECT_FALSE(gTextObjectHooks.GetSelectionBox(*plain, min, max));
    // Under a cursor: none without that cursor, true for cursor 0 over the box.
    Cursor::CreateDefault();
    Cursor::Get(0)->SetViewportPos(IntPoint{kCentreX, kCentreY});
    EXPECT_TRUE(IsAgentUnderCursor(target, 0));
    EXPECT_FALSE(IsAgentUnderCursor(target, 3));
    EXPECT_FALSE(IsAgentUnderCursor(plain, 0));
    EXPECT_EQ(Cursor::GetAgentUnder(0, Cursor::kAgentPickFlag), target);
    Cursor::DestroyAll();
}

} // namespace
} // namespace cvtest
