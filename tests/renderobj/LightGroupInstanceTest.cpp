// Light-group instances: their chosen lights with settle timers, waking, taking entries over, the key
// weight of a light, the binding to a group that outlives or dies before them, and the mesh's bounds,
// flags and dirty bits per group.
#include <gtest/gtest.h>

#include <vector>

#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"
#include "render/objects/LightGroupInstance.h"
#include "render/objects/RenderObject_Mesh.h"

namespace cvtest {
namespace {

using Slot = LightGroupInstance::KeyLightSlot;
using Entry = LightGroupInstance::SHLightEntry;

// Two key lights leave slots 2 and 3 empty; the lists take their counts.
TEST(LightGroupInstanceRecords, SetLights) {
    RenderLight a, b, c;
    LightGroupInstance instance;
    instance.mKeyLights[3] = {&c, 1.0f, 3.0f, true};
    const Slot keys[] = {{&a, 1.0f, 2.0f, false}, {&b, 0.5f, 1.0f, true}};
    const Entry further[] = {{&c, 2.0f, false}};
    instance.SetLights(keys, 2, further, 1, nullptr, 0);
    EXPECT_EQ(instance.mKeyLights[0].mpLight, &a);
    EXPECT_EQ(instance.mKeyLights[1].mWeight, 0.5f);
    for (int i : {2, 3}) {
        EXPECT_EQ(instance.mKeyLights[i].mpLight, nullptr) << i;
        EXPECT_EQ(instance.mKeyLights[i].mWeight, 0.0f) << i;
        EXPECT_EQ(instance.mKeyLights[i].mSettleTime, 0.0f) << i;
        EXPECT_FALSE(instance.mKeyLights[i].mbSettled) << i;
    }
    ASSERT_EQ(instance.mLights.GetSize(), 1);
    EXPECT_EQ(instance.mLights[0].mpLight, &c);
    EXPECT_TRUE(instance.mDirectionalLights.IsEmpty());
    EXPECT_TRUE(instance.HasSettledLight()) << "slot 1 is settled";
}

// Waking raises a settle time to at least 5 and unsettles the light; a light not chosen changes nothing
// but still asks for a new choice.
TEST(LightGroupInstanceRecords, WakeLight) {
    RenderLight lasting, short_, settled, stranger;
    LightGroupInstance instance;
    instance.mKeyLights[0] = {&lasting, 1.0f, 7.5f, false};
    instance.mLights.PushBack({&short_, 0.2f, false});
    instance.mDirectionalLights.PushBack({&settled, 0.0f, true});
    instance.mbChooseAgain = false;
    instance.WakeLight(&lasting);
    instance.WakeLight(&short_);
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 7.5f);
    EXPECT_EQ(instance.mLights[0].mSettleTime, 5.0f);
    EXPECT_FALSE(instance.mbSettleChanged);
    instance.Invalidate(1, &stranger);
    EXPECT_TRUE(instance.mbChooseAgain);
    EXPECT_TRUE(instance.mDirectionalLights[0].mbSettled);
    instance.Invalidate(2, &settled);
    EXPECT_FALSE(instance.mDirectionalLights[0].mbSettled);
    EXPECT_EQ(instance.mDirectionalLights[0].mSettleTime, 5.0f);
    EXPECT_TRUE(instance.mbSettleChanged);
    // No light given: every slot (empty ones too) and entry.
    instance.Invalidate(2, nullptr);
    EXPECT_EQ(instance.mKeyLights[3].mSettleTime, 5.0f);
}

// Taking b out of (a, b, c) leaves (a, c); a key slot is copied out and emptied.
TEST(LightGroupInstanceRecords, TakeEntries) {
    RenderLight a, b, c;
    LightGroupInstance instance;
    for (RenderLight* light : {&a, &b, &c})
        instance.mLights.PushBack({light, 1.0f, false});
    Entry taken;
    ASSERT_TRUE(instance.TakeLight(&b, taken));
    EXPECT_EQ(taken.mpLight, &b);
    ASSERT_EQ(instance.mLights.GetSize(), 2);
    EXPECT_EQ(instance.mLights[0].mpLight, &a);
    EXPECT_EQ(instance.mLights[1].mpLight, &c);
    EXPECT_FALSE(instance.TakeLight(&b, taken));
    EXPECT_FALSE(instance.TakeDirectionalLight(&a, taken));
    instance.mKeyLights[2] = {&b, 0.7f, 1.5f, true};
    Slot slot;
    ASSERT_TRUE(instance.TakeKeyLight(&b, slot));
    EXPECT_EQ(slot.mWeight, 0.7f);
    EXPECT_EQ(instance.mKeyLights[2].mpLight, nullptr);
    EXPECT_FALSE(instance.TakeKeyLight(&b, slot));
}

// Settling: bakeable lights count down and settle; colour-corrected lights of alpha-sensitive materials
// and a highlighted first key light do not; nothing settles without fall-off.
TEST(LightGroupInstanceRecords, SettleTimers) {
    RenderLight plain, corrected, shiny;
    corrected.mColorCorrection = 0.5f;
    shiny.mSpecularIntensity = 1.0f;
    LightGroupInstance instance;
    instance.mbHasSpecular = true;
    instance.mKeyLights[0] = {&shiny, 1.0f, 0.5f, false};
    instance.mKeyLights[1] = {&plain, 1.0f, 0.5f, false};
    instance.mLights.PushBack({&corrected, 0.5f, false});
    instance.UpdateSettleTimers(true, 0.25f);
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 0.5f) << "the highlighted first key light waits";
    EXPECT_EQ(instance.mKeyLights[1].mSettleTime, 0.25f);
    EXPECT_EQ(instance.mLights[0].mSettleTime, 0.5f) << "colour correction on a translucent mesh";
    instance.UpdateSettleTimers(false, 1.0f);
    EXPECT_TRUE(instance.mKeyLights[1].mbSettled);
    EXPECT_TRUE(instance.mLights[0].mbSettled);
    EXPECT_TRUE(instance.mbSettleChanged);
    EXPECT_TRUE(LightGroupInstance::IsBakeableLight(&corrected, false));
    EXPECT_FALSE(LightGroupInstance::IsBakeableLight(&corrected, true));
    EXPECT_FALSE(LightGroupInstance::IsBakeableLight(nullptr, false));

