// TextLayout: character decoding, measurement, pagination and the per-page quad and background layout.
#include "render/objects/TextLayout.h"

#include <algorithm>

#include "foundation/Console.h"
#include "render/objects/BuiltInDrawResources.h"

namespace {

constexpr uint32_t kSpace = 32;
constexpr uint32_t kLineFeed = 10;
constexpr uint32_t kTab = 9;
constexpr uint32_t kCarriageReturn = 13;

bool IsLineBreak(uint32_t c) {
    return c == kLineFeed || c == kCarriageReturn;
}
bool IsWhitespace(uint32_t c) {
    return c == kSpace || IsLineBreak(c) || c == kTab;
}

// Bytes of the sequence a lead byte starts; continuation bytes and 0xF8-0xFF stand alone.
size_t SequenceLength(uint8_t b) {
    if (b < 0x80) {
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        return 2;
    }
    if ((b & 0xF0) == 0xE0) {
        return 3;
    }
    if ((b & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

// A continuation byte is 10xxxxxx.
constexpr uint8_t kContinuationMask = 0xC0;
constexpr uint8_t kContinuationBits = 0x80;

// Bytes of the character at pos (below the text's size): its lead byte's sequence while the bytes after
// it that the text holds are continuation bytes. A lead byte followed by any other byte stands alone, so
// that a damaged or mis-encoded byte never swallows the character after it (a line feed included); a
// sequence cut off by the end of the text takes the rest of it.
size_t SequenceLengthAt(std::string_view text, size_t pos) {
    const size_t length = SequenceLength(static_cast<uint8_t>(text[pos]));
    const size_t present = std::min(length, text.size() - pos);
    for (size_t i = 1; i < present; ++i) {
        if ((static_cast<uint8_t>(text[pos + i]) & kContinuationMask) != kContinuationBits) {
            return 1;
        }
    }
    return length;
}

constexpr int32_t kMinX = 0;
constexpr int32_t kMinY = 1;
constexpr int32_t kMaxX = 2;
constexpr int32_t kMaxY = 3;

} // namespace

uint32_t Utf8Decode(std::string_view text, size_t& pos) {
    if (pos >= text.size()) {
        return 0;
    }
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t b = byte(0);
    const size_t length = SequenceLengthAt(text, pos);
    if (pos + length > text.size()) {
        // Cut off by the end of the text: one character, the lead byte itself (as a damaged lead byte
        // is), which takes the rest of the text as Utf8Advance and Utf8Count do; nothing past the end
        // is read.
        pos = text.size();
        return b;
    }
    uint32_t c = b;
    if (length == 2) {
        c = ((b & 0x1Fu) << 6) + (byte(1) & 0x3Fu);
    } else if (length == 3) {
        c = ((b & 0x0Fu) << 12) + ((byte(1) & 0x3Fu) << 6) + (byte(2) & 0x3Fu);
    } else if (length == 4) {
        c = ((b & 0x07u) << 18) + ((byte(1) & 0x3Fu) << 12) + ((byte(2) & 0x3Fu) << 6) + (byte(3) & 0x3Fu);
    }
    pos += length;
    return c;
}

size_t Utf8Advance(std::string_view text, size_t pos, int32_t n) {
    for (int32_t i = 0; i < n && pos < text.size(); ++i) {
        pos = std::min(text.size(), pos + SequenceLengthAt(text, pos));
    }
    return std::min(pos, text.size());
}

int32_t Utf8Count(std::string_view text, size_t begin, size_t end) {
    end = std::min(end, text.size());
    int32_t count = 0;
    while (begin < end) {
        begin = std::min(end, begin + SequenceLengthAt(text, begin));
        ++count;
    }
    return count;
}

uint32_t TextLayout::PeekChar(size_t pos) const {
    return ReadChar(pos);
}

uint32_t TextLayout::ReadChar(size_t& pos) const {
    if (pos >= mText.size()) {
        return 0;
    }
    if (mFont.IsUnicode()) {
        return Utf8Decode(mText, pos);
    }
    return static_cast<uint8_t>(mText[pos++]);
}

size_t TextLayout::AdvanceChars(size_t pos, int32_t n) const {
    if (mFont.IsUnicode()) {
        return Utf8Advance(mText, pos, n);
    }
    return std::min(mText.size(), pos + static_cast<size_t>(std::max(n, 0)));
}

int32_t TextLayout::CountChars(size_t begin, size_t end) const {
    if (mFont.IsUnicode()) {
        return Utf8Count(mText, begin, end);
    }
    end = std::min(end, mText.size());
    return begin < end ? static_cast<int32_t>(end - begin) : 0;
}

float TextLayout::GetAdvance(uint32_t c) const {
    const TextGlyph* glyph = mFont.GetGlyph(c);
    return glyph ? mSettings.mKerning * glyph->mXAdvance : 0.0f;
}

float TextLayout::GetNextWordWidth(size_t pos) const {
    float sum = 0.0f;
    bool seen = false;
    while (pos < mText.size()) {
        const uint32_t c = ReadChar(pos);
        if (c == kSpace) {
            if (seen) {
                break;
            }
        } else {
            seen = true;
            if (c == kLineFeed || c == kTab || c == kCarriageReturn) {
                break;
            }
        }
        sum += GetAdvance(c);
    }
    return sum;
}

float TextLayout::GetLineWidth(size_t pos) const {
    float w = 0.0f;
    while (pos < mText.size()) {
        const uint32_t c = ReadChar(pos);
        if (IsWrap()) {
            const float m = GetMaxLineWidth();
            if (pos < mText.size() && IsWhitespace(PeekChar(pos))) {
                if (GetNextWordWidth(pos) + w > m) {
                    break;
                }
            } else if (w > m) {
                break;
            }
        }
        if (IsLineBreak(c)) {
            break;
        }
        w += GetAdvance(c);
    }
    return w;
}

float TextLayout::GetLineStartX(size_t pos) const {
    if (mSettings.mFlags & TextFlags::kLeft) {
        return 0.0f;
    }
    const float w = GetLineWidth(pos);
    return IsCentred() ? -w / 2.0f : -w;
}

float TextLayout::GetTextHeight() const {
    int32_t breaks = 0;
    float w = 0.0f;
    size_t pos = 0;
    while (pos < mText.size()) {
        const uint32_t c = ReadChar(pos);
        bool isBreak = IsLineBreak(c);
        if (IsWrap()) {
            w += GetAdvance(c);
            if (pos < mText.size() && IsWhitespace(PeekChar(pos)) &&
                GetNextWordWidth(pos) + w > GetMaxLineWidth()) {
                isBreak = true;
            }
        }
        if (isBreak) {
            w = 0.0f;
            if (IsLineLimit(breaks)) {
                break;
            }
            ++breaks;
        }
    }
    return static_cast<float>(breaks - 1) * mFont.GetHeight();
}

float TextLayout::GetFirstLineY() const {
    if (mSettings.mFlags & TextFlags::kTop) {
        return -mFont.GetHeight();
    }
    if (mSettings.mFlags & TextFlags::kBottom) {
        return GetTextHeight() + mFont.GetHeight();
    }
    return GetTextHeight() * 0.5f;
}

float TextLayout::GetMaxLineWidth() const {
    const float scale = mFont.GetFontScale();
    return scale != 0.0f ? mSettings.mMaxWidth / scale : mSettings.mMaxWidth;
}

float TextLayout::GetLineHeight() const {
    return mFont.GetHeight() * mSettings.mLeading;
}

size_t TextLayout::SkipWhitespace(size_t pos, size_t end, int32_t& skipped) const {
    while (pos < end && IsWhitespace(PeekChar(pos))) {
        ReadChar(pos);
        ++skipped;
    }
    return pos;
}

float TextLayout::AdvancePen(uint32_t c, float x) const {
    const TextGlyph* const g = mFont.GetGlyph(c);
    return g && (g->mWidth > 0.0f || mSettings.mbRenderEmptyChars) ? x + mSettings.mKerning * g->mXAdvance
                                                                   : x;
}

bool TextLayout::EndsWrappedLine(size_t& cursor, size_t end, float x, int32_t& skipped) const {
    if (!IsWrap())
        return false;
    float m = GetMaxLineWidth();
    float test = x;
    if (IsCentred()) {
        test = 2.0f * x;
    } else if (mSettings.mFlags & TextFlags::kRight) {
        m = 0.0f;
    }
    if (cursor < end && IsWhitespace(PeekChar(cursor))) {
        const float word = GetNextWordWidth(cursor) * (IsCentred() ? 2.0f : 1.0f);
        if (!(word + test > m))
            return false;
    } else if (!(m < test)) {
        return false;
    }
    cursor = SkipWhitespace(cursor, end, skipped);
    return true;
}

// The pages end where the layout ends its lines, walking the text as it does: a page holds at most the
// line limit of the lines it draws (line feeds included), and the next page starts at the first
// character that is not whitespace. Line feeds end lines only while wrap is on; with wrap off the whole
// text is one page.
std::vector<int32_t> TextLayout::BuildPages() const {
    std::vector<int32_t> starts;
    starts.reserve(10);
    starts.push_back(0);
    const size_t end = mText.size();
    if (IsWrap() && mSettings.mMaxLines > 0) {
        int32_t linesOnPage = 0;
        int32_t index = 0;
        size_t cursor = 0;
        float x = GetLineStartX(cursor);
        while (cursor < end) {
            const uint32_t c = ReadChar(cursor);
            ++index;
            bool ended = IsLineBreak(c);
            if (!ended) {
                x = AdvancePen(c, x);
                ended = EndsWrappedLine(cursor, end, x, index);
            }
            if (!ended)
                continue;
            if (++linesOnPage == mSettings.mMaxLines) {
                linesOnPage = 0;
                cursor = SkipWhitespace(cursor, end, index);
                // A page break at the very end would open an empty last page: none is made.
                if (cursor < end)
                    starts.push_back(index);
            }
            x = GetLineStartX(cursor);
        }
    }
    starts.push_back(CountChars());
    return starts;
}

void TextLayout::LayoutGlyphs(TextLayoutResult& result, int32_t start, int32_t count, float bounds[4]) const {
    const float lineStep = mFont.GetHeight() * mSettings.mLeading;
    const float height = mFont.GetHeight();
    const float skew = mSettings.mSkew;
    const int32_t pageCount =
        std::min<int32_t>(mFont.GetPageCount(), static_cast<int32_t>(result.mPageIndexEnd.size()));
    const int32_t quadLimit = BuiltInDrawResources::kQuadCount;
    int32_t written = 0;
    int32_t indices = 0;
    bool clipped = false;
    const size_t pageBegin = AdvanceChars(0, start);
    const size_t pageEnd = AdvanceChars(pageBegin, count);
    const float firstY = GetFirstLineY();
    for (int32_t t = 0; t < pageCount; ++t) {
        size_t cursor = pageBegin;
        float x = GetLineStartX(cursor);
        float y = firstY;
        const float pageWidth = mFont.GetPageWidth(t);
        const float pageHeight = mFont.GetPageHeight(t);
        const float hu = pageWidth > 0.0f ? 0.5f / pageWidth : 0.0f;
        const float hv = pageHeight > 0.0f ? 0.5f / pageHeight : 0.0f;
        int32_t k = 0;
        int32_t linesEnded = 0;
        // Moves to the next line; true when the line just ended was the page's last. What the page holds
        // after it is the whitespace the pagination skipped after a page's last line (to the text's end
        // on the last page), which no line of the page draws.
        const auto nextLine = [&] {
            x = GetLineStartX(cursor);
            y -= lineStep;
            return IsWrap() && IsLineLimit(linesEnded++);
        };
        while (cursor < pageEnd) {
            const uint32_t c = ReadChar(cursor);
            if (IsLineBreak(c)) {
                if (nextLine())
                    break;
                ++k;
                continue;
            }
            const TextGlyph* g = mFont.GetGlyph(c);
            if (g && (g->mWidth > 0.0f || mSettings.mbRenderEmptyChars)) {
                if (c != kSpace && g->mTexturePage == t && k < count) {
                    if (written / kTextQuadVertices >= quadLimit) {
                        clipped = true;
                    } else {
                        const float top = y + height - g->mYOffset;
                        const float bottom = top - g->mHeight;
                        const float left = x + g->mXOffset;
                        const float quad[kTextQuadVertices * kTextVertexFloats] = {
                            left + skew,
                            top,
                            g->mLeft + hu,
                            g->mTop + hv,
                            left - skew,
                            bottom,
                            g->mLeft + hu,
                            g->mBottom + hv,
                            left + g->mWidth - skew,
                            bottom,
                            g->mRight + hu,
                            g->mBottom + hv,
                            left + g->mWidth + skew,
                            top,
                            g->mRight + hu,
                            g->mTop + hv,
                        };
                        std::copy(std::begin(quad), std::end(quad),
                                  result.mGlyphVertices.begin() +
                                      static_cast<ptrdiff_t>(written) * kTextVertexFloats);
                        result.mGlyphTexturePages[static_cast<size_t>(k)] = t;
                        written += kTextQuadVertices;
                        indices += kTextQuadIndices;
                    }
                }
                bounds[kMinX] = std::min(bounds[kMinX], x);
                x = AdvancePen(c, x);
                bounds[kMaxX] = std::max(bounds[kMaxX], x);
                bounds[kMinY] = std::min(bounds[kMinY], y);
                bounds[kMaxY] = std::max(bounds[kMaxY], y + g->mHeight);
            }
            // The pagination ends its pages where this walk ends its lines, so a page draws at most its
            // line limit of lines, and every character of it.
            if (EndsWrappedLine(cursor, pageEnd, x, k) && nextLine())
                break;
            ++k;
        }
        result.mPageIndexEnd[static_cast<size_t>(t)] = indices;
    }
    if (clipped) {
        ConsoleLine(eConsoleError, "Render")
            << "text page has more than " << quadLimit << " glyphs; the rest is not drawn";
    }
}

void TextLayout::LayoutBackground(TextLayoutResult& result, float b[4]) const {
    const uint32_t flags = mSettings.mFlags;
    const float minWidth = mSettings.mMinWidth;
    const float minHeight = mSettings.mMinHeight;
    if (b[kMaxX] - b[kMinX] < minWidth) {
        if (flags & TextFlags::kLeft) {
            b[kMaxX] = minWidth;
        } else if (flags & TextFlags::kCentred) {
            b[kMinX] = -minWidth / 2.0f;
            b[kMaxX] = minWidth / 2.0f;
        } else {
            b[kMinX] = b[kMaxX] - minWidth;
        }
    }
    if (b[kMaxY] - b[kMinY] < minHeight) {
        if (flags & TextFlags::kTop) {
            b[kMinY] = b[kMaxY] - minHeight;
        } else if (flags & TextFlags::kBottom) {
            b[kMaxY] = minHeight;
        } else {
            const float d = (minHeight - (b[kMaxY] - b[kMinY])) / 2.0f;
            b[kMinY] -= d;
            b[kMaxY] += d;
        }
    }
    const float ex = mSettings.mExtrudeX;
    const float ey = mSettings.mExtrudeY;
    const float x0 = b[kMinX], x1 = b[kMaxX], y0 = b[kMinY], y1 = b[kMaxY];
    result.mBackgroundVertices = {
        x0 - ex, y1,      x0 - ex, y0, x0, y1 + ey, x0, y1,      x0,      y0, x0,      y0 - ey,
        x1,      y1 + ey, x1,      y1, x1, y0,      x1, y0 - ey, x1 + ex, y1, x1 + ex, y0,
    };
    result.mbHasBackground = true;
}

TextLayoutResult TextLayout::Layout(int32_t page) const {
    TextLayoutResult result;
    result.mPageStarts = BuildPages();
    const bool background = (mSettings.mFlags & TextFlags::kBackground) != 0;
    const int32_t total = result.mPageStarts.back();
    if (total == 0 && !background) {
        return result;
    }
    const int32_t pageCount = static_cast<int32_t>(result.mPageStarts.size()) - 1;
    result.mCurPage = std::clamp(page, 0, std::max(pageCount - 1, 0));
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (total > 0) {
        const int32_t start = result.mPageStarts[static_cast<size_t>(result.mCurPage)];
        const int32_t count = result.mPageStarts[static_cast<size_t>(result.mCurPage) + 1] - start;
        result.mGlyphVertexCount = kTextQuadVertices * count;
        result.mGlyphVertices.assign(static_cast<size_t>(result.mGlyphVertexCount) * kTextVertexFloats, 0.0f);
        result.mGlyphTexturePages.assign(static_cast<size_t>(count), -1);
        LayoutGlyphs(result, start, count, bounds);
    }
    float ex = 0.0f;
    float ey = 0.0f;
    if (background) {
        LayoutBackground(result, bounds);
        ex = mSettings.mExtrudeX;
        ey = mSettings.mExtrudeY;
    }
    result.mBounds = {bounds[kMinX] - ex, bounds[kMinY] - ey, bounds[kMaxX] + ex, bounds[kMaxY] + ey};
    return result;
}

int32_t TextLayout::SplitLines(std::vector<std::string>* out) const {
    int32_t count = 1;
    std::string line;
    float x = 0.0f;
    bool lineStarted = true;
    const bool centred = IsCentred();
    const bool rightOnly = !centred && (mSettings.mFlags & TextFlags::kRight);
    const auto endLine = [&] {
        ++count;
        if (out)
            out->push_back(line);
        line.clear();
        lineStarted = false;
    };
    size_t pos = 0;
    while (pos < mText.size()) {
        const size_t start = pos;
        const uint32_t c = ReadChar(pos);
        line.append(mText.substr(start, pos - start));
        // A later line starts where its alignment puts the rest of it, measured from its second character.
        if (!lineStarted) {
            x = GetLineStartX(pos);
            lineStarted = true;
        }
        if (IsLineBreak(c)) {
            endLine();
            continue;
        }
        if (IsWrap()) {
            // A word is tested against no width when right justified; the pen inside a word always
            // against the wrapping width.
            const float m = GetMaxLineWidth();
            if (pos < mText.size() && IsWhitespace(PeekChar(pos))) {
                if (GetNextWordWidth(pos) + (centred ? 2.0f * x : x) > (rightOnly ? 0.0f : m)) {
                    // Only spaces are skipped; the next other character begins the next line.
                    while (pos < mText.size() && PeekChar(pos) == kSpace) {
                        line.push_back(mText[pos]);
                        ++pos;
                    }
                    if (pos >= mText.size() || IsLineLimit(count))
                        break;
                    endLine();
                    continue;
                }
            } else if (x > m) {
                // The overflowing character stays on the line it overflows.
                if (IsLineLimit(count))
                    break;
                endLine();
                continue;
            }
        }
        if (c == kTab) {
            const TextGlyph* const space = mFont.GetGlyph(kSpace);
            x += space ? 2.0f * space->mWidth : 0.0f;
        } else if (const TextGlyph* const g = mFont.GetGlyph(c);
                   g && (g->mWidth > 0.0f || mSettings.mbRenderEmptyChars)) {
            x += mSettings.mKerning * g->mXAdvance;
        }
    }
    if (out)
        out->push_back(line);
    return count;
}

int32_t CountGlyphsOnTexturePage(const std::vector<int32_t>& glyphPages, int32_t n, int32_t t) {
    if (n <= 0) {
        return 0;
    }
    const auto end = glyphPages.begin() + std::min<ptrdiff_t>(n, static_cast<ptrdiff_t>(glyphPages.size()));
    return static_cast<int32_t>(std::count(glyphPages.begin(), end, t));
}
