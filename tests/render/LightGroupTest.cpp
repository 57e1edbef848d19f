// Light groups: the summary of the light kinds they hold, kept current through membership changes and
// notifications, and the shadow-receiver test.
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

// Each light kind's summary bits; shadow kinds add 0x20 only while turned on.
TEST(LightGroupSummary, Kinds) {
    struct Case {
        int32_t type;
        bool turnedOn;
        uint32_t expected;
    };
    const Case cases[] = {
        {eLightType_Directional, true, 0x4},         {eLightType_PointLight, true, 0x2},
        {eLightType_LocalAmbient, true, 0x8},        {eLightType_DirectionalShadows, true, 0x30},
        {eLightType_PointShadows, false, 0x10},      {eLightType_SpotLight, true, 0x40},
        {eLightType_SpotLightMultiply, true, 0x40},  {eLightType_PointLightSimple, true, 0x2},
        {eLightType_LocalAmbientFalloff, true, 0x2}, {eLightType_DirectionalSceneShadows, true, 0x30},
    };
    for (const Case& c : cases) {
        RenderLight light;
        light.mLightType = c.type;
        light.mbTurnedOn = c.turnedOn;
        LightGroup group;
        group.AddLight(&light);
        EXPECT_EQ(group.GetSummary(), c.expected) << c.type;
    }
}

// Membership changes tell the listeners (event 3) and refresh the summary; a group receives shadows
// only with a turned-on shadow light and a receiving object.
TEST(LightGroupSummary, MembershipAndReceivers) {
    struct Heard {
        int count = 0;
        int32_t event = 0;
    } heard;
    LightGroup group;
    group.AddListener(
        [](void* user, int32_t event, const RenderLight*) {
            auto* h = static_cast<Heard*>(user);
            ++h->count;
            h->event = event;
        },
        &heard);
    RenderLight shadow;
    shadow.mLightType = eLightType_DirectionalShadows;
    MeshRenderValues mesh;
    group.AddRenderObject(&mesh);
    group.AddLight(&shadow);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.event, LightGroup::kEventLightsChanged);
    EXPECT_TRUE(group.HasShadowLights());
    EXPECT_FALSE(group.ReceivesShadows()) << "no object receives shadows";
    mesh.mbReceiveShadowsNew = true;
    EXPECT_TRUE(group.ReceivesShadows());

    shadow.mbTurnedOn = false;
    group.Notify(2, &shadow);
    EXPECT_TRUE(group.HasTurnedOnShadowLights()) << "events up to 2 keep the summary";
    group.Notify(4, &shadow);
    EXPECT_FALSE(group.HasTurnedOnShadowLights());
    EXPECT_FALSE(group.ReceivesShadows());

    group.RemoveLight(&shadow);
    EXPECT_FALSE(group.ContainsLight(&shadow));
    EXPECT_EQ(group.GetSummary(), 0u);
    group.RemoveAllLights();
    EXPECT_EQ(heard.count, 5);
}

} // namespace
} // namespace cvtest