    LightGroupInstance still;
    still.mbNoFalloff = true;
    still.mKeyLights[1] = {&plain, 1.0f, 0.5f, false};
    still.UpdateSettleTimers(false, 1.0f);
    EXPECT_EQ(still.mKeyLights[1].mSettleTime, 0.5f);
}

// The key weight: large objects always 1; an object centred on the light 1; a small far object 0; in
// between the fall-off's variation and the apparent size.
TEST(LightGroupInstanceRecords, KeyWeight) {
    RenderLight light;
    light.mPosition = {0.0f, 0.0f, 10.0f};
    light.mNearDistance = 1.0f;
    light.mFarDistance = 5.0f;
    struct Case {
        const char* what;
        Vector3 centre;
        float radius;
        float expected;
    };
    const Case cases[] = {
        {"radius 3.5", {0.0f, 0.0f, -100.0f}, 3.5f, 1.0f},
        {"centred on the light", {0.0f, 0.0f, 10.0f}, 0.5f, 1.0f},
        {"small and far", {0.0f, 0.0f, -100.0f}, 0.1f, 0.0f},
        // d 2, r 0.5: near side 1 - 0.5 / 4, far side 1 - 1.5 / 4; 10 x |0.625^2 - 0.875^2| = 3.75.
        {"within the fall-off", {0.0f, 0.0f, 8.0f}, 0.5f, 1.0f},
        // d 10, r 0.9: both sides 0; atan2(0.9, 10) = 0.0896 rad x 5.73 - 1 < 0.
        {"beyond the range", {0.0f, 0.0f, 0.0f}, 0.9f, 0.0f},
        // d 4, r 1: atan2(1, 4) = 0.24498 rad; 5.7295775 x 0.24498 - 1 = 0.40363; the fall-off term:
        // near 1 - 2 / 4 = 0.5, far 1 - 4 / 4 = 0: 10 x 0.25 = 2.5: clamped to 1.
        {"near the edge", {0.0f, 0.0f, 6.0f}, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeLightKeyWeight(light, c.centre, c.radius), c.expected, 1e-5f) << c.what;
    // Only the apparent size: the light's range ends before the object.
    light.mFarDistance = 1.5f;
    // d 3, r 2: near max(3 - 2, 0) = 1: side 1; far 1 - 4 / 0.5 < 0: 0; 10 x 1 = 10 -> 1.
    EXPECT_EQ(ComputeLightKeyWeight(light, {0.0f, 0.0f, 7.0f}, 2.0f), 1.0f);
    // d 20, r 2: both sides 0; atan2(2, 20) = 0.0996687 x 5.7295775 - 1 = -0.4289: 0.
    EXPECT_EQ(ComputeLightKeyWeight(light, {0.0f, 0.0f, -10.0f}, 2.0f), 0.0f);
    // d 5, r 2: atan2(2, 5) = 0.3805064 x 5.7295775 - 1 = 1.18014 -> 1; at d 8: 0.2449787 x 5.7295775 - 1.
    EXPECT_NEAR(ComputeLightKeyWeight(light, {0.0f, 0.0f, 5.0f}, 2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(ComputeLightKeyWeight(light, {0.0f, 0.0f, 2.0f}, 2.0f), 0.40363f, 1e-4f);
}

// A bound instance hears its group's light changes and registers the mesh's values; a move keeps the
// binding; the group's end unbinds it and forgets its lights.
TEST(LightGroupInstanceRecords, BindingFollowsTheGroup) {
    RenderLight light;
    MeshRenderValues values;
    DCArray<LightGroupInstance> instances;
    auto* group = new LightGroup;
    instances.PushBackDefault().SetLightGroup(group, &values);
    EXPECT_EQ(group->GetRenderObjects().GetSize(), 1);
    instances[0].mbChooseAgain = false;
    instances[0].mKeyLights[0] = {&light, 1.0f, 0.0f, true};
    // Growth moves the bound instance.
    for (int i = 0; i < 8; ++i)
        instances.PushBackDefault();
    group->Notify(2, &light);
    EXPECT_TRUE(instances[0].mbChooseAgain);
    EXPECT_EQ(instances[0].mKeyLights[0].mSettleTime, 5.0f);
    EXPECT_FALSE(instances[0].mKeyLights[0].mbSettled);
    const LightGroupInstance copy = instances[0];
    EXPECT_EQ(copy.GetLightGroup(), nullptr) << "a copy starts unbound";
    EXPECT_EQ(copy.mKeyLights[0].mpLight, &light);

    instances[0].mbChooseAgain = false;
    delete group;
    EXPECT_EQ(instances[0].GetLightGroup(), nullptr);
    EXPECT_EQ(instances[0].mKeyLights[0].mpLight, nullptr);
    EXPECT_TRUE(instances[0].mbChooseAgain);
    instances.Clear();

    LightGroup lasting;
    {
        LightGroupInstance bound;
        bound.SetLightGroup(&lasting, &values);
    }
    EXPECT_EQ(lasting.GetRenderObjects().GetSize(), 0);
    lasting.Notify(1, &light); // no listener is left to call
}

// Bounds and flags per group from the slot-0 texture instances; a group no material uses keeps zero
// bounds; alpha sensitivity by blend mode and the sixth texture flag; dirty bits reach the sets.
TEST(LightGroupInstanceRecords, MeshBoundsFlagsAndDirtyBits) {
    RenderObject_Mesh mesh(nullptr);
    mesh.mLightGroupInstances.PushBackDefault().SetName(Symbol("a"));
    mesh.mLightGroupInstances.PushBackDefault().SetName(Symbol("unused"));
    struct TextureCase {
        int32_t blendMode;
        bool sixthFlag;
        bool specular;
        Sphere sphere;
        BoundingBox box;
    };
    const TextureCase textures[] = {
        {5, false, false, Sphere({2.0f, 0.0f, 0.0f}, 1.0f), BoundingBox({1, -1, -1}, {3, 1, 1})},
        {0, false, true, Sphere({-2.0f, 0.0f, 0.0f}, 1.0f), BoundingBox({-3, -1, -1}, {-1, 1, 1})},
    };
    for (const TextureCase& t : textures) {
        RenderObject_Mesh::TextureInstance& texture = mesh.mTextureInstances[0].PushBackDefault();
        texture.mLightGroupIndex = 0;
        texture.mAlphaMode.mVal = t.blendMode;
        texture.mTextureFlags[5] = t.sixthFlag;
        texture.mTextureFlags[3] = t.specular;
        texture.mBoundingSphere = t.sphere;
        texture.mBoundingBox = t.box;
    }
    mesh.RebuildLightGroupBounds();
    const LightGroupInstance& a = mesh.mLightGroupInstances[0];
    EXPECT_FALSE(a.mbAlphaSensitive) << "mode 5 without the sixth flag";
    EXPECT_TRUE(a.mbHasSpecular);
    EXPECT_FALSE(a.mbHasLightmap);
    EXPECT_EQ(a.mCenter, Vector3{});
    EXPECT_FLOAT_EQ(a.mRadius, 3.0f);
    EXPECT_EQ(a.mBoundingBox.mMin, (Vector3{-3, -1, -1}));
    EXPECT_EQ(a.mBoundingBox.mMax, (Vector3{3, 1, 1}));
    const LightGroupInstance& unused = mesh.mLightGroupInstances[1];
    EXPECT_EQ(unused.mRadius, 0.0f);
    EXPECT_EQ(unused.mBoundingBox.mMin, Vector3{});
    EXPECT_EQ(unused.mBoundingBox.mMax, Vector3{});
    EXPECT_EQ(mesh.GetRenderDirty() & 0x20u, 0u);

    struct AlphaCase {
        int32_t mode;
        bool sixthFlag;
        bool sensitive;
    };
    const AlphaCase modes[] = {{-1, false, false}, {0, true, true},   {1, false, true},
                               {4, false, true},   {5, false, false}, {7, false, false},
                               {8, false, true},   {9, false, true},  {12, false, true}};
    for (const AlphaCase& c : modes) {
        LightGroupInstance group;
        RenderObject_Mesh::TextureInstance texture;
        texture.mAlphaMode.mVal = c.mode;
        texture.mTextureFlags[5] = c.sixthFlag;
        RenderObject_Mesh::MergeIntoLightGroup(group, texture);
        EXPECT_EQ(group.mbAlphaSensitive, c.sensitive) << c.mode;
    }

    EXPECT_EQ(mesh.FindLightGroupInstanceIndex(Symbol("unused")), 1);
    EXPECT_EQ(mesh.FindLightGroupInstanceIndex(Symbol("other")), -1);
    int32_t index = 0;
    EXPECT_EQ(mesh.FindLightGroupInstance(Symbol("other"), index), nullptr);
    EXPECT_EQ(index, 2);

    RenderObject_Mesh::TriangleSetInstance& lit = mesh.mBaseMeshInstance.mTriangleSets.PushBackDefault();
    RenderObject_Mesh::TriangleSetInstance& unlit = mesh.mBaseMeshInstance.mTriangleSets.PushBackDefault();
    lit.mLightGroupInstanceIndex = 1;
    lit.mDirty = unlit.mDirty = 0;
    mesh.mLightGroupInstances[1].mDirty = 0x04;
    mesh.PropagateRenderDirty();
    EXPECT_EQ(mesh.mBaseMeshInstance.mTriangleSets[0].mDirty, mesh.GetRenderDirty() | 0x04u);
    EXPECT_EQ(mesh.mBaseMeshInstance.mTriangleSets[1].mDirty, mesh.GetRenderDirty());
}

} // namespace
} // namespace cvtest
