// Icon file decoding: every count, offset and size is checked against the bytes that exist before use.
#include "app/window/IconFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/String.h"
#include "platform/WindowSystem.h"

#include <cstring>

namespace {
// The file's header: reserved (0), type (1 for icons), image count.
constexpr size_t kHeaderBytes = 6;
constexpr uint16_t kIconType = 1;
// One directory entry: width, height, colours, reserved, planes, bits, byte count, offset.
constexpr size_t kEntryBytes = 16;
// A directory width or height of 0 means 256.
constexpr int32_t kZeroMeansSize = 256;
// The bitmap header of an image and its uncompressed kind.
constexpr uint32_t kBitmapHeaderBytes = 40;
constexpr uint32_t kBitmapUncompressed = 0;
// Larger images are refused rather than allocated.
constexpr int32_t kMaxImageSide = 1024;
const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};

// What choosing and finding an image needs. The directory's byte count is not kept, because
// DecodeBitmap works out the extent from the bitmap header.
struct Entry {
    int32_t mWidth;
    uint32_t mBits;
    uint32_t mOffset;
};

// Returns false so that a check can set its reason and leave in one statement.
bool Fail(String& error, const char* reason) {
    error = reason;
    return false;
}

// The row size of a bitmap: whole 32-bit words.
uint64_t RowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

bool IsPng(const uint8_t* data, size_t size, const Entry& e) {
    // The sum is 64-bit so that an offset near the 32-bit limit cannot wrap, and the length test
    // must come before memcmp reads the bytes.
    return uint64_t(e.mOffset) + sizeof(kPngSignature) <= size &&
           std::memcmp(data + e.mOffset, kPngSignature, sizeof(kPngSignature)) == 0;
}

int32_t Distance(int32_t a, int32_t b) {
    return a > b ? a - b : b - a;
}

