// Debug strings in the default font: one quad a drawn glyph at the font's metrics, line feeds and
// carriage returns one font height down at x = 0, spaces and empty glyphs advancing only, the placement
// and texture of the item, and nothing queued without the font or a glyph to draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/String.h"
#include "foundation/Vector.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/DebugDraw.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "tests/renderobj/TextObjectTestSupport.h"

namespace cvtest {
namespace {

struct StringVertex {
    float x, y, u, v;
    bool operator==(const StringVertex&) const = default;
};

class DebugStringTest : public TextDrawTest {
protected:
    void SetUp() override {
        TextDrawTest::SetUp();
        mSavedHooks = gDebugDrawHooks;
        gDebugDrawHooks.GetDefaultFont = [] {
            return FontLoads() ? static_cast<const TextLayoutFont*>(&Font()) : nullptr;
        };
        // The stand-in glyph (every capital letter) sits 1 unit right of the pen and 2 below it.
        Font().mGlyphs[0].mXOffset = 1.0f;
        Font().mGlyphs[0].mYOffset = 2.0f;
        mObject.mScreenWidth = 640;
        mObject.mScreenHeight = 480;
    }
    void TearDown() override {
        mLists.Reset();
        gDebugDrawHooks = mSavedHooks;
        FontLoads() = true;
        TextDrawTest::TearDown();
    }
    std::vector<const SceneDrawItem*> Items() { return SortedItems(mLists, kDebugDrawPassKind); }
    // The first `count` vertices of the item's glyph buffer as the device holds them.
    static std::vector<StringVertex> Vertices(const SceneDrawItem& item, size_t count) {
        std::vector<StringVertex> out;
        C3VertexBuffer* const buffer = item.mpVertexArray ? item.mpVertexArray->GetVertexBuffer(0) : nullptr;
        if (!buffer || size_t(buffer->mNumVerts) < count || !buffer->Lock(true))
            return out;
        out.resize(count);
        std::memcpy(out.data(), buffer->GetLockedData(), count * sizeof(StringVertex));
        buffer->Unlock();
        return out;
    }

    DebugDrawHooks mSavedHooks;
    SceneDrawLists mLists;
    DebugDrawScreenObject mObject;
};

// "A", a line feed and "B": two quads, the second one font height (10) lower, back at x = 0 plus the
// glyph's offset; corners top left, bottom left, bottom right, top right with the glyph's rectangle.
TEST_F(DebugStringTest, LineFeedStartsTheNextLineOneFontHeightDown) {
    ASSERT_TRUE(DrawString(mLists, mObject, Vector2(0.25f, 0.5f), String("A\nB")));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    const SceneDrawItem& item = *items[0];
    ASSERT_EQ(item.mPrimitives.GetSize(), 1);
    EXPECT_EQ(item.mPrimitives[0].mPrimitiveType, 4); // triangle list
    EXPECT_EQ(item.mPrimitives[0].mStart, 0u);
    EXPECT_EQ(item.mPrimitives[0].mCount, 4u);
    EXPECT_EQ(item.mMinIndex, 0u);
    EXPECT_EQ(item.mMaxIndex, 7u);
    const std::vector<StringVertex> v = Vertices(item, 12);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0], (StringVertex{1, 2, 0.25f, 0}));
    EXPECT_EQ(v[1], (StringVertex{1, 12, 0.25f, 0.125f}));
    EXPECT_EQ(v[2], (StringVertex{9, 12, 0.5f, 0.125f}));
    EXPECT_EQ(v[3], (StringVertex{9, 2, 0.5f, 0}));
    EXPECT_EQ(v[4], (StringVertex{1, 12, 0.25f, 0}));
    EXPECT_EQ(v[6], (StringVertex{9, 22, 0.5f, 0.125f}));
    // The line feed drew nothing: its four vertices are zero.
    for (size_t i = 8; i < 12; ++i)
        EXPECT_EQ(v[i], (StringVertex{0, 0, 0, 0})) << i;
    // Placed at the position's pixels, unit scale, drawn with the font's first page.
    const Matrix4& world =
        static_cast<const ViewParameterBlock*>(item.mBlocks[eParamGroup_View].mpBlock)->mWorld;
    EXPECT_FLOAT_EQ(world.m[3][0], 160.0f);
    EXPECT_FLOAT_EQ(world.m[3][1], 240.0f);
    EXPECT_FLOAT_EQ(world.m[0][0], 1.0f);
    const auto* const textures =
        static_cast<const TextureParameterBlock*>(item.mBlocks[eParamGroup_Textures].mpBlock);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->mpDiffuse, Font().GetPageTexture(0));
}

// A space and a glyph of no width advance the pen without a quad; a carriage return starts a line like a
// line feed; bytes above 127 are character codes of their own.
TEST_F(DebugStringTest, SpacesAdvanceAndCarriageReturnsBreak) {
    Font().mGlyphs[0xE9] = Font().mGlyphs['a'];
    Font().mGlyphs[0xE9].mWidth = 0.0f;
    ASSERT_TRUE(DrawString(mLists, mObject, Vector2(0.0f, 0.0f),
                           "a \xE9"
                           "b\rc",
                           6));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->mPrimitives[0].mCount, 6u);
    const std::vector<StringVertex> v = Vertices(*items[0], 12);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].x, 0.0f);  // a
    EXPECT_EQ(v[4].x, 30.0f); // b after the space and the empty glyph
    EXPECT_EQ(v[8].x, 0.0f);  // c on the next line
    EXPECT_EQ(v[8].y, 10.0f);
}

// Nothing is queued without the default font, for an empty text, or for a text of spaces and line feeds
// only; the pass kind must be one of the lists'.
TEST_F(DebugStringTest, NothingQueuedWithoutFontOrGlyph) {
    EXPECT_FALSE(DrawString(mLists, mObject, Vector2(), String("")));
    EXPECT_FALSE(DrawString(mLists, mObject, Vector2(), nullptr, 3));
    EXPECT_FALSE(DrawString(mLists, mObject, Vector2(), String(" \n ")));
    DebugDrawScreenObject outside = mObject;
    outside.mPass = 9;
    EXPECT_FALSE(DrawString(mLists, outside, Vector2(), String("a")));
    FontLoads() = false;
    EXPECT_FALSE(DrawString(mLists, mObject, Vector2(), String("a")));
    gDebugDrawHooks.GetDefaultFont = nullptr;
    EXPECT_FALSE(DrawString(mLists, mObject, Vector2(), String("a")));
    EXPECT_EQ(mLists.GetCount(kDebugDrawPassKind), 0);
}

// A text longer than the shared quad buffer indexes draws that many quads and stops.
TEST_F(DebugStringTest, StopsAtTheQuadBufferCapacity) {
    const std::string text(16390, 'a');
    ASSERT_TRUE(DrawString(mLists, mObject, Vector2(), text.c_str(), int32_t(text.size())));
    const std::vector<const SceneDrawItem*> items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->mPrimitives[0].mCount, 2u * 16384u);
    EXPECT_EQ(items[0]->mMaxIndex, 4u * 16384u - 1u);
}

} // namespace
} // namespace cvtest
