// The default font: "default.font" of the game's files loaded on first request, none without the file,
// and let go (then found again) with the render device's built-in resources, after which the device's
// earlier release still runs; the debug strings see it through the hook the language library installs.
#include <gtest/gtest.h>

#include <memory>

#include "lang/DefaultFont.h"
#include "lang/Font.h"
#include "lang/InstallLangSeams.h"
#include "object/HandleObjectInfo.h"
#include "render/C3Texture.h"
#include "render/RenderDeviceHooks.h"
#include "render/objects/DebugDraw.h"
#include "render/objects/TextLayout.h"
#include "tests/lang/LangTestSupport.h"

namespace cvtest {
namespace {

TEST(DefaultFont, NoneWithoutTheFile) {
    LangWorld world;
    EXPECT_EQ(GetDefaultFont(), nullptr);
    EXPECT_EQ(GetDefaultFont(), nullptr);
    ReleaseDefaultFont();
}

TEST(DefaultFont, FoundByNameOnFirstRequest) {
    LangWorld world;

    Font stored;
    stored.mName = String("debug");
    stored.mHeight = 14.0f;
    ASSERT_TRUE(LangWorld::WriteObject("default.font", stored));
    Font* const font = GetDefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->mName, String("debug"));
    EXPECT_EQ(font->mHeight, 14.0f);
    EXPECT_EQ(GetDefaultFont(), font);

    // The device's release of its built-in resources lets the font go, then runs what it ran before.
    HandleObjectInfo* const record = world.mCache.FindObject(String("default.font"));
    ASSERT_NE(record, nullptr);
    const int32_t held = record->mHandleCount;
    const RenderDeviceHooks savedHooks = gRenderDeviceHooks;
    static int sEarlierReleases = 0;
    sEarlierReleases = 0;
    gRenderDeviceHooks.ReleaseDebugDrawResources = [] { ++sEarlierReleases; };
    InstallLangSeams();
    gRenderDeviceHooks.ReleaseDebugDrawResources();
    EXPECT_EQ(record->mHandleCount, held - 1);
    EXPECT_EQ(sEarlierReleases, 1);
    gRenderDeviceHooks = savedHooks;

    Font* const again = GetDefaultFont();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mHeight, 14.0f);
    EXPECT_EQ(record->mHandleCount, held);

    // The debug strings' view of it: the same view while the font stays, a new one once it was let go.
    ASSERT_NE(gDebugDrawHooks.GetDefaultFont, nullptr);
    const TextLayoutFont* const view = gDebugDrawHooks.GetDefaultFont();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetHeight(), 14.0f);
    EXPECT_EQ(gDebugDrawHooks.GetDefaultFont(), view);
    ReleaseDefaultFont();
    gDebugDrawHooks = DebugDrawHooks{};
}

// The font read again ("Revert", or the file changed after an unload): the view shows the new glyphs,
// also when the new font object took the old one's address.
TEST(DefaultFont, AFontReadAgainGetsAViewOfItsOwn) {
    LangWorld world;
    Font stored;
    stored.mGlyphInfo['a'].mXAdvance = 5.0f;
    stored.mGlyphInfo['a'].mGlyph.right = 0.5f;
    stored.mTexturePages.push_back(std::make_unique<C3Texture>());
    ASSERT_TRUE(LangWorld::WriteObject("default.font", stored));
    const TextLayoutFont* const view = GetDefaultFontView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetGlyph('a'), nullptr);
    EXPECT_EQ(view->GetGlyph('a')->mXAdvance, 5.0f);

    stored.mGlyphInfo['a'].mXAdvance = 9.0f;
    ASSERT_TRUE(LangWorld::WriteObject("default.font", stored));
    HandleObjectInfo* const record = world.mCache.FindObject(String("default.font"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->Reload(String()));
    const TextLayoutFont* const again = GetDefaultFontView();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetGlyph('a'), nullptr);
    EXPECT_EQ(again->GetGlyph('a')->mXAdvance, 9.0f);
    ReleaseDefaultFont();
}

TEST(DefaultFont, NoViewWithoutTheFile) {
    LangWorld world;
    EXPECT_EQ(GetDefaultFontView(), nullptr);
    ReleaseDefaultFont();
}

} // namespace
} // namespace cvtest
