// TextLayout: measuring, paginating and laying out a text object's string in font units: character
// decoding, word and line widths, line breaking, page ranges, alignment, and the glyph quads of one
// page grouped by font texture page plus the bevelled background shape.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class C3Texture;

// Bits of a text object's flag word.
namespace TextFlags {
inline constexpr uint32_t kLeft = 0x1;
inline constexpr uint32_t kCentred = 0x2;
inline constexpr uint32_t kRight = 0x4;
inline constexpr uint32_t kHorizontalMask = 0x7;
inline constexpr uint32_t kTop = 0x8;
inline constexpr uint32_t kMiddle = 0x10;
inline constexpr uint32_t kBottom = 0x20;
inline constexpr uint32_t kVerticalMask = 0x38;
inline constexpr uint32_t kShadow = 0x40;
inline constexpr uint32_t kBackground = 0x80;
inline constexpr uint32_t kWordWrap = 0x100;
inline constexpr uint32_t kConfine = 0x200;
} // namespace TextFlags

// One glyph's metrics as the layout reads them (font units; texture rectangle in texture coordinates).
struct TextGlyph {
    int32_t mTexturePage = 0;
    float mLeft = 0.0f;
    float mRight = 0.0f;
    float mTop = 0.0f;
    float mBottom = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mXOffset = 0.0f;
    float mYOffset = 0.0f;
    float mXAdvance = 0.0f;
};

// The font as the layout sees it; the font resource lives above this library and supplies a view.
class TextLayoutFont {
public:
    virtual ~TextLayoutFont() = default;
    virtual bool IsUnicode() const = 0;
    virtual float GetHeight() const = 0;
    virtual float GetFontScale() const = 0;
    // The glyph of the code, or the stand-in of code 0; null when the font has neither.
    virtual const TextGlyph* GetGlyph(uint32_t code) const = 0;
    virtual int32_t GetPageCount() const = 0;
    // Texel size of a texture page (used for the half-texel offset).
    virtual float GetPageWidth(int32_t page) const = 0;
    virtual float GetPageHeight(int32_t page) const = 0;
    // The texture of a page, for drawing; null when the view has none (measuring only).
    virtual C3Texture* GetPageTexture(int32_t page) const {
        static_cast<void>(page);
        return nullptr;
    }
    // Which contents of the font the view reads: a font read again under the same handle (a "Revert",
    // a file changed after an unload) answers another number, and a text laid out with the old one lays
    // out again before it draws. 0 for a view that cannot tell.
    virtual uint32_t GetFontSerial() const { return 0; }
};

// The text object's layout settings (flag word, factors and limits as the keys store them).
struct TextLayoutSettings {
    uint32_t mFlags = TextFlags::kCentred;
    float mKerning = 1.0f;
    float mLeading = 1.0f;
    float mSkew = 0.0f;
    float mMaxWidth = 0.0f;
    float mMinWidth = 0.0f;
    float mMinHeight = 0.0f;
    float mExtrudeX = 20.0f;
    float mExtrudeY = 20.0f;
    int32_t mMaxLines = 2;
    // Glyphs of zero width still make quads and advance the pen.
    bool mbRenderEmptyChars = false;
};

// What one layout produces.
struct TextLayoutResult {
    // Four vertices per character of the page: x, y, u, v each; unwritten vertices stay zero.
    std::vector<float> mGlyphVertices;
    int32_t mGlyphVertexCount = 0;
    // Per font texture page, the running end of its indices in the shared quad index buffer.
    std::array<int32_t, 4> mPageIndexEnd{};
    // Per character of the page: the font page of its quad, or -1 when it made none.
    std::vector<int32_t> mGlyphTexturePages;
    bool mbHasBackground = false;
    // Twelve corner points (x, y) of the bevelled background.
    std::array<float, 24> mBackgroundVertices{};
    // min x, min y, max x, max y including the background's extrusion.
    std::array<float, 4> mBounds{};
    // First character of each page, then the total character count.
    std::vector<int32_t> mPageStarts;
    int32_t mCurPage = 0;
};

