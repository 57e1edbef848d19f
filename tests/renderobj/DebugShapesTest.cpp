// The world-space debug shapes: arcs in either angle order, vertex colours clamped to bytes (also as the
// device holds them), boxes placed between their corners, and the primitives each shape queues.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/Vector.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "tests/render/EffectBinaryBytes.h"
#include "render/objects/DebugDraw.h"
#include "render/effects/ViewParameterBlock.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "tests/renderobj/TextObjectTestSupport.h"

namespace cvtest {
namespace {

TEST(DebugShapes, ArcFromNinetyToZeroEqualsZeroToNinety) {
    float forward[3 * 34] = {}, backward[3 * 34] = {};
    EXPECT_EQ(ComputeArcPoints(0.0f, 90.0f, false, forward), 33);
    EXPECT_EQ(ComputeArcPoints(90.0f, 0.0f, false, backward), 33);
    for (int i = 0; i < 3 * 33; ++i)
        EXPECT_EQ(forward[i], backward[i]) << i;
    // From +z towards -x.
    EXPECT_FLOAT_EQ(forward[2], 1.0f);
    EXPECT_NEAR(forward[3 * 32], -1.0f, 1e-6f);
    EXPECT_NEAR(forward[3 * 32 + 2], 0.0f, 1e-6f);
    // Halfway (point 16): 45 degrees.
    EXPECT_NEAR(forward[3 * 16], -0.70710677f, 1e-6f);
    EXPECT_NEAR(forward[3 * 16 + 2], 0.70710677f, 1e-6f);
}

// A filled arc starts at its centre; an arc of 0.01 degrees still has all its points, the last at its end.
TEST(DebugShapes, FilledAndNarrowArcsHaveEveryPoint) {
    float points[3 * 34];
    for (float& p : points)
        p = 7.0f;
    EXPECT_EQ(ComputeArcPoints(10.0f, 10.01f, true, points), 34);
    EXPECT_EQ(points[0], 0.0f);
    EXPECT_EQ(points[1], 0.0f);
    EXPECT_EQ(points[2], 0.0f);
    for (float p : points)
        EXPECT_NE(p, 7.0f) << "every point written";
    EXPECT_NEAR(points[3 * 33], -0.17382006f, 1e-6f); // -sin(10.01 degrees)
}

TEST(DebugShapes, ColourChannelsAreClampedBytesRedLow) {
    EXPECT_EQ(PackDebugColor(1.5f, -0.2f, 0.5f, 1.0f), 0xFF7F00FFu);
    EXPECT_EQ(PackDebugColor(0.0f, 1.0f, 0.0f, 0.3f), 0x4C00FF00u);
}

class DebugShapesDrawTest : public TextDrawTest {
protected:
    // The vertex-coloured shapes ask for the vertex-colour compilation of the plain effect.
    void SetUp() override {
        TextDrawTest::SetUp();
        C3EffectBinary stored;
        FillSampleBinary(stored);
        C3EffectBinary* const binary = new C3EffectBinary();
        ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *binary));
        mCache.AddObject(String("SceneSimple_VCOL_QHi.c3fxb"), binary,
                         GetMetaClassDescription<C3EffectBinary>());
    }
    void TearDown() override {
        mLists.Reset();
        TextDrawTest::TearDown();
    }
    std::vector<const SceneDrawItem*> Items() { return SortedItems(mLists, kDebugDrawPassKind); }
    // The packed colour (after three floats of position) of the first `count` vertices of the item's
    // buffer as the device holds them.
    static std::vector<uint32_t> VertexColours(const SceneDrawItem& item, size_t count) {
        std::vector<uint32_t> out;
        C3VertexBuffer* const buffer = item.mpVertexArray ? item.mpVertexArray->GetVertexBuffer(0) : nullptr;
        if (!buffer || size_t(buffer->mNumVerts) < count || buffer->mVertSize != 16 || !buffer->Lock(true))
            return out;
        const auto* const bytes = static_cast<const uint8_t*>(buffer->GetLockedData());
        for (size_t v = 0; v < count; ++v) {
            uint32_t colour = 0;
            std::memcpy(&colour, bytes + v * 16 + 12, sizeof(colour));
            out.push_back(colour);
        }
        buffer->Unlock();
        return out;
    }
    SceneDrawLists mLists;
    DebugDrawObject mObject;
};

// The wire box is four line strips of three segments from indices 0, 4, 8 and 12, scaled to half its
// size and moved to its centre.
TEST_F(DebugShapesDrawTest, BoxSpansItsCorners) {
    ASSERT_TRUE(
        DrawBox(mLists, mObject, eDebugDraw_Wire, Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 4.0f, -6.0f)));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    const SceneDrawItem& box = *items[0];
    ASSERT_EQ(box.mPrimitives.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.mPrimitives[i].mPrimitiveType, 3); // line strip
        EXPECT_EQ(box.mPrimitives[i].mStart, uint32_t(4 * i));
        EXPECT_EQ(box.mPrimitives[i].mCount, 3u);
    }
    const Matrix4& world =
        static_cast<const ViewParameterBlock*>(box.mBlocks[eParamGroup_View].mpBlock)->mWorld;
    EXPECT_FLOAT_EQ(world.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(world.m[1][1], 2.0f);
    EXPECT_FLOAT_EQ(world.m[2][2], -3.0f);
    EXPECT_FLOAT_EQ(world.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(world.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(world.m[3][2], -3.0f);
    // An unknown mode queues an item without primitives.
    mLists.Reset();
    ASSERT_TRUE(DrawBox(mLists, mObject, 5, Vector3(), Vector3(1.0f, 1.0f, 1.0f)));
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0]->mPrimitives.GetSize(), 0);
}

