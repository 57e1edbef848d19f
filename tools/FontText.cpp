// cvpack's font command: a font described as text (its height, scale and glyph rectangles on one texture
// page drawn as a picture in the texture command's form), written as the engine's ".font" file through
// the font's own serialisation on a headless device.
#include "tools/PackTool.h"

#include "filesys/PathName.h"
#include "lang/Font.h"
#include "render/C3Texture.h"
#include "tools/PackToolFiles.h"
#include "tools/ResourceFromText.h"
#include "tools/TextureText.h"

#include <map>
#include <memory>

namespace {

// "glyph <code> <x> <y> <width> <height> <x offset> <y offset> <x advance>".
constexpr size_t kGlyphWords = 9;
// Character codes a font can hold: Unicode's range.
constexpr int32_t kMaxCode = 0x10FFFF;

// One glyph's rectangle in whole pixels of the page picture, with its offsets and advance as
// given. AddLine refuses negative positions and sizes, and BuildFont turns the rectangle into
// fractions of the page.
struct GlyphText {
    int32_t mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    float mXOffset = 0.0f, mYOffset = 0.0f, mXAdvance = 0.0f;
};

// Gathers what the lines give, so that nothing of the font is made until the text is complete. A
// height left at zero means no "height" line came, which BuildFont refuses; the other defaults
// stand as they are.
struct FontText {
    std::string mName;
    float mHeight = 0.0f;
    float mScale = 1.0f;
    bool mbUnicode = false;
    // Keyed by character code, so BuildFont meets the glyphs in ascending order of code, whatever
    // the order of the lines.
    std::map<uint32_t, GlyphText> mGlyphs;
    TextureText mPage;
};

// Takes one line into `f`, or answers false with the reason. The font's own keywords are tried
// first, and what is left goes to the picture parser, so a description mixes both kinds freely.
bool AddLine(const std::string& line, FontText& f, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& keyword = words[0];
    if (keyword == "font") {
        if (words.size() != 2) {
            reason = "not \"font <font name>\"";
            return false;
        }
        f.mName = words[1];
        return true;
    }
    if (keyword == "height" || keyword == "scale") {
        float value = 0.0f;
        // Written as "not above zero" so that a NaN is refused too, which a plain "value <= 0"
        // test would let through.
        if (words.size() != 2 || !ParseFloat(words[1], value) || !(value > 0.0f)) {
            reason = "not \"" + keyword + " <number above 0>\"";
            return false;
        }
        (keyword == "height" ? f.mHeight : f.mScale) = value;
        return true;
    }
    if (keyword == "unicode") {
        if (words.size() != 2 || (words[1] != "true" && words[1] != "false")) {
            reason = "not \"unicode true\" or \"unicode false\"";
            return false;
        }
        f.mbUnicode = words[1] == "true";
        return true;
    }
    if (keyword == "glyph") {
        int32_t code = 0;
        GlyphText g;
        // The word count is tested first, since the later tests read words 1 to 8. A width or
        // height of zero passes, as a glyph without ink, such as a space, may need only its
        // advance.
        if (words.size() != kGlyphWords || !ParseInt32(words[1], code) || code < 0 || code > kMaxCode ||
            !ParseInt32(words[2], g.mX) || !ParseInt32(words[3], g.mY) || !ParseInt32(words[4], g.mWidth) ||
            !ParseInt32(words[5], g.mHeight) || !ParseFloat(words[6], g.mXOffset) ||
            !ParseFloat(words[7], g.mYOffset) || !ParseFloat(words[8], g.mXAdvance) || g.mX < 0 || g.mY < 0 ||
            g.mWidth < 0 || g.mHeight < 0) {
            reason = "not \"glyph <code> <x> <y> <width> <height> <x offset> <y offset> <x advance>\"";
            return false;
        }
        // The emplace keeps the glyph given first and reports the second, so a repeated code is an
        // error and not a silent replacement.
        if (!f.mGlyphs.emplace(uint32_t(code), g).second) {
            reason = "the glyph " + words[1] + " is given twice";
            return false;
        }
        return true;
    }
    // The two parsers are told apart by the text of the reason: one starting with "unknown line"
    // means the picture has no such keyword either. Changing that wording in the picture parser
    // would change what is reported here.
    if (AddTextureLine(line, f.mPage, reason))
        return true;
    // A picture line keeps its own reason; any other line is none of the font's.
    if (reason.rfind("unknown line", 0) != 0)
        return false;
    reason = "unknown line \"" + keyword + "\" (font, height, scale, unicode, glyph, or a picture line)";
    return false;
}

bool BuildFont(const FontText& f, Font& font, std::string& reason) {
    if (!(f.mHeight > 0.0f)) {
        reason = "the font needs its height";
        return false;
    }
    auto page = std::make_unique<C3Texture>();
    if (!BuildTextureFromText(f.mPage, *page, reason))
        return false;
    const float width = float(f.mPage.mWidth), height = float(f.mPage.mHeight);
    for (const auto& [code, g] : f.mGlyphs) {
        // A rectangle may end exactly on the page's edge: on a page 64 wide, x 56 with width 8
        // passes and x 57 does not.
        if (g.mX + g.mWidth > f.mPage.mWidth || g.mY + g.mHeight > f.mPage.mHeight) {
            reason = "the glyph " + std::to_string(code) + " lies outside the picture";
            return false;
        }
        Font::GlyphInfo info;
        // Texture coordinates are fractions of the page: on a page 64 wide, x 16 with width 8
        // gives left 0.25 and right 0.375. The sizes below stay in pixels.
        info.mGlyph.left = float(g.mX) / width;
        info.mGlyph.right = float(g.mX + g.mWidth) / width;
        info.mGlyph.top = float(g.mY) / height;
        info.mGlyph.bottom = float(g.mY + g.mHeight) / height;
        info.mWidth = float(g.mWidth);
        info.mHeight = float(g.mHeight);
        info.mXOffset = g.mXOffset;
        info.mYOffset = g.mYOffset;
        info.mXAdvance = g.mXAdvance;
        font.mGlyphInfo[code] = info;
    }
    font.mName = String(f.mName.c_str());
    font.mHeight = f.mHeight;
    font.mFontScale = f.mScale;
    font.mbUnicode = f.mbUnicode;
    font.mTexturePages.push_back(std::move(page));
    return true;
}

} // namespace

int MakeFontFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    FontText described;
    // Set before the lines are read, so a "font" line replaces it. The page's name is copied at
    // this point and does not follow such a line.
    described.mName = pathname::FileName(target).c_str();
    described.mPage.mName = described.mName;
    return MakeResourceFromText<Font>(source, target, output, described, AddLine, BuildFont);
}