// Floats per glyph vertex (x, y, u, v) and vertices per quad.
inline constexpr int32_t kTextVertexFloats = 4;
inline constexpr int32_t kTextQuadVertices = 4;
inline constexpr int32_t kTextQuadIndices = 6;
// Triangles of the bevelled background (12 corners).
inline constexpr int32_t kTextBackgroundTriangles = 14;
inline constexpr int32_t kTextBackgroundCorners = 12;

// UTF-8 over a bounded text: the position never passes the end. A sequence cut off by the end of the
// text reads as one character, its lead byte, and moves the position to the end. A lead byte followed
// by a byte that is no continuation byte reads as itself, one byte: the next byte is read afresh.
uint32_t Utf8Decode(std::string_view text, size_t& pos);
size_t Utf8Advance(std::string_view text, size_t pos, int32_t n);
int32_t Utf8Count(std::string_view text, size_t begin, size_t end);

// Measurements and layout of one text with one font and one set of settings.
class TextLayout {
public:
    // Keeps references to all three: they must outlive the layout (no temporary settings).
    TextLayout(const TextLayoutFont& font, const TextLayoutSettings& settings, std::string_view text)
        : mFont(font), mSettings(settings), mText(text) {}
    TextLayout(const TextLayoutFont& font, TextLayoutSettings&& settings, std::string_view text) = delete;

    uint32_t PeekChar(size_t pos) const;
    uint32_t ReadChar(size_t& pos) const;
    size_t AdvanceChars(size_t pos, int32_t n) const;
    size_t GetTextEnd() const { return mText.size(); }
    int32_t CountChars(size_t begin, size_t end) const;
    int32_t CountChars() const { return CountChars(0, mText.size()); }

    // Kerned pen advance of a character (0 when the font has no glyph for it).
    float GetAdvance(uint32_t c) const;
    float GetNextWordWidth(size_t pos) const;
    float GetLineWidth(size_t pos) const;
    float GetLineStartX(size_t pos) const;
    float GetTextHeight() const;
    float GetFirstLineY() const;
    float GetMaxLineWidth() const;
    float GetLineHeight() const;

    // Page starts: [0, start of page 2, ..., total character count].
    std::vector<int32_t> BuildPages() const;
    // Lays out the page given (brought into the page range), returning its geometry.
    TextLayoutResult Layout(int32_t page) const;
    // The lines of the whole text as the script measurements count them (at least 1), each line's bytes
    // appended to `out` when given.
    int32_t SplitLines(std::vector<std::string>* out) const;

private:
    bool IsWrap() const { return (mSettings.mFlags & TextFlags::kWordWrap) != 0; }
    bool IsCentred() const { return (mSettings.mFlags & TextFlags::kCentred) != 0; }
    // Whether a count of lines reaches the line limit less one; never without a limit (0 or less), and
    // without computing the limit less one, which a limit of the most negative int would overflow.
    bool IsLineLimit(int32_t lines) const {
        return mSettings.mMaxLines > 0 && lines == mSettings.mMaxLines - 1;
    }
    size_t SkipWhitespace(size_t pos, size_t end, int32_t& skipped) const;
    // The pen after a character: it moves by the kerned advance when the glyph has a width (or empty
    // characters are drawn).
    float AdvancePen(uint32_t c, float x) const;
    // With wrap on, whether the layout ends the line after the character just read, the pen at x: before
    // a whitespace when the next word passes the width, else when the pen itself passed it (a right-
    // justified line tests against 0, a centred one with twice the pen and word). When it does, the
    // whitespace up to `end` is skipped, each counted in `skipped`.
    bool EndsWrappedLine(size_t& cursor, size_t end, float x, int32_t& skipped) const;
    void LayoutGlyphs(TextLayoutResult& result, int32_t start, int32_t count, float bounds[4]) const;
    void LayoutBackground(TextLayoutResult& result, float bounds[4]) const;

    const TextLayoutFont& mFont;
    const TextLayoutSettings& mSettings;
    std::string_view mText;
};

// How many of the first n characters of the page own a quad on font texture page t.
int32_t CountGlyphsOnTexturePage(const std::vector<int32_t>& glyphPages, int32_t n, int32_t t);