// Arcs: a fan of 32 triangles over 34 points filled, a strip of 32 segments over 33 as a line.
TEST_F(DebugShapesDrawTest, ArcPrimitives) {
    ASSERT_TRUE(DrawArc(mLists, mObject, eDebugDraw_Solid, 2.0f, 90.0f, 0.0f));
    ASSERT_TRUE(DrawArc(mLists, mObject, eDebugDraw_Wire, 2.0f, 0.0f, 90.0f));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 2u);
    int fans = 0, strips = 0;
    for (const SceneDrawItem* item : items) {
        ASSERT_EQ(item->mPrimitives.GetSize(), 1);
        EXPECT_NE(item->mpVertexArray, nullptr);
        EXPECT_EQ(item->mPrimitives[0].mCount, 32u);
        if (item->mPrimitives[0].mPrimitiveType == 6) {
            ++fans;
            EXPECT_EQ(item->mMaxIndex, 33u);
        } else {
            ++strips;
            EXPECT_EQ(item->mPrimitives[0].mPrimitiveType, 3);
            EXPECT_EQ(item->mMaxIndex, 32u);
        }
    }
    EXPECT_EQ(fans, 1);
    EXPECT_EQ(strips, 1);
}

// Lines and triangles: one list primitive per element over a buffer of their vertices; none queued for a
// count of 0 or less.
TEST_F(DebugShapesDrawTest, LinesAndTriangles) {
    const float lines[2 * kDebugLineFloats] = {0, 0, 0, 1, 0, 0, 1.5f, -0.2f, 0,    1, 1, 1, 1, 1,
                                               0, 1, 0, 0, 2, 0, 0.3f, 0.3f,  0.3f, 1, 0, 0, 0, 1};
    const float triangle[kDebugTriangleFloats] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0.5f, 1};
    EXPECT_FALSE(DrawLines(mLists, mObject, lines, 0));
    EXPECT_FALSE(DrawTriangles(mLists, mObject, triangle, -1));
    EXPECT_EQ(mLists.GetCount(kDebugDrawPassKind), 0);
    ASSERT_TRUE(DrawLines(mLists, mObject, lines, 2));
    ASSERT_TRUE(DrawTriangles(mLists, mObject, triangle, 1));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 2u);
    bool sawLines = false, sawTriangles = false;
    for (const SceneDrawItem* item : items) {
        ASSERT_EQ(item->mPrimitives.GetSize(), 1);
        if (item->mPrimitives[0].mPrimitiveType == 2) {
            sawLines = true;
            EXPECT_EQ(item->mPrimitives[0].mCount, 2u);
            EXPECT_EQ(item->mMaxIndex, 3u);
        } else {
            sawTriangles = true;
            EXPECT_EQ(item->mPrimitives[0].mPrimitiveType, 4);
            EXPECT_EQ(item->mPrimitives[0].mCount, 1u);
            EXPECT_EQ(item->mMaxIndex, 2u);
        }
    }
    EXPECT_TRUE(sawLines);
    EXPECT_TRUE(sawTriangles);

    // The colours as the device holds them, red in the low byte: 1.5 and -0.2 clamp to 255 and 0, 0.3
    // truncates to 76; a triangle's one colour reaches its three corners.
    for (const SceneDrawItem* item : items) {
        const bool isLines = item->mPrimitives[0].mPrimitiveType == 2;
        const std::vector<uint32_t> colours = VertexColours(*item, isLines ? 4 : 3);
        if (isLines)
            EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF0000FFu, 0xFFFFFFFFu, 0xFF4C4C4Cu, 0xFF000000u}));
        else
            EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF7F7F7Fu, 0xFF7F7F7Fu, 0xFF7F7F7Fu}));
    }
}

// The sphere's 400 lines, the arrow's shaft and head, the axis cross's three lines.
TEST_F(DebugShapesDrawTest, SphereArrowAndAxis) {
    ASSERT_TRUE(DrawSphere(mLists, mObject, eDebugDraw_Wire, 0.5f));
    std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0]->mPrimitives.GetSize(), 1);
    EXPECT_EQ(items[0]->mPrimitives[0].mPrimitiveType, 2);
    EXPECT_EQ(items[0]->mPrimitives[0].mCount, 400u);
    mLists.Reset();
    ASSERT_TRUE(DrawArrow(mLists, mObject, 3.0f));
    items = Items();
    ASSERT_EQ(items[0]->mPrimitives.GetSize(), 2);
    EXPECT_EQ(items[0]->mPrimitives[1].mStart, 2u);
    EXPECT_EQ(items[0]->mPrimitives[1].mCount, 4u);
    mLists.Reset();
    ASSERT_TRUE(DrawAxis(mLists, mObject, 1.0f));
    items = Items();
    ASSERT_EQ(items[0]->mPrimitives.GetSize(), 1);
    EXPECT_EQ(items[0]->mPrimitives[0].mCount, 3u);
}

} // namespace
} // namespace cvtest
