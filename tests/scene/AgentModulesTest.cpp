// Agent modules: the order in which a new agent is offered to the modules it carries (through any depth
// of parent sets), the order the module sets are named and let go, and the authoring step's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "platform/FileSystem.h"
#include "scene/AgentModules.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

const char* const kSetupNames[AgentModules::kSetupCount] = {
    "scene",   "light",   "camera",   "selectable", "skeleton", "renderable",   "path to",
    "nav cam", "text",    "rollover", "trigger",    "dialog",   "footsteps",    "walk animator",
    "style",   "lipsync", "lipsync2", "movie",      "viewport", "after effect",
};

// A recording set-up per operation: it logs its name when the agent carries its slot's set.
template <int N> void RecordSetup(Agent& agent, const Handle<PropertySet>& module) {
    if (AgentModules::AgentCarries(agent, module))
        SceneTest::Log().push_back(kSetupNames[N]);
}

template <int... N> void RegisterRecorders(std::integer_sequence<int, N...>) {
    (AgentModules::SetSetup(AgentModules::Setup(N), &RecordSetup<N>), ...);
}

class AgentModulesTest : public SceneTest {
protected:
    AgentModulesTest() {
        for (int slot = 0; slot < AgentModules::kSlotCount; ++slot)
            MakeSet(AgentModules::GetFileName(AgentModules::Slot(slot)));
        AgentModules::LoadPropertySets();
        RegisterRecorders(std::make_integer_sequence<int, AgentModules::kSetupCount>());
        mpScene = MakeScene("a.scene");
        mpScene->Open();
    }
    std::vector<std::string> SetUpAgentWith(const char* name, const std::vector<std::string>& parents) {
        TakeLog();
        const Handle<PropertySet> base = MakeSet(std::string(name) + "_class.prop", parents);
        mpScene->CreateAgent(String(name), base, Vector3(), Quaternion(), true);
        return TakeLog();
    }
    Scene* mpScene = nullptr;
};

// The set-ups run in their fixed order whatever the order of the parents, through any depth of parent
// sets: both lip-sync generations from one set, the viewport before the post effects; a set that has no
// set-up (the cursor's) gives nothing.
TEST_F(AgentModulesTest, SetupOrderThroughAGrandparent) {
    MakeSet("soldier.prop", {"module_after_effect.prop", "module_viewport.prop", "module_lipsync.prop",
                             "module_cursor.prop", "module_light.prop", "module_dialog.prop"});
    EXPECT_EQ(
        SetUpAgentWith("soldier", {"soldier.prop"}),
        (std::vector<std::string>{"light", "dialog", "lipsync", "lipsync2", "viewport", "after effect"}));
}

TEST_F(AgentModulesTest, WhatAnAgentCarries) {
    struct Case {
        const char* agent;
        std::vector<std::string> parents;
        std::vector<std::string> setups;
    };
    const Case cases[] = {
        {"plain", {}, {}},
        {"pointer", {"module_cursor.prop"}, {}},
        {"camera", {"module_camera.prop"}, {"camera"}},
        {"both", {"module_text.prop", "module_renderable.prop"}, {"renderable", "text"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetUpAgentWith(c.agent, c.parents), c.setups) << c.agent;
}

// The slots name their files' cache entries in the order 0 to 17, 19, 18 (the post effects after the
// viewport), then the after-load call runs; release lets every entry go.
TEST(AgentModuleSlots, LoadOrderAndRelease) {
    ObjCacheManager cache;
    static bool sAfterLoad = false;
    sAfterLoad = false;
    AgentModules::SetAfterLoad([] { sAfterLoad = true; });
    HandleObjectInfo* const last = HandleObjectInfo::GetList().GetTail();
    AgentModules::LoadPropertySets();
    EXPECT_TRUE(sAfterLoad);
    std::vector<std::string> named;
    for (HandleObjectInfo* record = last ? LinkedList<HandleObjectInfo>::GetNext(last)
                                         : HandleObjectInfo::GetList().GetHead();
         record; record = LinkedList<HandleObjectInfo>::GetNext(record))
        named.push_back(record->mObjectName.StdString());
    const std::vector<std::string> expected = {
        "module_scene.prop",      "module_light.prop",         "module_camera.prop",
        "module_selectable.prop", "module_skeleton.prop",      "module_renderable.prop",
        "module_path_to.prop",    "module_nav_cam.prop",       "module_text.prop",
        "module_rollover.prop",   "module_trigger.prop",       "module_dialog.prop",
        "module_footsteps.prop",  "module_walk_animator.prop", "module_style.prop",
        "module_cursor.prop",     "module_lipsync.prop",       "module_movieplayer.prop",
        "module_viewport.prop",   "module_after_effect.prop",
    };
    EXPECT_EQ(named, expected);
    EXPECT_EQ(AgentModules::GetModuleProps(AgentModules::eSlot_Viewport).GetObjectName(),
              String("module_viewport.prop"));
    AgentModules::ReleasePropertySets();
    for (int slot = 0; slot < AgentModules::kSlotCount; ++slot)
        EXPECT_TRUE(AgentModules::GetModuleProps(AgentModules::Slot(slot)).IsEmpty()) << slot;
    AgentModules::ResetRegistrations();
    cache.Shutdown();
}

// The authoring step writes the empty "module_null.prop" first, then runs the builders in their order.
TEST_F(AgentModulesTest, CreateModulePropsWritesTheNullFileFirst) {
    static std::string sNullPath;
    sNullPath = mTemp.Path() + "/pack/Properties/Modules/module_null.prop";
    static std::vector<std::string> sOrder;
    sOrder.clear();
    AgentModules::SetBuilder(AgentModules::eBuilder_Light, [] {
        sOrder.push_back(platform::PathExists(sNullPath) ? "light after null" : "light");
    });
    AgentModules::SetBuilder(AgentModules::eBuilder_Cursor, [] { sOrder.push_back("cursor"); });
    AgentModules::SetBuilder(AgentModules::eBuilder_AfterEffect, [] { sOrder.push_back("after effect"); });
    AgentModules::SetBuilder(AgentModules::eBuilder_Viewport, [] { sOrder.push_back("viewport"); });
    AgentModules::CreateModuleProps();
    EXPECT_EQ(sOrder, (std::vector<std::string>{"light after null", "cursor", "after effect", "viewport"}));

    PropertySet read;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(sNullPath.c_str(), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(read.GetNumKeys(false), 0);
}

} // namespace
} // namespace cvtest
