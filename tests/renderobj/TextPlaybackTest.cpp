// The typewriter reveal: the revealed share from a percentage or a controller, the page it falls on, and
// the quads of a font page shown, including texts without characters and pages out of range.
#include <gtest/gtest.h>

#include <limits>

#include "render/objects/TextPlayback.h"

TEST(TextPlayback, FractionFromPercentOrController) {
    const TextPlaybackState none;
    const TextPlaybackState shortController{true, 0.2f, 0.75f};
    const TextPlaybackState running{true, 1.0f, 2.75f};
    const TextPlaybackState past{true, 9.0f, 2.75f};
    EXPECT_NEAR(GetTextPlaybackFraction(0.5f, running), 0.500001f, 1e-7f); // a percentage wins
    EXPECT_FLOAT_EQ(GetTextPlaybackFraction(-2.0f, none), 0.0f);
    EXPECT_FLOAT_EQ(GetTextPlaybackFraction(1.0f, none), 1.0f);
    EXPECT_FLOAT_EQ(GetTextPlaybackFraction(1.0f, shortController), 1.0f); // length 0.75 or less: all shown
    EXPECT_FLOAT_EQ(GetTextPlaybackFraction(1.0f, running), 0.5f);
    EXPECT_FLOAT_EQ(GetTextPlaybackFraction(1.0f, past), 1.0f);
}

TEST(TextPlayback, PageFromTheRevealedShare) {
    const std::vector<int32_t> starts = {0, 6, 12, 14};
    EXPECT_EQ(GetTextPageFromPlayback(starts, 14, 0.9f, false), 0);
    EXPECT_EQ(GetTextPageFromPlayback(starts, 14, 0.0f, true), 0);
    EXPECT_EQ(GetTextPageFromPlayback(starts, 14, 0.5f, true), 1); // 6/14 <= 0.5 < 12/14
    EXPECT_EQ(GetTextPageFromPlayback(starts, 14, 0.9f, true), 2);
    EXPECT_EQ(GetTextPageFromPlayback(starts, 14, 1.0f, true), 2); // never past the last page
    EXPECT_EQ(GetTextPageFromPlayback({0, 0}, 0, 1.0f, true), 0);  // no characters: no division
}

TEST(TextPlayback, VisibleGlyphsFollowTheShare) {
    const std::vector<int32_t> starts = {0, 4};
    const std::vector<int32_t> pages = {0, 1, -1, 0};
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 4, 1.0f, 5.0f, 0), 2);
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 4, 1.0f, 5.0f, 1), 1);
    // A tenth revealed at speed 5: half the page (2 characters) shows.
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 4, 0.1f, 5.0f, 0), 1);
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 4, 0.0f, 5.0f, 0), 0);
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 1, pages, 4, 1.0f, 5.0f, 0), 0); // page out of range
    EXPECT_EQ(CountVisibleTextGlyphs(starts, -1, pages, 4, 1.0f, 5.0f, 0), 0);
    EXPECT_EQ(CountVisibleTextGlyphs({0, 0}, 0, {}, 0, 0.5f, 5.0f, 0), 0); // empty text: no division
}

// A speed so large that the revealed count leaves the integer range keeps the whole page (a speed key
// of 1e30 or infinity); a product that is no number (nothing revealed times an infinite speed) and a
// negative speed show nothing.
TEST(TextPlayback, ExtremeSpeedsStayInRange) {
    const std::vector<int32_t> starts = {0, 10};
    const std::vector<int32_t> pages(10, 0);
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 10, 0.5f, 1e30f, 0), 10);
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 10, 0.5f, infinity, 0), 10);
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 10, 0.0f, infinity, 0), 0);
    EXPECT_EQ(CountVisibleTextGlyphs(starts, 0, pages, 10, 0.5f, -1e30f, 0), 0);
}