// Reads the bitmap header, derives where palette, colour rows and mask rows lie, checks those
// ranges, then converts to four bytes per pixel. The caller's image is assigned only on success.
bool DecodeBitmap(const uint8_t* data, size_t size, const Entry& e, platform::IconImage& out, String& error) {
    if (uint64_t(e.mOffset) + kBitmapHeaderBytes > size)
        return Fail(error, "the image lies outside the file");
    const uint8_t* const header = data + e.mOffset;
    const uint32_t headerBytes = LoadLE32(header);
    // Values with the top bit set turn negative here and fail the range checks below.
    const int32_t width = int32_t(LoadLE32(header + 4));
    const int32_t doubleHeight = int32_t(LoadLE32(header + 8));
    const uint16_t planes = LoadLE16(header + 12);
    const uint16_t bits = LoadLE16(header + 14);
    const uint32_t compression = LoadLE32(header + 16);
    const uint32_t coloursUsed = LoadLE32(header + 32);
    // The height counts the colour rows and the mask rows.
    if (headerBytes < kBitmapHeaderBytes || width <= 0 || width > kMaxImageSide || doubleHeight <= 0 ||
        doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxImageSide || planes != 1)
        return Fail(error, "the image's bitmap header is damaged");
    if (compression != kBitmapUncompressed ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return Fail(error, "the image's pixel format is not supported");
    const int32_t height = doubleHeight / 2;
    // A colour count of 0 means a full palette: 16 entries at 4 bits.
    const uint64_t paletteSize = bits <= 8 ? (coloursUsed ? coloursUsed : 1u << bits) : 0;
    if (bits <= 8 && paletteSize > (1u << bits))
        return Fail(error, "the image's palette is larger than its pixels can index");
    const uint64_t colourStride = RowBytes(uint64_t(width), bits);
    const uint64_t maskStride = RowBytes(uint64_t(width), 1);
    const uint64_t paletteOffset = uint64_t(e.mOffset) + headerBytes;
    const uint64_t colourOffset = paletteOffset + paletteSize * 4;
    const uint64_t maskOffset = colourOffset + colourStride * uint64_t(height);
    // Worked example: a 32 x 32 image at 4 bits, at offset 22 with a 40-byte header and 16
    // colours, has its palette at 62, colours at 126 (rows of 16 bytes), mask at 638 (rows of 4
    // bytes) and its end at 766.
    const uint64_t end = maskOffset + maskStride * uint64_t(height);
    // 32-bit images carry their own alpha and may leave the mask out.
    const bool hasMask = end <= size;
    // Even without a mask, the colour rows must be there in full.
    if (!hasMask && (bits != 32 || maskOffset > size))
        return Fail(error, "the image is cut short");

    platform::IconImage image;
    image.mWidth = width;
    image.mHeight = height;
    image.mPixels.assign(size_t(width) * size_t(height) * 4, 0);
    // Stays false when a 32-bit image has zero alpha throughout; its mask, if present, then
    // decides transparency.
    bool anyAlpha = false;
    for (int32_t row = 0; row < height; ++row) {
        // Rows are stored bottom first.
        const uint8_t* const colours = data + colourOffset + colourStride * uint64_t(height - 1 - row);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* const px = &image.mPixels[(size_t(row) * size_t(width) + size_t(x)) * 4];
            if (bits >= 24) {
                const uint8_t* const src = colours + size_t(x) * (bits / 8);
                // The file stores blue, green, red; the output takes red, green, blue.
                px[0] = src[2];
                px[1] = src[1];
                px[2] = src[0];
                px[3] = bits == 32 ? src[3] : 0xFF;
                anyAlpha = anyAlpha || (bits == 32 && src[3] != 0);
                continue;
            }
            const uint64_t bit = uint64_t(x) * bits;
            // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 starts at
            // bit 8, so it is byte 1 shifted by 4, and x = 3 is the same byte shifted by 0.
            const uint32_t shift = 8 - bits - uint32_t(bit % 8);
            const uint32_t index = (colours[bit / 8] >> shift) & ((1u << bits) - 1);
            // The palette may be shorter than the pixel bits can index; an index past its end
            // keeps the zero fill and comes out black.
            if (index < paletteSize) {
                const uint8_t* const entry = data + paletteOffset + uint64_t(index) * 4;
                px[0] = entry[2];
                px[1] = entry[1];
                px[2] = entry[0];
            }
            px[3] = 0xFF;
        }
    }
    // The mask makes pixels transparent, unless a 32-bit image says so in its own alpha.
    if (hasMask && !(bits == 32 && anyAlpha)) {
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* const mask = data + maskOffset + maskStride * uint64_t(height - 1 - row);
            for (int32_t x = 0; x < width; ++x) {
                // One bit per pixel, highest bit first: x = 10 is byte 1 shifted by 5. A set bit
                // means transparent.
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                image.mPixels[(size_t(row) * size_t(width) + size_t(x)) * 4 + 3] = transparent ? 0 : 0xFF;
            }
        }
    }
    out = std::move(image);
    return true;
}
} // namespace

// Works in two steps: pick the directory entry that suits wantedSize best, then decode that one
// alone. If its decoding fails the call fails, with no second try on another entry.
bool DecodeIconFile(const uint8_t* data, size_t size, int32_t wantedSize, platform::IconImage& out,
                    String& error) {
    if (!data || size < kHeaderBytes || LoadLE16(data) != 0 || LoadLE16(data + 2) != kIconType)
        return Fail(error, "not an icon file");
    const uint16_t count = LoadLE16(data + 4);
    // Proves the whole directory is present, so the loop can read entries without further checks.
    if (count == 0 || kHeaderBytes + size_t(count) * kEntryBytes > size)
        return Fail(error, "the icon directory is damaged");
    bool found = false;
    Entry best{};
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* const p = data + kHeaderBytes + size_t(i) * kEntryBytes;
        const Entry e{p[0] ? p[0] : kZeroMeansSize, LoadLE16(p + 6), LoadLE32(p + 12)};
        // PNG images are passed over, since DecodeBitmap reads only bitmaps.
        if (IsPng(data, size, e))
            continue;
        // The nearest width wins, and at equal distance the higher bit count. For a wanted 32, a
        // 16-wide entry at 8 bits and a 48-wide one at 32 bits are both 16 away, so the 48 is
        // taken. On a full tie the earlier entry stays.
        const bool nearer =
            !found || Distance(e.mWidth, wantedSize) < Distance(best.mWidth, wantedSize) ||
            (Distance(e.mWidth, wantedSize) == Distance(best.mWidth, wantedSize) && e.mBits > best.mBits);
        if (nearer) {
            best = e;
            found = true;
        }
    }
    if (!found)
        return Fail(error, "the icon file holds no bitmap image");
    return DecodeBitmap(data, size, best, out, error);
}
