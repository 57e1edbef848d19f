// Uncompressed 32-bit TGA images for reference-image tests: one byte layout written and read, top row
// first, each pixel stored B, G, R, A (the back buffer's own order, so a viewer shows what the engine drew).
//
//   header (18 bytes): id length 0, no colour map, image type 2 (uncompressed true colour), colour-map
//   fields 0, x and y origin 0, width and height (16-bit little-endian), 32 bits per pixel, descriptor
//   0x28 (8 alpha bits, first row at the top); then width x height pixels.
//
// Reading accepts exactly that layout (any id length, skipped) and refuses everything else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

struct TgaImage {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    // A << 24 | R << 16 | G << 8 | B, top row first.
    std::vector<uint32_t> mPixels;
};

// False (with the reason) for an image whose size does not fit the format or its pixel count.
bool EncodeTga(const TgaImage& image, std::vector<uint8_t>& bytes, std::string& error);
// False (with the reason) for bytes that are not exactly the layout above.
bool DecodeTga(const uint8_t* bytes, size_t size, TgaImage& image, std::string& error);

bool WriteTgaFile(const std::string& path, const TgaImage& image, std::string& error);
bool ReadTgaFile(const std::string& path, TgaImage& image, std::string& error);

} // namespace cvtest
