// Textures filled by code: one texel of a colour, and a 64-texel gradient of bands.
#include "render/C3Texture.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cmath>

namespace {

// Makes small one-level ARGB8 textures from code. Both fill methods create the device texture
// first, lock level 0 for writing only, store packed texels in the locked memory and unlock, which
// carries them to the level. The alpha and colour modes are set only after that succeeds.
uint32_t Channel(float value) {
    return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

// Blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
uint32_t PackTexel(const Color& c) {
    return Channel(c.b) | Channel(c.g) << 8 | Channel(c.r) << 16 | Channel(c.a) << 24;
}

TextureCreateParams OneLevelARGB8(int32_t width) {
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = width;
    params.mHeight = 1;
    params.mNumMips = 1;
    return params;
}

constexpr TextureLockParams kWriteLevel0{eSurface_Unknown, 0, false, true};

} // namespace

bool C3Texture::FillSolidColor(const Color& color) {
    if (!CreateTexture(OneLevelARGB8(1)))
        return false;
    uint8_t* const texel = static_cast<uint8_t*>(Lock(kWriteLevel0));
    if (!texel)
        return false;
    // The texture is one texel, so the row pitch of the lock plays no part.
    StoreLE32(texel, PackTexel(color));
    Unlock();
    mAlphaMode = eTxNoAlpha;
    mColorMode = eTxColorFull;
    return true;
}

bool C3Texture::FillGradient(const Color& from, const Color& to, int32_t bands) {
    if (!CreateTexture(OneLevelARGB8(kGradientWidth)))
        return false;
    uint8_t* const texels = static_cast<uint8_t*>(Lock(kWriteLevel0));
    if (!texels)
        return false;
    bands = std::max(bands, 1);
    const float steps = float(std::max(bands - 1, 1));
    const Color step((to.r - from.r) / steps, (to.g - from.g) / steps, (to.b - from.b) / steps,
                     (to.a - from.a) / steps);
    // Rounded up, so 5 bands over 64 texels are 13 wide: the colour steps after texels 12, 25, 38
    // and 51, and the last band has 12.
    const int32_t bandWidth = int32_t(std::ceil(float(kGradientWidth) / float(bands)));
    Color c = from;
    for (int32_t i = 0; i < kGradientWidth; ++i) {
        StoreLE32(texels + i * 4, PackTexel(c));
        // A single band never steps and stays at the from colour.
        if (bands > 1 && (i + 1) % bandWidth == 0)
            c = Color(c.r + step.r, c.g + step.g, c.b + step.b, c.a + step.a);
    }
    Unlock();
    mAlphaMode = eTxNoAlpha;
    mColorMode = eTxColorFull;
    return true;
}
