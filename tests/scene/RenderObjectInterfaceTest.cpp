// The render-object base: its place in the scene's list, the preparation a scene gives its objects once
// per opening, the render-dirty bits and the scene's render invalidation, and its type description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/seams/SubsystemSeams.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "scene/RenderObjectInterface.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

// A drawer that logs its preparations.
class Drawer : public RenderObjectInterface {
public:
    Drawer(Scene* scene, const char* name) : RenderObjectInterface(scene), mName(name) {}
    void PrepareToDraw() override { SceneTest::Log().push_back("prepare " + mName); }
    std::string mName;
};

class RenderObjectTest : public SceneTest {
protected:
    RenderObjectTest() {
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("tree"), Handle<PropertySet>());
        mpScene->AddAgent(String("rock"), Handle<PropertySet>());
    }
    Agent* AgentNamed(const char* name) { return mpScene->FindAgentInfo(Symbol(name))->mpAgent; }
    Scene* mpScene = nullptr;
};

// An object of no scene is in no list, and its end touches no scene.
TEST_F(RenderObjectTest, NullSceneIsInNoList) {
    {
        Drawer loose(nullptr, "loose");
        EXPECT_EQ(loose.GetScene(), nullptr);
        EXPECT_EQ(loose.GetAgentName(), String());
        EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 0);
    }
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 0);
}

// Objects of visible agents are prepared in the order they were made, once per opening; an object of a
// hidden agent is passed over and stays so until the scene opens again.
TEST_F(RenderObjectTest, PreparedOncePerOpening) {
    mpScene->Open();
    Drawer second(mpScene, "tree");
    Drawer hidden(mpScene, "rock");
    second.SetAgent(AgentNamed("tree"));
    hidden.SetAgent(AgentNamed("rock"));
    AgentNamed("rock")->SetHidden(true);
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 2);
    EXPECT_EQ(second.GetAgentName(), String("tree"));
    TakeLog();
    mpScene->PrepareRenderObjects();
    mpScene->PrepareRenderObjects();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"prepare tree"}));
    AgentNamed("rock")->SetHidden(false);
    mpScene->PrepareRenderObjects();
    EXPECT_TRUE(TakeLog().empty());

    // A scene that is not preloadable prepares nothing when it opens; one that is prepares its objects.
    mpScene->SetPreloadable(false);
    mpScene->Preload();
    EXPECT_TRUE(TakeLog().empty());
    mpScene->SetPreloadable(true);
    mpScene->Preload();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"prepare tree", "prepare rock"}));

    second.SetAgent(nullptr);
    hidden.SetAgent(nullptr);
    mpScene->Remove();
    EXPECT_FALSE(mpScene->IsRenderObjectsPrepared());
}

// The frame's rendering step prepares the render objects of every open scene that is not hidden.
TEST_F(RenderObjectTest, RenderingStepPreparesVisibleScenes) {
    Scene* const other = MakeScene("b.scene");
    other->AddAgent(String("bush"), Handle<PropertySet>());
    mpScene->Open();
    other->Open();
    other->SetHidden(true);
    Drawer tree(mpScene, "tree");
    Drawer bush(other, "bush");
    tree.SetAgent(AgentNamed("tree"));
    bush.SetAgent(other->FindAgentInfo(Symbol("bush"))->mpAgent);
    TakeLog();
    gSceneSeams.ScenePrepareToRender();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"prepare tree"}));
    EXPECT_FALSE(other->IsRenderObjectsPrepared());
    tree.SetAgent(nullptr);
    bush.SetAgent(nullptr);
}

// A new object carries every dirty bit; setting and clearing bits touches only those bits; the layer
// keeps any value.
TEST_F(RenderObjectTest, DirtyBitsAndLayer) {
    Drawer drawer(mpScene, "d");
    EXPECT_EQ(drawer.GetRenderDirty(), 0x3Fu);
    drawer.ClearAllRenderDirty();
    struct Case {
        char op; // 's' set, 'c' clear
        uint32_t bits;
        uint32_t after;
    };
    const Case cases[] = {
        {'s', 0x0, 0x0}, {'s', 0x5, 0x5}, {'c', 0x2, 0x5}, {'s', 0x10, 0x15}, {'c', 0x11, 0x4}};
    for (const Case& c : cases) {
        if (c.op == 's') {
            EXPECT_EQ(drawer.SetRenderDirty(c.bits), c.bits);
        } else {
            drawer.ClearRenderDirty(c.bits);
        }
        EXPECT_EQ(drawer.GetRenderDirty(), c.after) << c.op << " " << c.bits;
    }
    for (const int32_t layer : {0, -5, 40000, -2147483647 - 1}) {
        drawer.SetRenderLayer(layer);
        EXPECT_EQ(drawer.GetRenderLayer(), layer);
    }
}

// A render setting hands its bits to every object once per frame: a pending bit is not handed on again,
// but the new bits of a combined mask are (a mask dropped whole would leave 0x10 unset after 0x01).
TEST_F(RenderObjectTest, InvalidationWalksTheListOncePerPendingBit) {
    Drawer a(mpScene, "a");
    Drawer b(mpScene, "b");
    struct Case {
        uint32_t mask;
        uint32_t dirty; // of each object afterwards
        uint32_t pending;
    };
    const Case cases[] = {{0x01, 0x01, 0x01}, {0x11, 0x11, 0x11}, {0x04, 0x15, 0x15}, {0x05, 0x15, 0x15}};
    a.ClearAllRenderDirty();
    b.ClearAllRenderDirty();
    for (const Case& c : cases) {
        mpScene->InvalidateRenderObjects(c.mask);
        EXPECT_EQ(a.GetRenderDirty(), c.dirty) << c.mask;
        EXPECT_EQ(b.GetRenderDirty(), c.dirty) << c.mask;
        EXPECT_EQ(mpScene->GetPendingRenderDirty(), c.pending) << c.mask;
    }
    a.ClearAllRenderDirty();
    mpScene->ClearPendingRenderDirty();
    mpScene->InvalidateRenderObjects(0x11);
    EXPECT_EQ(a.GetRenderDirty(), 0x11u);
}

// The description names the four members; reflection ends a drawer through its virtual destructor and
// finds the whole drawer from the base.
TEST_F(RenderObjectTest, TypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<RenderObjectInterface>();
    EXPECT_EQ(type->GetTypeName(), String("RenderObjectInterface"));
    std::vector<std::string> members;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        members.emplace_back(m->mpName);
    EXPECT_EQ(members, (std::vector<std::string>{"mpScene", "mpAgent", "mRenderLayer", "mRenderDirty"}));
    EXPECT_EQ(type->New(), nullptr);
    Drawer* const drawer = new Drawer(mpScene, "d");
    RenderObjectInterface* const base = drawer;
    void* object = base;
    EXPECT_EQ(type->CastToConcrete(&object, nullptr), type);
    EXPECT_EQ(object, static_cast<void*>(base));
    type->Delete(base);
    EXPECT_EQ(mpScene->GetRenderObjects().GetCount(), 0);
}

} // namespace
} // namespace cvtest
