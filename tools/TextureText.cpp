// cvpack's texture command: a small picture described as text (its size, a palette of one character a
// colour, the rows of characters), made into the engine's ".d3dtx" file with its mip levels through the
// texture's own serialisation on a headless device.
#include "tools/TextureText.h"

#include "tools/PackTool.h"

#include "filesys/PathName.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "tools/PackToolFiles.h"
#include "tools/ResourceFromText.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// "RRGGBB" or "RRGGBBAA".
constexpr size_t kOpaqueDigits = 6;
constexpr size_t kAlphaDigits = 8;
constexpr uint8_t kOpaque = 255;

// The -1 for any other character makes ParseColor refuse the whole colour.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads two digits a channel and writes `texel` only when all of them are valid. "FF8000" gives
// red 255, green 128, blue 0 and, having no alpha digits, the preset alpha 255; in the texel's
// order that is {0, 128, 255, 255}.
bool ParseColor(const std::string& hex, TextureTexel& texel) {
    if (hex.size() != kOpaqueDigits && hex.size() != kAlphaDigits)
        return false;
    uint8_t rgba[4] = {0, 0, 0, kOpaque};
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        rgba[i / 2] = uint8_t(high * 16 + low);
    }
    texel = {rgba[2], rgba[1], rgba[0], rgba[3]};
    return true;
}

} // namespace

bool AddTextureLine(const std::string& line, TextureText& t, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& keyword = words[0];
    if (keyword == "name") {
        if (words.size() != 2) {
            reason = "not \"name <texture name>\"";
            return false;
        }
        t.mName = words[1];
        return true;
    }
    if (keyword == "size") {
        // A width of 0 stands for no size yet, which works because accepted sides are at least 1.
        if (t.mWidth != 0) {
            reason = "the size is given twice";
            return false;
        }
        if (words.size() != 3 || !ParseInt32(words[1], t.mWidth) || !ParseInt32(words[2], t.mHeight) ||
            t.mWidth < 1 || t.mHeight < 1 || t.mWidth > kMaxTextureTextSide ||
            t.mHeight > kMaxTextureTextSide) {
            // One side may already be stored when the check fails, so both go back to 0 and the
            // picture still counts as having no size.
            t.mWidth = t.mHeight = 0;
            reason = "not \"size <width> <height>\", each 1 to " + std::to_string(kMaxTextureTextSide);
            return false;
        }
        return true;
    }
    if (keyword == "mips") {
        // 0 is refused because the field uses it for the whole chain. The upper limit is left to
        // BuildTextureFromText, since the size may come on a later line.
        if (words.size() != 2 || !ParseInt32(words[1], t.mMips) || t.mMips < 1) {
            reason = "not \"mips <count of 1 or more>\"";
            return false;
        }
        return true;
    }
    if (keyword == "color") {
        TextureTexel texel;
        if (words.size() != 3 || words[1].size() != 1 || !ParseColor(words[2], texel)) {
            reason = "not \"color <character> <RRGGBB or RRGGBBAA>\"";
            return false;
        }
        // char may be signed; the cast keeps a character above 127 from becoming a negative index.
        const uint8_t c = uint8_t(words[1][0]);
        if (t.mbInPalette[c]) {
            reason = "the colour \"" + words[1] + "\" is given twice";
            return false;
        }
        t.mbInPalette[c] = true;
        t.mPalette[c] = texel;
        return true;
    }
    if (keyword == "row") {
        // Texels are appended row after row, so texel (x, y) ends up at y * width + x. That holds
        // only while each row has exactly the width, which must therefore be known first.
        if (t.mWidth == 0) {
            reason = "a row before the size";
            return false;
        }
        if (words.size() != 2 || words[1].size() != size_t(t.mWidth)) {
            reason = "not \"row\" and " + std::to_string(t.mWidth) + " characters";
            return false;
        }
        if (t.mRows == t.mHeight) {
            reason = "more than " + std::to_string(t.mHeight) + " rows";
            return false;
        }
        for (const char c : words[1]) {
            // Colours are copied while the row is read, so a character's color line has to come
            // before the first row that uses it.
            if (!t.mbInPalette[uint8_t(c)]) {
                reason = "the character \"" + std::string(1, c) + "\" is no colour of the palette";
                return false;
            }
            t.mTexels.push_back(t.mPalette[uint8_t(c)]);
        }
        ++t.mRows;
        return true;
    }
    reason = "unknown line \"" + keyword + "\" (name, size, mips, color or row)";
    return false;
}

