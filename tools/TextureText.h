// A picture described as text (its size, a palette of one character a colour, the rows of characters)
// and the ARGB8 texture with its mip levels made from it on a device: cvpack's texture command and the
// font command's texture pages.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class C3Texture;

// Far above a picture drawn as text, and a size every device takes.
inline constexpr int32_t kMaxTextureTextSide = 4096;
inline constexpr size_t kTextureTextTexelBytes = 4;

// A texel as an ARGB8 level holds it: blue, green, red, alpha.
using TextureTexel = std::array<uint8_t, kTextureTextTexelBytes>;

struct TextureText {
    std::string mName;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mMips = 0; // 0: the whole chain
    std::array<bool, 256> mbInPalette{};
    std::array<TextureTexel, 256> mPalette{};
    std::vector<TextureTexel> mTexels; // rows top first
    int32_t mRows = 0;
};

// Takes one line ("name", "size", "mips", "color" or "row") into the picture; false with the reason.
bool AddTextureLine(const std::string& line, TextureText& t, std::string& reason);
// The texture the text describes, its levels filled on the device; false with the reason.
bool BuildTextureFromText(const TextureText& t, C3Texture& texture, std::string& reason);
