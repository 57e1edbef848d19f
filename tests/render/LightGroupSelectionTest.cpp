// Light selection of a light group: which lights light an object, their scores and ranking, the legacy
// limits, the nearest local ambient light, the spot-light query, and what the group tells its listeners
// when a light it does not hold is removed or when it goes.
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace cvtest {
namespace {

// A white point light of range 1..2 with specular 1 and no wrap-around, at `x` on the x axis.
RenderLight SelectionPointLight(float x) {
    RenderLight light;
    light.mLightType = eLightType_PointLight;
    light.mPosition = {x, 0.0f, 0.0f};
    light.mNearDistance = 1.0f;
    light.mFarDistance = 2.0f;
    light.mSpecularIntensity = 1.0f;
    return light;
}

struct SelectionResult {
    LightGroup::SortedLights points, directionals, simples;
    const RenderLight* ambient = nullptr;
};

SelectionResult SelectFor(const LightGroup& group, float radius, const RenderLight* preferred = nullptr,
                          bool legacy = false) {
    SelectionResult s;
    group.SelectLights(Vector3{}, radius, preferred, s.points, s.directionals, s.simples, s.ambient, legacy);
    return s;
}

std::vector<const RenderLight*> SelectedLights(const LightGroup::SortedLights& list) {
    std::vector<const RenderLight*> out;
    for (const LightGroup::SortedLightEntry& entry : list)
        out.push_back(entry.mpLight);
    return out;
}

// The point score: fall-off over the object's extent times the specular and brightness terms; the
// preferred light counts ten times.
TEST(LightGroupSelection, PointScores) {
    struct Case {
        const char* what;
        float distance;
        float radius;
        bool preferred;
        float expected;
    };
    const Case cases[] = {
        {"halfway through the range", 1.5f, 0.0f, false, 0.5f},
        {"at the minimum distance", 1.0f, 0.0f, false, 2.0f},
        {"closer than the minimum", 0.5f, 0.0f, false, 2.0f},
        {"preferred, halfway", 1.5f, 0.0f, true, 5.0f},
        // d 1.5, half radius 0.5: near side 1, far side 0: fall-off 0.5.
        {"radius 1 halfway", 1.5f, 1.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        RenderLight light = SelectionPointLight(c.distance);
        LightGroup group;
        group.AddLight(&light);
        const SelectionResult s = SelectFor(group, c.radius, c.preferred ? &light : nullptr);
        ASSERT_EQ(s.points.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(s.points.front().mScore, c.expected) << c.what;
    }
}

// A light whose score is not a number (a script set its specular intensity to 0/0) ranks after every
// other, in the short insertion ranking and in the sort of a long list alike; the rest stay in order.
TEST(LightGroupSelection, AScoreThatIsNotANumberRanksLast) {
    for (const int count : {10, 40}) {
        std::vector<RenderLight> lights;
        for (int i = 0; i < count; ++i) {
            lights.push_back(SelectionPointLight(1.0f + 0.9f * float(i) / float(count)));
            if (i % 3 == 1)
                lights.back().mSpecularIntensity = std::numeric_limits<float>::quiet_NaN();
        }
        LightGroup group;
        for (int i = count - 1; i >= 0; --i) // nearest last, so the ranking has to move them
            group.AddLight(&lights[i]);
        const SelectionResult s = SelectFor(group, 0.0f);
        ASSERT_EQ(s.points.size(), size_t(count)) << count;
        const std::vector<float> scores = [&] {
            std::vector<float> out;
            for (const LightGroup::SortedLightEntry& entry : s.points)
                out.push_back(entry.mScore);
            return out;
        }();
        size_t firstNaN = scores.size();
        for (size_t i = 0; i < scores.size(); ++i)
            if (std::isnan(scores[i])) {
                firstNaN = i;
                break;
            }
        EXPECT_EQ(firstNaN, scores.size() - size_t((count + 1) / 3)) << count;
        for (size_t i = firstNaN; i < scores.size(); ++i)
            EXPECT_TRUE(std::isnan(scores[i])) << count << " at " << i;
        for (size_t i = 1; i < firstNaN; ++i)
            EXPECT_GE(scores[i - 1], scores[i]) << count << " at " << i;
    }
}

// A light farther than its range beyond the object's surface is left out; at exactly the range it stays.
TEST(LightGroupSelection, RangeTest) {
    RenderLight light = SelectionPointLight(5.0f);
    LightGroup group;
    group.AddLight(&light);
    EXPECT_TRUE(SelectFor(group, 2.0f).points.empty()) << "5 - 2 > 2";
    EXPECT_EQ(SelectFor(group, 3.0f).points.size(), 1u) << "5 - 3 = 2 is not beyond the range";
}

// Lights that give no light are left out; colour correction alone lets one through with brightness 0.
TEST(LightGroupSelection, Filter) {
    struct Case {
        const char* what;
        Color colour;
        float intensity;
        float dimmer;
        float colourCorrection;
        bool turnedOn;
        bool kept;
    };
    const Case cases[] = {
        {"white", {1, 1, 1, 1}, 1, 1, 0, true, true},
        {"turned off", {1, 1, 1, 1}, 1, 1, 0, false, false},
        {"opaque black", {0, 0, 0, 1}, 1, 1, 0, true, false},
        {"black with alpha 0.5", {0, 0, 0, 0.5f}, 1, 1, 0, true, true},
        {"intensity 0", {1, 1, 1, 1}, 0, 1, 0, true, false},
        {"intensity 0, colour correction 0.5", {1, 1, 1, 1}, 0, 1, 0.5f, true, true},
        {"dimmer 0", {1, 1, 1, 1}, 1, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        RenderLight light;
        light.mLightType = eLightType_Directional;
        light.mKeyColor = c.colour;
        light.mIntensity = c.intensity;
        light.mDimmer = c.dimmer;
        light.mColorCorrection = c.colourCorrection;
        light.mbTurnedOn = c.turnedOn;
        LightGroup group;
        group.AddLight(&light);
        const SelectionResult s = SelectFor(group, 1.0f);
        EXPECT_EQ(s.directionals.size(), c.kept ? 1u : 0u) << c.what;
        if (c.kept && (c.colour.r == 0.0f || c.intensity == 0.0f)) {
            EXPECT_EQ(s.directionals.front().mScore, 0.0f) << c.what;
        }
    }
}

// Key lights rank first whatever their score; equal entries keep the group's order.
TEST(LightGroupSelection, KeyLightsFirst) {
    RenderLight weak, strong, equalA, equalB;
    for (RenderLight* light : {&weak, &strong, &equalA, &equalB})
        light->mLightType = eLightType_Directional;
    weak.mbKeyLight = true;
    weak.mKeyColor = {0.1f, 0.1f, 0.1f, 1.0f};
    strong.mIntensity = 5.0f;
    LightGroup group;
    for (RenderLight* light : {&equalA, &strong, &weak, &equalB})
        group.AddLight(light);
    const SelectionResult s = SelectFor(group, 1.0f);
    EXPECT_EQ(SelectedLights(s.directionals),
              (std::vector<const RenderLight*>{&weak, &strong, &equalA, &equalB}));
    EXPECT_TRUE(s.directionals.front().mbKeyLight);
    EXPECT_FLOAT_EQ(s.directionals.front().mScore, 0.1f);
}

// Each kind goes to its list; shadow and spot kinds to none; the nearest local ambient light is kept
// (the earlier one on equal distances).
TEST(LightGroupSelection, KindsAndAmbient) {
    RenderLight point = SelectionPointLight(1.0f), simple = SelectionPointLight(1.0f),
                falloff = SelectionPointLight(1.0f);
    simple.mLightType = eLightType_PointLightSimple;
    falloff.mLightType = eLightType_LocalAmbientFalloff;
    RenderLight directional, nearAmbient, farAmbient, sameAmbient;
    directional.mLightType = eLightType_Directional;
    for (RenderLight* light : {&nearAmbient, &farAmbient, &sameAmbient})
        light->mLightType = eLightType_LocalAmbient;
    farAmbient.mPosition = {0.0f, 0.0f, 50.0f};
    nearAmbient.mPosition = {0.0f, 3.0f, 0.0f};
    sameAmbient.mPosition = {3.0f, 0.0f, 0.0f};
    RenderLight shadowKinds[5];
    const int32_t others[] = {eLightType_DirectionalShadows, eLightType_PointShadows, eLightType_SpotLight,
                              eLightType_SpotLightMultiply, eLightType_DirectionalSceneShadows};
    LightGroup group;
    for (int i = 0; i < 5; ++i) {
        shadowKinds[i].mLightType = others[i];
        group.AddLight(&shadowKinds[i]);
    }
    for (RenderLight* light :
         {&point, &simple, &falloff, &directional, &farAmbient, &nearAmbient, &sameAmbient})
        group.AddLight(light);
    const SelectionResult s = SelectFor(group, 0.0f);
    EXPECT_EQ(SelectedLights(s.points), (std::vector<const RenderLight*>{&point}));
    EXPECT_EQ(SelectedLights(s.simples), (std::vector<const RenderLight*>{&simple, &falloff}));
    EXPECT_EQ(SelectedLights(s.directionals), (std::vector<const RenderLight*>{&directional}));
    EXPECT_EQ(s.ambient, &nearAmbient);

    DCArray<const RenderLight*> spots;
    spots.PushBack(&point);
    shadowKinds[2].mbTurnedOn = false;
    group.GetSpotLights(spots);
    ASSERT_EQ(spots.GetSize(), 2) << "the list is emptied first; a spot light counts turned off too";
    EXPECT_EQ(spots[0], &shadowKinds[2]);
    EXPECT_EQ(spots[1], &shadowKinds[3]);
}

// The legacy limits keep three point lights, one directional light and no simple light; without them
// every accepted light is reported. Results are appended to what the lists held.
TEST(LightGroupSelection, LegacyLimits) {
    RenderLight points[5] = {SelectionPointLight(1), SelectionPointLight(1), SelectionPointLight(1),
                             SelectionPointLight(1), SelectionPointLight(1)};
    RenderLight directionals[2], simple = SelectionPointLight(1);
    simple.mLightType = eLightType_PointLightSimple;
    LightGroup group;
    for (RenderLight& light : points)
        group.AddLight(&light);
    for (RenderLight& light : directionals) {
        light.mLightType = eLightType_Directional;
        group.AddLight(&light);
    }
    group.AddLight(&simple);
    struct Case {
        bool legacy;
        size_t points, directionals, simples;
    };
    for (const Case& c : {Case{true, 3, 1, 0}, Case{false, 5, 2, 1}}) {
        SelectionResult s;
        s.points.push_back({nullptr, 99.0f, false});
        group.SelectLights(Vector3{}, 0.0f, nullptr, s.points, s.directionals, s.simples, s.ambient,
                           c.legacy);
        EXPECT_EQ(s.points.size(), c.points + 1) << c.legacy;
        EXPECT_EQ(s.points.front().mScore, 99.0f) << "appended after what was there";
        EXPECT_EQ(s.directionals.size(), c.directionals) << c.legacy;
        EXPECT_EQ(s.simples.size(), c.simples) << c.legacy;
    }
}

// A range narrower than 0.001 (even a negative one) is taken as 0.001; a negative wrap-around scales the
// brightness term down a hundredfold; a NaN distance keeps the light.
TEST(LightGroupSelection, NarrowRangeAndWrap) {
    RenderLight light = SelectionPointLight(1.0f);
    light.mNearDistance = 1.0f;
    light.mFarDistance = 0.5f;
    LightGroup group;
    group.AddLight(&light);
    // Radius 1 at distance 1 (within 0.5 of the surface): the near side is inside the minimum (1), the far
    // side 0.5 beyond it, far past a 0.001 range (0): fall-off 0.5, score 0.5 x (1 + 1). The raw range
    // -0.5 would give a far side of 2 and a score of 5.
    const SelectionResult narrow = SelectFor(group, 1.0f);
    ASSERT_EQ(narrow.points.size(), 1u);
    EXPECT_FLOAT_EQ(narrow.points.front().mScore, 1.0f);

    RenderLight wrapped = SelectionPointLight(1.0f);
    wrapped.mWrapAround = -0.5f;
    wrapped.mSpecularIntensity = 0.0f;
    LightGroup second;
    second.AddLight(&wrapped);
    EXPECT_FLOAT_EQ(SelectFor(second, 0.0f).points.front().mScore, 0.5f + 0.01f);

    RenderLight lost = SelectionPointLight(std::numeric_limits<float>::quiet_NaN());
    LightGroup third;
    third.AddLight(&lost);
    EXPECT_EQ(SelectFor(third, 0.0f).points.size(), 1u);
}

// Removing a light the group does not hold tells nobody; the group's end tells every listener.
TEST(LightGroupSelection, RemovalAndEndEvents) {
    std::vector<int32_t> heard;
    RenderLight held, stranger;
    {
        LightGroup group;
        group.AddLight(&held);
        group.AddListener(
            [](void* user, int32_t event, const RenderLight*) {
                static_cast<std::vector<int32_t>*>(user)->push_back(event);
            },
            &heard);
        group.RemoveLight(&stranger);
        EXPECT_TRUE(heard.empty());
        group.RemoveLight(&held);
        EXPECT_EQ(heard, (std::vector<int32_t>{3}));
    }
    EXPECT_EQ(heard, (std::vector<int32_t>{3, -1}));
}

} // namespace
} // namespace cvtest