namespace {

// The next level down: each texel the rounded mean of the (up to) four it covers.
std::vector<TextureTexel> HalfLevel(const std::vector<TextureTexel>& level, int32_t width, int32_t height) {
    // A side of 1 stays 1 while the other goes on halving: 4x1 becomes 2x1, then 1x1.
    const int32_t w = std::max(width / 2, 1);
    const int32_t h = std::max(height / 2, 1);
    std::vector<TextureTexel> half(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (size_t channel = 0; channel < kTextureTextTexelBytes; ++channel) {
                uint32_t sum = 0;
                for (const int32_t dy : {0, 1})
                    for (const int32_t dx : {0, 1}) {
                        // The clamp matters when a side is 1: the second sample reads the same
                        // texel again, so four samples are still summed.
                        const int32_t sx = std::min(2 * x + dx, width - 1);
                        const int32_t sy = std::min(2 * y + dy, height - 1);
                        sum += level[size_t(sy) * size_t(width) + size_t(sx)][channel];
                    }
                // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives 11
                // where 43 / 4 would give 10.
                half[size_t(y) * size_t(w) + size_t(x)][channel] = uint8_t((sum + 2) / 4);
            }
    return half;
}

} // namespace

bool BuildTextureFromText(const TextureText& t, C3Texture& texture, std::string& reason) {
    // The width is tested as well because without a size the row count and the height are both 0
    // and would match.
    if (t.mWidth == 0 || t.mRows != t.mHeight) {
        reason = "the picture needs its size and " + std::to_string(t.mHeight) + " rows";
        return false;
    }
    // The levels from the full size down to 1x1, counted on the longer side: for 64x16,
    // bit_width(64) is 7 (64, 32, 16, 8, 4, 2, 1).
    const int32_t chain = std::bit_width(uint32_t(std::max(t.mWidth, t.mHeight)));
    if (t.mMips > chain) {
        reason = "more mip levels than the size has (" + std::to_string(chain) + ")";
        return false;
    }
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = t.mWidth;
    params.mHeight = t.mHeight;
    params.mNumMips = t.mMips == 0 ? chain : t.mMips;
    if (!texture.CreateTexture(params)) {
        reason = "the device cannot make the texture";
        return false;
    }
    std::vector<TextureTexel> level = t.mTexels;
    int32_t width = t.mWidth;
    int32_t height = t.mHeight;
    for (uint32_t mip = 0; mip < texture.mNumMipLevels; ++mip) {
        uint8_t* const data =
            static_cast<uint8_t*>(texture.Lock({eSurface_Unknown, int32_t(mip), false, true}));
        if (!data) {
            reason = "the device cannot fill the texture";
            return false;
        }
        // Rows are copied one at a time because the device's pitch may be larger than the bytes of
        // a row.
        const TextureLockContext& lock = texture.GetLockContext();
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(data + size_t(y) * size_t(lock.mPitch), &level[size_t(y) * size_t(width)],
                        size_t(width) * kTextureTextTexelBytes);
        texture.Unlock();
        // HalfLevel needs the size of the level it reads, so width and height are halved only
        // after it.
        level = HalfLevel(level, width, height);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    // Looking at the top level is enough: where all alphas are 255 the smaller levels keep 255, as
    // (1020 + 2) / 4 is 255.
    bool translucent = false;
    for (const TextureTexel& texel : t.mTexels)
        translucent = translucent || texel[3] != kOpaque;
    texture.mName = String(t.mName.c_str());
    texture.mAlphaMode = translucent ? eTxAlphaBlend : eTxNoAlpha;
    texture.mColorMode = eTxColorFull;
    return true;
}

// The target's file name serves as the texture's name unless a name line replaces it.
int MakeTextureFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    TextureText described;
    described.mName = pathname::FileName(target).c_str();
    return MakeResourceFromText<C3Texture>(source, target, output, described, AddTextureLine,
                                           BuildTextureFromText);
}
