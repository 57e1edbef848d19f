// The default font: "default.font" of the game's files loaded on first request, none without the file,
// and let go (then found again) with the render device's built-in resources.
#include <gtest/gtest.h>

#include "lang/DefaultFont.h"
#include "lang/Font.h"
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

    ReleaseDefaultFont();
    Font* const again = GetDefaultFont();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mHeight, 14.0f);
    ReleaseDefaultFont();
}

} // namespace
} // namespace cvtest
