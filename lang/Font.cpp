// Font: glyph lookup with its fallback, memory sizes for the object cache, and serialisation.
#include "lang/Font.h"

#include "foundation/Console.h"
#include "foundation/RunSerial.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaStream.h"
#include "render/C3Texture.h"

namespace {

// The code whose glyph stands in for every character a font lacks or holds without a width.
constexpr uint32_t kFallbackCode = 0;

// The order of these calls is the stream layout, for reading and writing alike. A field added or
// dropped here must also change kGlyphBytes, now 4 + 11 * 4 = 48 with the code.
bool SerializeGlyph(MetaStream& s, Font::GlyphInfo& g) {
    s.Serialize(g.mTexturePage);
    s.Serialize(g.mChannel);
    s.Serialize(g.mGlyph.left);
    s.Serialize(g.mGlyph.right);
    s.Serialize(g.mGlyph.top);
    s.Serialize(g.mGlyph.bottom);
    s.Serialize(g.mWidth);
    s.Serialize(g.mHeight);
    s.Serialize(g.mXOffset);
    s.Serialize(g.mYOffset);
    s.Serialize(g.mXAdvance);
    return !s.HasError();
}

// 0 is the serial of a view that cannot tell, which the counter never gives.
RunSerialCounter gFontSerials;

uint32_t NextFontSerial() {
    return gFontSerials.Next();
}

// Each glyph record takes this many bytes in a stream (two ints, nine floats) after its 4-byte code.
constexpr uint64_t kGlyphBytes = 4 + 11 * 4;

} // namespace

Font::Font() : mSerial(NextFontSerial()) {}
Font::~Font() = default;

const Font::GlyphInfo* Font::GetGlyph(uint32_t code) const {
    const auto it = mGlyphInfo.find(code);
    // Only a zero difference counts as empty; a rectangle whose right lies left of its left is
    // still returned.
    if (it != mGlyphInfo.end() && it->second.mGlyph.right - it->second.mGlyph.left != 0.0f)
        return &it->second;
    const auto fallback = mGlyphInfo.find(kFallbackCode);
    return fallback != mGlyphInfo.end() ? &fallback->second : nullptr;
}

void Font::SetObjectInfo(HandleObjectInfo& info) const {
    // An estimate: the map's own overhead is not counted, and a null page still adds the size of a
    // page object.
    const uint32_t memory = uint32_t(sizeof(Font)) +
                            uint32_t(mGlyphInfo.size()) * uint32_t(sizeof(GlyphInfo)) +
                            uint32_t(mTexturePages.size()) * uint32_t(sizeof(C3Texture));
    uint32_t graphics = 0;
    for (const std::unique_ptr<C3Texture>& page : mTexturePages)
        if (page)
            graphics += page->GetSize();
    info.SetMemorySize(memory);
    info.SetGraphicsMemorySize(graphics);
}

void Font::Clear() {
    mName = String();
    mbUnicode = false;
    mHeight = mWiiScale = mFontScale = 0.0f;
    mGlyphInfo.clear();
    mTexturePages.clear();
}

bool Font::Serialize(MetaStream& s) {
    // Renewed before anything is read, so even a failed read, which empties the font, makes
    // layouts of the old glyphs out of date.
    if (s.IsRead())
        mSerial = NextFontSerial();
    s.SerializeString(mName);
    s.SerializeBool(mbUnicode);
    s.Serialize(mHeight);
    s.Serialize(mWiiScale);
    s.Serialize(mFontScale);

    // A read overwrites this with the stream's count. The size check below multiplies in 64 bits:
    // 100,000,000 glyphs need 4,800,000,000 bytes, which would wrap in 32.
    uint32_t glyphCount = uint32_t(mGlyphInfo.size());
    s.Serialize(glyphCount);
    if (s.IsRead()) {
        mGlyphInfo.clear();
        // Checked against what the stream still holds before anything is made.
        if (s.HasError() || uint64_t(glyphCount) * kGlyphBytes > s.GetRemaining())
            s.SetError();
        for (uint32_t i = 0; i < glyphCount && !s.HasError(); ++i) {
            uint32_t code = 0;
            s.Serialize(code);
            GlyphInfo glyph;
            // A code that occurs twice keeps its last record.
            if (SerializeGlyph(s, glyph))
                mGlyphInfo[code] = glyph;
        }
    } else {
        for (auto& [code, glyph] : mGlyphInfo) {
            // The map's key is const and Serialize takes a variable it may write to, hence the
            // copy.
            uint32_t key = code;
            s.Serialize(key);
            SerializeGlyph(s, glyph);
        }
    }

    uint32_t pageCount = uint32_t(mTexturePages.size());
    s.Serialize(pageCount);
    // After an error the page count means nothing, so a failed read skips straight to the clearing
    // at the end.
    if (s.IsRead() && !s.HasError()) {
        if (pageCount > uint32_t(kMaxTexturePages)) {
            ConsoleLine(eConsoleError, "Render")
                << "font " << mName << ": " << pageCount << " texture pages, at most " << kMaxTexturePages;
            s.SetError();
        }
        // Checked before any page is made. With two pages, 0 and 1 pass; the negative test comes
        // first because the cast would turn -1 into a huge number. A font with glyphs but no pages
        // fails here.
        for (const auto& [code, glyph] : mGlyphInfo)
            if (glyph.mTexturePage < 0 || uint32_t(glyph.mTexturePage) >= pageCount) {
                ConsoleLine(eConsoleError, "Render")
                    << "font " << mName << ": glyph " << code << " names page " << glyph.mTexturePage;
                s.SetError();
                break;
            }
        mTexturePages.clear();
        for (uint32_t i = 0; i < pageCount && !s.HasError(); ++i) {
            mTexturePages.push_back(std::make_unique<C3Texture>());
            if (!C3Texture::Serialize(*mTexturePages.back(), s))
                s.SetError();
        }
    } else if (s.IsWrite()) {
        // A null page cannot be written and fails the stream, though the remaining pages are still
        // tried.
        for (std::unique_ptr<C3Texture>& page : mTexturePages)
            if (!page || !C3Texture::Serialize(*page, s))
                s.SetError();
    }
    // Drops whatever was read so far, so no caller sees glyphs without their pages. The new serial
    // stays.
    if (s.IsRead() && s.HasError()) {
        Clear();
        return false;
    }
    return !s.HasError();
}
