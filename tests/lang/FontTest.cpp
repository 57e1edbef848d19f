// Fonts: the glyph of a code with its code-0 fallback, the sizes a font tells its cache record, and its
// stream form, whose damaged variants (short, too many pages, a glyph naming a missing page) are refused.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lang/Font.h"
#include "lang/FontTextView.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "render/C3Texture.h"
#include "render/objects/TextLayout.h"

namespace cvtest {
namespace {

Font::GlyphInfo Glyph(float left, float right, float advance) {
    Font::GlyphInfo g;
    g.mGlyph.left = left;
    g.mGlyph.right = right;
    g.mGlyph.top = 0.25f;
    g.mGlyph.bottom = 0.25f; // no height: only the width decides
    g.mXAdvance = advance;
    return g;
}

// A code with a wide rectangle is its own; an empty or missing one falls back to code 0 whatever its
// rectangle; without a code-0 record such codes have none.
TEST(FontGlyphs, FallBackToCodeZero) {
    Font font;
    font.mGlyphInfo[65] = Glyph(0.1f, 0.2f, 1.0f);
    font.mGlyphInfo[66] = Glyph(0.3f, 0.3f, 2.0f);
    struct Case {
        uint32_t code;
        bool withZero;
        float advance; // -1: no glyph
    };
    const Case cases[] = {
        {65, true, 1.0f},  {66, true, 9.0f},   {67, true, 9.0f},   {0, true, 9.0f},
        {65, false, 1.0f}, {66, false, -1.0f}, {67, false, -1.0f},
    };
    for (const Case& c : cases) {
        if (c.withZero)
            font.mGlyphInfo[0] = Glyph(0.5f, 0.5f, 9.0f);
        else
            font.mGlyphInfo.erase(0);
        const Font::GlyphInfo* const g = font.GetGlyph(c.code);
        if (c.advance < 0.0f) {
            EXPECT_EQ(g, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.code;
        EXPECT_EQ(g->mXAdvance, c.advance) << c.code << (c.withZero ? " with" : " without") << " code 0";
    }
    Font empty;
    EXPECT_EQ(empty.GetGlyph(0), nullptr);
}

// The text objects' view of a font answers each code's glyph as the font's record converted, the code-0
// stand-in for a missing or empty code and none without it, for codes of one byte and beyond alike; a code
// asked again answers the same glyph.
TEST(FontGlyphs, TextViewConvertsEachCodesRecord) {
    Font font;
    Font::GlyphInfo a = Glyph(0.1f, 0.2f, 1.5f);
    a.mTexturePage = 1;
    a.mWidth = 12.0f;
    a.mHeight = 20.0f;
    a.mXOffset = -0.5f;
    a.mYOffset = 3.0f;
    a.mGlyph.top = 0.3f;
    a.mGlyph.bottom = 0.6f;
    font.mGlyphInfo[65] = a;
    font.mGlyphInfo[0x263A] = Glyph(0.4f, 0.7f, 7.0f);
    font.mGlyphInfo[0xE9] = Glyph(0.2f, 0.4f, 4.0f);
    const std::unique_ptr<TextLayoutFont> withoutZero = MakeFontTextView(font);
    EXPECT_EQ(withoutZero->GetGlyph(66), nullptr);
    EXPECT_EQ(withoutZero->GetGlyph(0x263B), nullptr);
    EXPECT_EQ(withoutZero->GetGlyph(66), nullptr);

    font.mGlyphInfo[0] = Glyph(0.5f, 0.5f, 9.0f);
    const std::unique_ptr<TextLayoutFont> view = MakeFontTextView(font);
    const TextGlyph* const glyph = view->GetGlyph(65);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->mTexturePage, 1);
    EXPECT_EQ(glyph->mLeft, 0.1f);
    EXPECT_EQ(glyph->mRight, 0.2f);
    EXPECT_EQ(glyph->mTop, 0.3f);
    EXPECT_EQ(glyph->mBottom, 0.6f);
    EXPECT_EQ(glyph->mWidth, 12.0f);
    EXPECT_EQ(glyph->mHeight, 20.0f);
    EXPECT_EQ(glyph->mXOffset, -0.5f);
    EXPECT_EQ(glyph->mYOffset, 3.0f);
    EXPECT_EQ(glyph->mXAdvance, 1.5f);
    struct Case {
        uint32_t code;
        float advance;
    };
    const Case cases[] = {{65, 1.5f},   {66, 9.0f},     {0, 9.0f},     {127, 9.0f},
                          {0xE9, 4.0f}, {0x263A, 7.0f}, {0x263B, 9.0f}};
    for (const Case& c : cases) {
        const TextGlyph* const first = view->GetGlyph(c.code);
        ASSERT_NE(first, nullptr) << c.code;
        EXPECT_EQ(first->mXAdvance, c.advance) << c.code;
        EXPECT_EQ(view->GetGlyph(c.code), first) << c.code;
    }
    EXPECT_EQ(view->GetGlyph(65), glyph);
}

// The record holds KB rounded up: a bare font is one KB, pages' graphics memory is summed, and sizes
// past 65,535 KB stay at 65,535.
TEST(FontGlyphs, SizesForTheCacheRecord) {
    Font font;
    HandleObjectInfo* const info =
        HandleObjectInfo::Create(String("a.font"), GetMetaClassDescription<Font>(), nullptr);
    ASSERT_NE(info, nullptr);
    font.SetObjectInfo(*info);
    EXPECT_EQ(info->mMemoryKB, 1);
    EXPECT_EQ(info->mGraphicsMemoryKB, 0);
    struct Case {
        uint32_t first, second;
        uint16_t kb;
    };
    const Case cases[] = {
        {131072, 131072, 256}, {131072, 131073, 257}, {67106816, 0, 65534}, {67106816, 1, 65535}};
    font.mTexturePages.push_back(std::make_unique<C3Texture>());
    font.mTexturePages.push_back(std::make_unique<C3Texture>());
    for (const Case& c : cases) {
        font.mTexturePages[0]->SetSize(c.first);
        font.mTexturePages[1]->SetSize(c.second);
        font.SetObjectInfo(*info);
        EXPECT_EQ(info->mGraphicsMemoryKB, c.kb) << c.first << " + " << c.second;
    }
    font.mTexturePages.clear();
    HandleObjectInfo::Free(info);
}

std::vector<uint8_t> Write(Font& font) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("t.font", &bytes),
                                MetaStream::eMetaStream_Write));
    EXPECT_TRUE(font.Serialize(s));
    s.Close();
    return bytes;
}

