// A triangle set's blend-mode classes, feature word and effect types, from its material and the object.
#include <gtest/gtest.h>

#include "render/objects/MeshSetEffects.h"

namespace cvtest {
namespace {

// Builds a triangle set in which -1 marks an empty texture slot and index 0 a filled one, so a
// test that took 0 for "no texture" would fail the cases below. The slots are emptied first and
// the listed ones filled afterwards; every other field keeps the default of the set.
D3DMesh::TriangleSet SetWithSlots(std::initializer_list<int> slots) {
    D3DMesh::TriangleSet set;
    for (int slot = 0; slot < D3DMesh::kTextureSlotCount; ++slot)
        set.mTxIndex[slot] = -1;
    for (const int slot : slots)
        set.mTxIndex[slot] = 0;
    return set;
}

TEST(MeshSetEffects, BlendModeClasses) {
    struct Row {
        int32_t mode;
        bool alphaTest, blended, alpha;
        int32_t sortClass;
    };
    // The three flags and the sort class don't follow from one another, so each mode has a full
    // row. Mode 2 is alpha tested yet sorts as 2, while 3 and 4 sort as 1; mode 10 blends with
    // alpha but sorts as 0, and -1 counts as blended.
    const Row rows[] = {
        {-1, false, true, false, 0}, {0, false, false, false, 0}, {1, false, true, true, 2},
        {2, true, true, true, 2},    {3, true, false, true, 1},   {4, true, true, true, 1},
        {5, false, true, false, 2},  {6, false, true, false, 2},  {7, false, true, false, 2},
        {8, false, true, true, 2},   {9, false, true, true, 2},   {10, false, true, true, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsAlphaTestBlendMode(r.mode), r.alphaTest) << r.mode;
        EXPECT_EQ(IsBlendedBlendMode(r.mode), r.blended) << r.mode;
        EXPECT_EQ(IsAlphaBlendMode(r.mode), r.alpha) << r.mode;
        EXPECT_EQ(BlendModeSortClass(r.mode), r.sortClass) << r.mode;
    }
}

// Each expected word is compared whole, so a bit too many fails a case just as a missing one does.
TEST(MeshSetEffects, FeatureWords) {
    struct Case {
        const char* what;
        D3DMesh::TriangleSet set;
        MeshSetFeatureInputs in;
        uint32_t features;
    };
    std::vector<Case> cases;
    {
        // The cases are pushed as copies, so changing c afterwards makes the next case from the
        // last one. Fields that aren't set again carry over: the second toon case keeps flags 0x2
        // | 0x4, and three shades turn 0x4000 into 0x2000.
        Case c{"toon without shades and with env lighting", SetWithSlots({0}), {}, 0x4000};
        c.set.mFlags.mFlags = 0x2 | 0x4;
        c.set.mToonShades = 0;
        cases.push_back(c);
        c.what = "toon with three shades";
        c.set.mToonShades = 3;
        c.features = 0x2000;
        cases.push_back(c);
    }
    cases.push_back({"toon ramp slot alone", SetWithSlots({8}), {}, 0x2000});
    {
        // Slots 1 and 2 give 0x10 and 0x4. The radius of 0.5 would add 0x40, as it does in the
        // next case, but a filled slot 1 keeps it out.
        Case c{"bump, light map and subsurface radius: no subsurface", SetWithSlots({1, 2}), {}, 0x10 | 0x4};
        c.set.mSubsurfaceScateringRadius = 0.5f;
        cases.push_back(c);
        c.what = "bump and subsurface radius";
        c.set = SetWithSlots({2});
        // The new set dropped the radius, so it has to be given again.
        c.set.mSubsurfaceScateringRadius = 0.5f;
        c.features = 0x4 | 0x40;
        cases.push_back(c);
    }
    {
        // The threshold is strict: at 0.01 both filled slots add nothing, at 0.5 they give 0x20
        // and 0x8.
        Case c{"reflectivity exactly 0.01 is not reflective", SetWithSlots({3, 6}), {}, 0};
        c.set.mfReflectivity = 0.01f;
        cases.push_back(c);
        c.what = "reflective with env and sphere maps";
        c.set.mfReflectivity = 0.5f;
        c.features = 0x20 | 0x8;
        cases.push_back(c);
    }
    {
        // Both flags and slot 5 depend on slot 4: without it only the 0x4 of slot 2 is left, with
        // it four more bits appear.
        Case c{"detail bump without detail map adds nothing", SetWithSlots({5, 2}), {}, 0x4};
        c.set.mFlags.mFlags = 0x80000 | 0x800000;
        cases.push_back(c);
        c.what = "detail map with detail bump, tint and shadow detail";
        c.set = SetWithSlots({2, 4, 5});
        c.set.mFlags.mFlags = 0x80000 | 0x800000;
        c.features = 0x4 | 0x80 | 0x100 | 0x1000 | 0x40000;
        cases.push_back(c);
    }
    cases.push_back({"light map with static shadow map", SetWithSlots({1, 10}), {}, 0x10 | 0x800});
    // Slot 10 counts only beside slot 1, which brings 0x10 and lets 0x800 in.
    cases.push_back({"static shadow map without light map", SetWithSlots({10}), {}, 0});
    {
        Case c{"outline", SetWithSlots({}), {}, 0x200};
        c.set.mFlags.mFlags = 0x200000;
        cases.push_back(c);
        c.what = "fixed outline is no screen outline";
        // Flag 0x100000 takes away the 0x200 that 0x200000 gives alone.
        c.set.mFlags.mFlags = 0x200000 | 0x100000;
        c.features = 0;
        cases.push_back(c);
    }
    {
        Case c{"screen-space texture coordinates", SetWithSlots({}), {}, 0x8000};
        c.set.mUVGenMode = 1;
        cases.push_back(c);
    }
    {
        Case c{"vertex colours from the set", SetWithSlots({}), {}, 0x400};
        c.set.mFlags.mFlags = 0x20000;
        cases.push_back(c);
        c.what = "vertex colours from processor lighting";
        // The set's flag is cleared so that the input alone has to give 0x400.
        c.set.mFlags.mFlags = 0;
        c.in.mbVertexLighting = true;
        cases.push_back(c);
    }
    {
        Case c{"deformable with a bone palette, one bone", SetWithSlots({}), {}, 0x1 | 0x2};
        // Palette index 0 is a real palette. On a rigid instance both bits go, although the set
        // keeps its palette and flag.
        c.set.mBonePaletteIndex = 0;
        c.set.mFlags.mFlags = 0x1000000;
        c.in.mbDeformable = true;
        cases.push_back(c);
        c.what = "a bone palette on a rigid instance";
        c.in.mbDeformable = false;
        c.features = 0;
        cases.push_back(c);
    }
    {
        Case c{"colour filter of object and scene", SetWithSlots({}), {}, 0x10000};
        c.in.mbObjectFXColor = c.in.mbHasScene = c.in.mbSceneFXColor = true;
        cases.push_back(c);
        c.what = "colour filter of the object alone";
        c.in.mbSceneFXColor = false;
        c.features = 0;
        cases.push_back(c);
        c.what = "tone mapping";
        // Tone mapping brings 0x10000 along with its own 0x20000 even though the scene's colour
        // flag is off by now. Without a scene neither bit is set, whatever the other inputs say.
        c.in.mbSceneTonemap = true;
        c.features = 0x10000 | 0x20000;
        cases.push_back(c);
        c.what = "no scene";
        c.in.mbHasScene = false;
        c.features = 0;
        cases.push_back(c);
    }
    for (const Case& c : cases)
        EXPECT_EQ(ComputeMeshSetFeatures(c.set, c.in), c.features) << c.what;
}

TEST(MeshSetEffects, EffectTypesByBlendModeAndFlags) {
    struct Case {
        const char* what;
        int32_t alphaMode;
        uint32_t flags;
        bool subsurface;
        int32_t shadingMode;
        int32_t types[9];
    };
    // The columns are effect kinds, and -1 means the kind has no effect. Alpha-test modes 2, 3 and
    // 4 raise kinds 2, 5 and 6 by one (11 to 12, 8 to 9, 42 to 43), while kind 7 is 5 for mode 1,
    // 6 for mode 3 and 7 otherwise.
    const Case cases[] = {
        {"opaque", 0, 0, false, 0, {0, 4, 11, -1, -1, 8, 42, 7, -1}},
        {"alpha", 1, 0, false, 0, {0, 4, 11, -1, -1, 8, 42, 5, -1}},
        {"alpha test", 3, 0, false, 0, {0, 4, 12, -1, -1, 9, 43, 6, -1}},
        {"inverse alpha test", 4, 0, false, 0, {0, 4, 12, -1, -1, 9, 43, 7, -1}},
        {"alpha and alpha test", 2, 0, false, 0, {0, 4, 12, -1, -1, 9, 43, 7, -1}},
        {"outline", 0, 0x200000, false, 0, {0, 4, 11, 13, -1, 8, 42, 7, -1}},
        {"fixed outline", 0, 0x300000, false, 0, {0, 4, 11, 14, 15, 8, 42, 7, -1}},
        {"subsurface", 0, 0, true, 0, {0, 4, 11, -1, -1, 8, 42, 7, 37}},
        {"subsurface in the other shading mode", 0, 0, true, 1, {0, 4, 11, -1, -1, 8, 42, 7, -1}},
    };
    for (const Case& c : cases) {
        // Subsurface needs slot 2 as well as a radius, the same pair that gives feature 0x40
        // above.
        D3DMesh::TriangleSet set = c.subsurface ? SetWithSlots({2}) : SetWithSlots({});
        set.mSubsurfaceScateringRadius = c.subsurface ? 0.5f : 0.0f;
        set.mAlphaMode = c.alphaMode;
        set.mFlags.mFlags = c.flags;
        int32_t types[kMeshEffectKindCount];
        ChooseMeshSetEffectTypes(set, false, c.shadingMode, types);
        // The expected rows hold nine entries, so a larger kind count needs another column or this
        // loop reads past them.
        for (int kind = 0; kind < kMeshEffectKindCount; ++kind)
            EXPECT_EQ(types[kind], c.types[kind]) << c.what << ", kind " << kind;
    }
    // A movie frame draws the main kind with the movie effect.
    int32_t types[kMeshEffectKindCount];
    ChooseMeshSetEffectTypes(SetWithSlots({0}), true, 0, types);
    EXPECT_EQ(types[0], 1);
}

} // namespace
} // namespace cvtest
