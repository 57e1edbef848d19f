// Font: the "font" resource: glyph records by character code and the texture pages that hold the glyph
// images. The text drawers find a character's glyph (code 0 stands in for missing and empty glyphs);
// the object cache learns the font's memory sizes when it is attached.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Map.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class C3Texture;
class HandleObjectInfo;
class MetaStream;

template <class T> struct TRect {
    T left = T();
    T right = T();
    T top = T();
    T bottom = T();
};

class Font {
public:
    // A font draws from at most this many pages; a file that lists more is refused.
    static constexpr int32_t kMaxTexturePages = 4;

    struct GlyphInfo {
        int32_t mTexturePage = 0;
        int32_t mChannel = 0;
        TRect<float> mGlyph; // on its page: the drawn quad's texture coordinates
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mXOffset = 0.0f;
        float mYOffset = 0.0f;
        float mXAdvance = 0.0f;
    };

    Font();
    ~Font();
    // Every font object, and every read into one, takes a number never used before in this run: the
    // text objects lay out again when the font under their handle answers another one.
    uint32_t GetSerial() const { return mSerial; }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The record of the code when its rectangle has a width; otherwise the record of code 0 (whatever its
    // rectangle); null when the font has neither. Valid while the glyph map is unchanged.
    const GlyphInfo* GetGlyph(uint32_t code) const;
    // The font's memory (the object, its glyph records, its page objects) and its pages' graphics memory,
    // in KB (rounded up, at most 65,535), into the cache record.
    void SetObjectInfo(HandleObjectInfo& info) const;
    // Both directions, member by member. Reading refuses damaged data: a short stream, more than four
    // pages, a glyph that names a page the font lacks; the font is then left empty.
    bool Serialize(MetaStream& stream);

    String mName;
    bool mbUnicode = false;
    float mHeight = 0.0f;
    float mWiiScale = 0.0f;
    float mFontScale = 0.0f;
    Map<uint32_t, GlyphInfo> mGlyphInfo;
    // Pages are device textures that cannot be copied: each is held by its own allocation.
    std::vector<std::unique_ptr<C3Texture>> mTexturePages;

private:
    void Clear();

    uint32_t mSerial;
};

// "class Font" (extension "font"): serialise (operation 20), then the cache-record sizes (operation 0).
template <> MetaClassDescription* GetMetaClassDescription<Font>();