bool Read(const std::vector<uint8_t>& bytes, Font& font) {
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("t.font", bytes),
                         MetaStream::eMetaStream_Read))
        return false;
    return font.Serialize(s);
}

// Written and read back member by member.
TEST(FontStream, RoundTrip) {
    Font font;
    font.mName = String("serif");
    font.mbUnicode = true;
    font.mHeight = 12.0f;
    font.mFontScale = 0.5f;
    font.mGlyphInfo[0] = Glyph(0.0f, 0.1f, 3.0f);
    font.mGlyphInfo[0x263A] = Glyph(0.2f, 0.4f, 7.0f);
    font.mTexturePages.push_back(std::make_unique<C3Texture>()); // the glyphs' page 0
    Font back;
    ASSERT_TRUE(Read(Write(font), back));
    EXPECT_EQ(back.mName, String("serif"));
    EXPECT_TRUE(back.mbUnicode);
    EXPECT_EQ(back.mHeight, 12.0f);
    EXPECT_EQ(back.mFontScale, 0.5f);
    ASSERT_EQ(back.mGlyphInfo.size(), 2u);
    EXPECT_EQ(back.GetGlyph(0x263A)->mXAdvance, 7.0f);
    EXPECT_EQ(back.mGlyphInfo[0x263A].mGlyph.right, 0.4f);
    EXPECT_EQ(back.mTexturePages.size(), 1u);
}

// Each font object and each read into one has a number of its own, and the text objects' view of the font
// answers it: text laid out with one font's glyphs lays out again when the handle gives another.
TEST(FontStream, EveryFontAndEveryReadHasItsOwnSerial) {
    Font font;
    font.mGlyphInfo[0] = Glyph(0.0f, 0.1f, 3.0f);
    font.mTexturePages.push_back(std::make_unique<C3Texture>());
    const Font other;
    EXPECT_NE(font.GetSerial(), 0u);
    EXPECT_NE(font.GetSerial(), other.GetSerial());
    EXPECT_EQ(MakeFontTextView(font)->GetFontSerial(), font.GetSerial());
    Font back;
    const uint32_t before = back.GetSerial();
    ASSERT_TRUE(Read(Write(font), back));
    EXPECT_NE(back.GetSerial(), before);
    EXPECT_NE(back.GetSerial(), font.GetSerial());
    EXPECT_EQ(MakeFontTextView(back)->GetFontSerial(), back.GetSerial());
}

// Every truncation fails and leaves the font empty; five pages are refused before any page is read;
// a glyph on a page the font lacks is refused.
TEST(FontStream, DamagedFontsAreRefused) {
    Font font;
    font.mName = String("serif");
    font.mGlyphInfo[0] = Glyph(0.0f, 0.1f, 3.0f);
    font.mGlyphInfo[65] = Glyph(0.1f, 0.2f, 3.0f);
    const std::vector<uint8_t> whole = Write(font);
    ASSERT_GE(whole.size(), 4u);

    // The glyphs name page 0, but the font has no page.
    Font back;
    EXPECT_FALSE(Read(whole, back));
    EXPECT_TRUE(back.mGlyphInfo.empty());

    for (size_t cut = 0; cut + 1 < whole.size(); cut += 3) {
        Font truncated;
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        EXPECT_FALSE(Read(part, truncated)) << cut;
        EXPECT_TRUE(truncated.mGlyphInfo.empty()) << cut;
        EXPECT_TRUE(truncated.mTexturePages.empty()) << cut;
    }

    // The page count is the last word of a font written without pages.
    std::vector<uint8_t> five = whole;
    five[five.size() - 4] = 5;
    Font fivePages;
    EXPECT_FALSE(Read(five, fivePages));
    EXPECT_TRUE(fivePages.mTexturePages.empty());

    // A huge glyph count is refused before anything is made.
    std::vector<uint8_t> huge = whole;
    Font none;
    none.mName = font.mName;
    const std::vector<uint8_t> header = Write(none);
    // Same header up to the glyph count, which sits 8 bytes before the end of a font without glyphs.
    const size_t countAt = header.size() - 8;
    huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = huge[countAt + 3] = 0xFF;
    Font hugeFont;
    EXPECT_FALSE(Read(huge, hugeFont));
}

} // namespace
} // namespace cvtest
