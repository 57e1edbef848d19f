// The post effects' agent module: an agent gets its object only through the module's parent set, the
// "Selectable" key drives the flag through its callback, the object goes with its callback, and the
// module's default file is written under the pack folder.
#include "tests/app/AppTestSupport.h"

#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "platform/FileSystem.h"
#include "render/frame/AfterEffect.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

// Stands for an agent: the module only keeps and compares its address.
struct AgentStandIn {
    char mByte = 0;
    Agent* Get() { return reinterpret_cast<Agent*>(this); }
};

TEST(AfterEffectModule, SelectableFollowsTheKey) {
    const Symbol selectable(AfterEffect::kKeySelectable);
    PropertySet module;
    module.SetKeyValue(selectable, true);
    PropertySet withModule;
    ASSERT_TRUE(withModule.AddParent(module.GetHandle()));
    PropertySet without;
    AgentStandIn first;
    AgentStandIn second;

    EXPECT_EQ(AfterEffect::SetupAgentModule(second.Get(), &without, module.GetHandle()), nullptr)
        << "no module parent, no object";
    EXPECT_EQ(AfterEffect::SetupAgentModule(first.Get(), &withModule, Handle<PropertySet>()), nullptr);
    AfterEffect* const object = AfterEffect::SetupAgentModule(first.Get(), &withModule, module.GetHandle());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->mSelectable) << "the set's callbacks ran once for the new object";
    EXPECT_EQ(AfterEffect::FindForAgent(first.Get()), object);
    EXPECT_EQ(AfterEffect::FindForAgent(second.Get()), nullptr);

    withModule.SetKeyValue(selectable, false);
    PropertySet::ProcessModifiedSets();
    EXPECT_FALSE(object->mSelectable);
    object->SetSelectable(true);
    EXPECT_TRUE(AfterEffect::FindForAgent(first.Get())->IsSelectable()) << "the script setter's way";

    EXPECT_EQ(withModule.GetKeyCallbackCount(selectable), 1);
    AfterEffect::ReleaseAgent(first.Get());
    EXPECT_EQ(withModule.GetKeyCallbackCount(selectable), 0) << "the object took its callback along";
    EXPECT_EQ(AfterEffect::GetCount(), 0);
    withModule.SetKeyValue(selectable, true);
    PropertySet::ProcessModifiedSets();
}

using AfterEffectModuleProps = EngineTest;

// The default file holds "Selectable" = false and is written again over an existing one.
TEST_F(AfterEffectModuleProps, DefaultFile) {
    StartEngine();
    ASSERT_TRUE(AfterEffect::CreateModuleProps());
    const std::string path = Temp().Path() + "/game/Pack/default/Properties/Modules/module_after_effect.prop";
    EXPECT_TRUE(platform::PathExists(path));
    ASSERT_TRUE(AfterEffect::CreateModuleProps());

    PropertySet read;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    bool selectable = true;
    EXPECT_TRUE(read.GetKeyValue(Symbol(AfterEffect::kKeySelectable), selectable));
    EXPECT_FALSE(selectable);
}

} // namespace
} // namespace cvtest
