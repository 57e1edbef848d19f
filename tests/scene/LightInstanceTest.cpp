// The light module: agents that inherit "module_light.prop" get a light bound to their light keys, with
// the clamped keys, the change codes their groups hear, group membership, placement by kind, the
// effective colour, the renderer's view of the light and the light's end with its agent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertyValue.h"
#include "render/RenderDeviceState.h"
#include "render/effects/RenderInputs.h"
#include "scene/AgentModules.h"
#include "scene/LightInstance.h"
#include "scene/LightInstanceMeta.h"
#include "scene/LightType.h"
#include "scene/Node.h"
#include "scene/SceneLightGroup.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

constexpr float kLightNaN = std::numeric_limits<float>::quiet_NaN();

Set<Symbol> LightGroupsOf(std::initializer_list<const char*> names) {
    Set<Symbol> set;
    for (const char* name : names)
        set.insert(Symbol(name));
    return set;
}

class LightInstanceTest : public SceneTest {
protected:
    LightInstanceTest() {
        MakeSet("module_scene.prop");
        MakeSet("module_light.prop");
        MakeSet("lamp_kind.prop", {"module_light.prop"});
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("a.scene"), MakeSet("a_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
    }
    Agent* MakeLightAgent(const char* name) {
        return mpScene->CreateAgent(String(name), MakeSet(std::string(name) + ".prop", {"lamp_kind.prop"}),
                                    Vector3(), Quaternion(), false);
    }
    static LightInstance* LightOf(Agent* agent) { return LightInstance::FindForAgent(*agent); }
    template <class T> static void Write(Agent* agent, const char* key, const T& value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    SceneLightGroup* Group(const char* name) { return mpScene->GetLightGroup(Symbol(name), false); }
    // The groups stop telling the record before it goes (the scene ends after the fixture's members).
    ~LightInstanceTest() override {
        for (const std::string& name : mListened)
            if (SceneLightGroup* const group = Group(name.c_str()))
                group->RemoveListener(&Record, &mHeard);
    }
    static void Record(void* user, int32_t event, const RenderLight*) {
        static_cast<std::vector<int32_t>*>(user)->push_back(event);
    }
    // Records the events a group passes on.
    void Listen(const char* name) {
        Group(name)->AddListener(&Record, &mHeard);
        mListened.push_back(name);
    }
    Scene* mpScene = nullptr;
    std::vector<int32_t> mHeard;
    std::vector<std::string> mListened;
};

// An agent that inherits the module gets a light in the scene's light list and, without "Light Groups"
// in its sets, in the group "default", with every key's default; others get none. Its end takes the
// light out of both.
TEST_F(LightInstanceTest, SetupDefaultsAndEnd) {
    Agent* const table =
        mpScene->CreateAgent(String("table"), MakeSet("table.prop"), Vector3(), Quaternion(), false);
    EXPECT_EQ(LightOf(table), nullptr);
    Agent* const lamp = MakeLightAgent("lamp");
    LightInstance* const light = LightOf(lamp);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetAgent(), lamp);
    EXPECT_EQ(light->GetAgentName(), Symbol("lamp"));
    const RenderLight* const view = &light->GetRenderLight();
    EXPECT_EQ(mpScene->GetLightInstances().Find(const_cast<RenderLight*>(view)), 0);
    EXPECT_TRUE(Group("default")->ContainsLight(view));
    EXPECT_EQ(light->mGroups, LightGroupsOf({"default"}));
    EXPECT_EQ(light->mLightType.mLightType, 1);
    EXPECT_EQ(light->mMinDistance, 0.01f);
    EXPECT_EQ(light->mMaxDistance, 2.0f);
    EXPECT_EQ(light->mSpotTextureScale, (Vector2{1.0f, 1.0f}));
    EXPECT_EQ(light->mShadowMaxDistance, 100.0f);
    EXPECT_TRUE(light->mbTurnedOn);
    EXPECT_EQ(LightInstance::GetModuleKeyCount(), 28);

    mpScene->DestroyAgent(lamp);
    mpScene->ProcessPendingAgentDestroys();
    EXPECT_EQ(mpScene->GetLightInstances().GetSize(), 0);
    EXPECT_TRUE(Group("default")->GetLights().IsEmpty());
}

// Keys set before the set-up are applied at once; the clamps hold for the first and later values.
TEST_F(LightInstanceTest, ClampedKeys) {
    Agent* const lamp = MakeLightAgent("lamp");
    LightInstance* const light = LightOf(lamp);
    ASSERT_NE(light, nullptr);
    struct IntCase {
        int written;
        int stored;
    };
    for (const IntCase& c :
         {IntCase{0, 1}, IntCase{25, 10}, IntCase{4, 4}, IntCase{-3, 1}, IntCase{10, 10}}) {
        Write(lamp, "Light Shadow Cascades", c.written);
        EXPECT_EQ(light->mShadowCascades, c.stored) << c.written;
        EXPECT_EQ(light->GetRenderLight().mShadowCascades, c.stored) << c.written;
    }
    struct FloatCase {
        float written;
        float stored;
    };
    for (const FloatCase& c : {FloatCase{-5.0f, -0.999999f}, FloatCase{0.25f, 0.25f},
                               FloatCase{kLightNaN, -0.999999f}, FloatCase{-0.5f, -0.5f}}) {
        Write(lamp, "Light Wrap Around", c.written);
        EXPECT_EQ(light->mWrapAround, c.stored) << c.written;
        EXPECT_EQ(light->GetRenderLight().mWrapAround, c.stored) << c.written;
    }
}

// Each key's change reaches the groups with its code, once; an equal value tells nobody; a clamped
// wrap-around that stays clamped changes nothing.
TEST_F(LightInstanceTest, ChangeCodes) {
    Agent* const lamp = MakeLightAgent("lamp");
    Listen("default");
    struct Case {
        const char* key;
        std::function<void(Agent*)> write;
        std::vector<int32_t> heard;
    };
    const Case cases[] = {
        {"colour",
         [](Agent* a) {
             Write(a, "Light Color", Color{1, 0, 0, 1});
         },
         {1}},
        {"same colour",
         [](Agent* a) {
             Write(a, "Light Color", Color{1, 0, 0, 1});
         },
         {}},
        {"intensity", [](Agent* a) { Write(a, "Light Intensity", 3.0f); }, {1}},
        {"same intensity", [](Agent* a) { Write(a, "Light Intensity", 3.0f); }, {}},
        {"dimmer", [](Agent* a) { Write(a, "Light Dimmer", 0.5f); }, {1}},
        {"max distance", [](Agent* a) { Write(a, "Light Max Distance", 7.0f); }, {2}},
        {"min distance", [](Agent* a) { Write(a, "Light Min Distance", 0.5f); }, {2}},
        {"key light", [](Agent* a) { Write(a, "Light Key Light", true); }, {2}},
        {"static", [](Agent* a) { Write(a, "Light Static", true); }, {2}},
        {"type", [](Agent* a) { Write(a, "Light Type", LightType{0}); }, {3}},
        {"turned off", [](Agent* a) { Write(a, "Light Turned On", false); }, {3}},
        {"shadow distance", [](Agent* a) { Write(a, "Light Shadow Max Distance", 9.0f); }, {}},
        {"spot rotate", [](Agent* a) { Write(a, "Light Spot Texture Rotate", 1.0f); }, {}},
        {"wrap -5", [](Agent* a) { Write(a, "Light Wrap Around", -5.0f); }, {1}},
        {"wrap -5 again", [](Agent* a) { Write(a, "Light Wrap Around", -5.0f); }, {}},
        {"intensity NaN", [](Agent* a) { Write(a, "Light Intensity", kLightNaN); }, {1}},
        {"intensity NaN again", [](Agent* a) { Write(a, "Light Intensity", kLightNaN); }, {1}},
    };
    for (const Case& c : cases) {
        mHeard.clear();
        c.write(lamp);
        EXPECT_EQ(mHeard, c.heard) << c.key;
    }
    const RenderLight& view = LightOf(lamp)->GetRenderLight();
    EXPECT_EQ(view.mFarDistance, 7.0f);
    EXPECT_EQ(view.mNearDistance, 0.5f);
    EXPECT_TRUE(view.mbKeyLight);
    EXPECT_EQ(view.mDimmer, 0.5f);
    EXPECT_EQ(view.mLightType, 0);
    EXPECT_FALSE(view.mbTurnedOn);
    EXPECT_EQ(view.mKeyColor, (Color{1, 0, 0, 1}));
}

// A key written with another type than the setter's is passed over.
TEST_F(LightInstanceTest, MistypedKeysArePassedOver) {
    Agent* const lamp = MakeLightAgent("lamp");
    Write(lamp, "Light Intensity", String("bright"));
    Write(lamp, "Light Type", 5);
    Write(lamp, "Light Groups", String("night"));
    const LightInstance* const light = LightOf(lamp);
    EXPECT_EQ(light->mIntensity, 1.0f);
    EXPECT_EQ(light->mLightType.mLightType, 1);
    EXPECT_EQ(light->mGroups, LightGroupsOf({"default"}));
}

// {a, b} -> {b, c}: the light leaves a, stays in b, joins c (made on the way), and the scene's shadow
// layers are reset once.
TEST_F(LightInstanceTest, GroupChange) {
    Agent* const lamp = MakeLightAgent("lamp");
    LightInstance* const light = LightOf(lamp);
    Write(lamp, "Light Groups", LightGroupsOf({"a", "b"}));
    const RenderLight* const view = &light->GetRenderLight();
    EXPECT_FALSE(Group("default")->ContainsLight(view));
    EXPECT_TRUE(Group("a")->ContainsLight(view));
    EXPECT_EQ(Group("c"), nullptr);
    mpScene->EnsureShadowLayers();
    const uint32_t marks = mpScene->GetShadowLayers().GetStaleMarkCount();
    Write(lamp, "Light Groups", LightGroupsOf({"b", "c"}));
    EXPECT_EQ(mpScene->GetShadowLayers().GetStaleMarkCount(), marks + 1);
    EXPECT_TRUE(mpScene->GetShadowLayers().IsStale());
    EXPECT_FALSE(Group("a")->ContainsLight(view));
    ASSERT_NE(Group("c"), nullptr);
    EXPECT_TRUE(Group("c")->ContainsLight(view));
    EXPECT_EQ(Group("b")->GetLights().GetSize(), 1) << "left and joined again, once";
    EXPECT_EQ(light->mGroups, LightGroupsOf({"b", "c"}));
    // Changes reach the groups the light is in now.
    Listen("c");
    Write(lamp, "Light Intensity", 2.0f);
    EXPECT_EQ(mHeard, (std::vector<int32_t>{1}));
}

// Placement by kind: a directional light stands 1000 units behind its direction, a spot light reports
// zero for both; a move tells the groups (change 2) and the next query reads the node again.
TEST_F(LightInstanceTest, PlacementByKind) {
    Agent* const lamp = MakeLightAgent("lamp");
    LightInstance* const light = LightOf(lamp);
    Write(lamp, "Light Type", LightType{0});
    Listen("default");
    lamp->GetNode()->SetLocalPosition({0.0f, 10.0f, 0.0f});
    EXPECT_EQ(mHeard, (std::vector<int32_t>{2}));
    EXPECT_EQ(light->GetPosition(), (Vector3{0.0f, 10.0f, -1000.0f}));
    EXPECT_EQ(light->GetDirection(), (Vector3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(light->GetRenderLight().mPosition, (Vector3{0.0f, 10.0f, -1000.0f}));
    lamp->GetNode()->SetLocalPosition({3.0f, 1.0f, 2.0f});
    EXPECT_EQ(light->GetWorldTransform().mTrans, (Vector3{3.0f, 1.0f, 2.0f}));

    Write(lamp, "Light Type", LightType{5});
    EXPECT_EQ(light->GetPosition(), Vector3{});
    EXPECT_EQ(light->GetDirection(), Vector3{});
    Write(lamp, "Light Type", LightType{1});
    EXPECT_EQ(light->GetPosition(), (Vector3{3.0f, 1.0f, 2.0f}));
    EXPECT_EQ(light->GetDirection(), Vector3{});
    EXPECT_EQ(light->GetRenderLight().mPosition, (Vector3{3.0f, 1.0f, 2.0f}));
    EXPECT_FALSE(light->IsShadowType());
    Write(lamp, "Light Type", LightType{9});
    EXPECT_TRUE(light->CastsShadows());
    Write(lamp, "Light Turned On", false);
    EXPECT_TRUE(light->IsShadowType());
    EXPECT_FALSE(light->CastsShadows());
}

// A renamed light agent is the renderer's light of the new name: the shadow passes name their events
// after it and the light choice orders equal lights by its name.
TEST_F(LightInstanceTest, RenamedAgentRenamesTheRenderersLight) {
    Agent* const lamp = MakeLightAgent("lamp");
    const RenderLight& view = LightOf(lamp)->GetRenderLight();
    mpScene->RenameAgent(lamp, String("the lamp over the harbour master's desk"));
    ASSERT_NE(view.mpAgentName, nullptr);
    EXPECT_STREQ(view.mpAgentName, "the lamp over the harbour master's desk");
    EXPECT_EQ(view.mAgentNameCrc, Symbol("the lamp over the harbour master's desk").GetCRC());
}

// Colour times dimmer and intensity, alpha the colour correction (no sRGB device here).
TEST_F(LightInstanceTest, EffectiveColor) {
    Agent* const lamp = MakeLightAgent("lamp");
    Write(lamp, "Light Color", Color{0.5f, 0.25f, 1.0f, 1.0f});
    Write(lamp, "Light Intensity", 2.0f);
    Write(lamp, "Light Dimmer", 0.5f);
    Write(lamp, "Light Color Correction", 0.3f);
    const Color expected{0.5f, 0.25f, 1.0f, 0.3f};
    EXPECT_EQ(LightOf(lamp)->GetEffectiveColor(), expected);
    EXPECT_EQ(LightOf(lamp)->GetRenderLight().mColor, expected);
}

// With a device that reads sRGB textures the colour is taken to linear first: 0.5 grey at intensity 2 gives
// 2 x 0.5^2.2 per channel.
TEST_F(LightInstanceTest, EffectiveColorOnAnSRGBDevice) {
    const bool saved = GetRenderDeviceState().mbSRGBActive;
    GetRenderDeviceState().mbSRGBActive = true;
    Agent* const lamp = MakeLightAgent("lamp");
    Write(lamp, "Light Color", Color{0.5f, 0.5f, 0.5f, 1.0f});
    Write(lamp, "Light Intensity", 2.0f);
    const Color effective = LightOf(lamp)->GetEffectiveColor();
    GetRenderDeviceState().mbSRGBActive = saved;
    EXPECT_NEAR(effective.r, 2.0f * 0.2176376f, 1e-5f);
    EXPECT_NEAR(LightOf(lamp)->GetRenderLight().mColor.g, 2.0f * 0.2176376f, 1e-5f);
    EXPECT_EQ(effective.a, 0.0f);
}

// The module file holds the 28 keys with their defaults: a point light in "default", the spot texture's
// scale and origins at (1, 1), and the file's own minimum distance.
TEST_F(LightInstanceTest, ModuleFileDefaults) {
    ASSERT_TRUE(LightInstance::CreateModuleProps());
    const std::string path = mTemp.Path() + "/pack/Properties/Modules/module_light.prop";
    PropertySet read;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(read.GetNumKeys(false), 28);
    LightType type{7};
    EXPECT_TRUE(read.GetKeyValue(Symbol("Light Type"), type, false));
    EXPECT_EQ(type.mLightType, 1);
    Set<Symbol> groups;
    EXPECT_TRUE(read.GetSymbolSetValue(Symbol("Light Groups"), groups, false));
    EXPECT_EQ(groups, LightGroupsOf({"default"}));
    float minDistance = 0.0f;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Light Min Distance"), minDistance, false));
    EXPECT_EQ(minDistance, 0.01f);
    Vector2 origin;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Light Spot Texture Shear Origin"), origin, false));
    EXPECT_EQ(origin, (Vector2{1.0f, 1.0f}));
    int32_t cascades = 0;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Light Shadow Cascades"), cascades, false));
    EXPECT_EQ(cascades, 1);
    bool turnedOn = false;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Light Turned On"), turnedOn, false));
    EXPECT_TRUE(turnedOn);
    Color colour;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Light Color"), colour, false));
    EXPECT_EQ(colour, (Color{1.0f, 1.0f, 1.0f, 1.0f}));
}

// The kinds' texts in any case; anything else leaves the value, the value names of 3 and 4 among them
// (the texts of those kinds are "... casting shadows").
TEST(LightTypeText, FromString) {
    struct Case {
        const char* text;
        bool accepted;
        int32_t value;
    };
    const Case cases[] = {
        {"Directional", true, 0},
        {"point light", true, 1},
        {"LOCAL AMBIENT LIGHT", true, 2},
        {"Directional casting shadows", true, 3},
        {"pOiNt CaStInG sHaDoWs", true, 4},
        {"Spot Light", true, 5},
        {"spot light multiply", true, 6},
        {"Point Light Simple", true, 7},
        {"Local Ambient Falloff", true, 8},
        {"Directional scene shadows", true, 9},
        {"Directional shadows", false, 77},
        {"Point shadows", false, 77},
        {"Point", false, 77},
        {"", false, 77},
        {"Spot Light ", false, 77},
    };
    for (const Case& c : cases) {
        int32_t value = 77;
        EXPECT_EQ(LightType::FromString(value, String(c.text)), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Only the light module makes lights: a property file that names the light type as a key's type is
// refused like any other value reflection cannot make, with one console error and no key, instead of
// running a light's destructor on memory no light was made in.
TEST(LightInstanceValue, PropertyFileNamingTheLightTypeIsRefused) {
    CacheWorld world;
    RegisterLightMetaClassDescriptions();
    MetaClassDescription* const lightType = GetMetaClassDescription<LightInstance>();
    PropertyValue value;
    EXPECT_FALSE(value.Set(nullptr, lightType));
    EXPECT_EQ(value.Get(), nullptr);

    PropertySet written;
    written.SetKeyValue(Symbol("Lamp"), int32_t(5));
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        ASSERT_TRUE(OpenWrite(s, bytes, Format::Plain));
        ASSERT_TRUE(PerformMetaSerialize(s, &written, GetMetaClassDescription<PropertySet>()));
        ASSERT_TRUE(s.Close());
    }
    // The value's type is stored as its 64-bit symbol: the number's becomes the light's.
    const uint64_t numberType = GetMetaClassDescription<int32_t>()->GetTypeSymbol().GetCRC();
    const uint64_t light = lightType->GetTypeSymbol().GetCRC();
    int replaced = 0;
    for (size_t i = 0; i + sizeof numberType <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &numberType, sizeof numberType) == 0) {
            std::memcpy(&bytes[i], &light, sizeof light);
            ++replaced;
        }
    ASSERT_EQ(replaced, 1);
    PropertySet read;
    MetaStream s;
    ASSERT_TRUE(OpenRead(s, bytes));
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    EXPECT_FALSE(PerformMetaSerialize(s, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u);
    EXPECT_EQ(read.GetNumKeys(false), 0);
}

} // namespace
} // namespace cvtest
