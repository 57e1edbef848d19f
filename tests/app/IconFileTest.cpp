// Icon files: bitmap images decode to RGBA with their masks, the image nearest the wanted size is
// chosen, and damaged or unsupported files fail cleanly.
#include "app/window/IconFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/String.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Appends the low byte first, so 0x0102 becomes 02 01. Put32 keeps the same order, which the icon
// and bitmap fields need whatever the host's own byte order.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A square test image. The vectors are written out exactly as given, so whoever fills them must
// supply the padding that brings each row to a multiple of four bytes.
struct Image {
    int32_t mSide;
    uint16_t mBits;
    std::vector<uint8_t> mPalette; // B, G, R, 0 per entry
    std::vector<uint8_t> mColours; // rows bottom first, padded
    std::vector<uint8_t> mMask;    // rows bottom first, padded
};

// Lays out a 40-byte bitmap header, then palette, colours and mask with no gaps. Nothing checks
// the vector lengths against mSide and mBits.
std::vector<uint8_t> BitmapOf(const Image& image) {
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, uint32_t(image.mSide));
    // An icon's bitmap header counts the colour rows and the mask rows together, so a side of 2 is
    // stored as height 4.
    Put32(out, uint32_t(image.mSide * 2));
    Put16(out, 1);
    Put16(out, image.mBits);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Four bytes make one entry: the 8-byte black and white palette gives 2, an empty one gives 0.
    Put32(out, uint32_t(image.mPalette.size() / 4));
    Put32(out, 0);
    out.insert(out.end(), image.mPalette.begin(), image.mPalette.end());
    out.insert(out.end(), image.mColours.begin(), image.mColours.end());
    out.insert(out.end(), image.mMask.begin(), image.mMask.end());
    return out;
}

// Builds the file header, one 16-byte directory entry per image, then the image data. The sides
// and bits go only into the directory and may differ from the bitmap headers; both vectors need at
// least as many elements as images.
std::vector<uint8_t> IconOf(const std::vector<std::vector<uint8_t>>& images,
                            const std::vector<int32_t>& sides, const std::vector<uint16_t>& bits) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, uint16_t(images.size()));
    // Image data starts after the whole directory: at 22 for one image, at 38 for two.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // The directory holds a side in one byte, where 0 stands for 256.
        out.push_back(uint8_t(sides[i]));
        out.push_back(uint8_t(sides[i]));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, bits[i]);
        Put32(out, uint32_t(images[i].size()));
        Put32(out, offset);
        offset += uint32_t(images[i].size());
    }
    // Must follow the directory's order, or the offsets stored above would point at the wrong
    // images.
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

// 2 x 2, 32 bits: bottom row first, B G R A each; the alpha is the image's own.
Image TrueColourImage() {
    return Image{
        2,
        32,
        {},
        {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80, 0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0xFF},
        {0, 0, 0, 0, 0, 0, 0, 0}};
}

// 2 x 2, 1 bit: palette black and white; the mask makes the top-right pixel transparent.
Image TwoColourImage() {
    // The highest bit is the leftmost pixel. The bottom row 0x40 is 01 in its top two bits, black
    // then white; the top row 0x80 is white then black. Each row takes one byte and three of
    // padding.
    return Image{
        2, 1, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {0, 0, 0, 0, 0x40, 0, 0, 0}};
}

TEST(IconFile, DecodesBitmapsWithTheirTransparency) {
    platform::IconImage image;
    String error;
    const std::vector<uint8_t> trueColour = IconOf({BitmapOf(TrueColourImage())}, {2}, {32});
    ASSERT_TRUE(DecodeIconFile(trueColour.data(), trueColour.size(), 32, image, error)) << error.c_str();
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(image.mHeight, 2);
    // Rows come out top first and red comes before blue: the first stored pixel, 10 20 30 FF, ends
    // up third as 30 20 10 FF.
    const std::vector<uint8_t> expected = {0x03, 0x02, 0x01, 0x00, 0x06, 0x05, 0x04, 0xFF,
                                           0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0x80};
    EXPECT_EQ(image.mPixels, expected);

    const std::vector<uint8_t> twoColour = IconOf({BitmapOf(TwoColourImage())}, {2}, {1});
    ASSERT_TRUE(DecodeIconFile(twoColour.data(), twoColour.size(), 16, image, error)) << error.c_str();
    // Top row: white (bit set), then black but masked; bottom row: black, then white.
    const std::vector<uint8_t> expectedTwo = {0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,
                                              0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(image.mPixels, expectedTwo);
}

// The nearest width wins; among equal widths the most bits a pixel.
TEST(IconFile, ChoosesTheNearestImage) {
    Image small = TwoColourImage();
    Image large = TrueColourImage();
    small.mSide = 2;
    // Both bitmaps are really 2 x 2; only the directory says 16 and 32, so the choice has to rest
    // on the directory's widths.
    const std::vector<uint8_t> file = IconOf({BitmapOf(small), BitmapOf(large)}, {16, 32}, {1, 32});
    platform::IconImage image;
    String error;
    // 30 is 2 away from 32 but 14 away from 16.
    ASSERT_TRUE(DecodeIconFile(file.data(), file.size(), 30, image, error));
    // Byte 3 is the top-left pixel's alpha: 0x00 in the 32-bit image, 0xFF in the 1-bit one.
    EXPECT_EQ(image.mPixels[3], 0x00) << "the 32-bit image";
    ASSERT_TRUE(DecodeIconFile(file.data(), file.size(), 16, image, error));
    EXPECT_EQ(image.mPixels[0], 0xFF) << "the 1-bit image";
    // The 1-bit image comes first, so simply keeping the first of two equal widths would fail
    // here.
    const std::vector<uint8_t> sameSize = IconOf({BitmapOf(small), BitmapOf(large)}, {32, 32}, {1, 32});
    ASSERT_TRUE(DecodeIconFile(sameSize.data(), sameSize.size(), 32, image, error));
    EXPECT_EQ(image.mPixels[3], 0x00) << "the 32-bit image";
}

// Every cut of a good file, and each damaged field, fails with a reason and leaves the output alone.
TEST(IconFile, DamagedFilesFailCleanly) {
    const std::vector<uint8_t> good = IconOf({BitmapOf(TwoColourImage())}, {2}, {1});
    platform::IconImage image;
    // A marker no decoded image here would produce, so any write to the width by a failed decode
    // shows up.
    image.mWidth = 99;
    String error;
    for (size_t length = 0; length < good.size(); ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(DecodeIconFile(cut.data(), cut.size(), 16, image, error)) << "cut at " << length;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.mWidth, 99);
    }
    // One overwritten field: mOffset counts from the start of the file, and mValue is stored low
    // byte first in mBytes bytes, 2 or 4.
    struct Damage {
        const char* mWhat;
        size_t mOffset;
        uint32_t mValue;
        int mBytes;
    };
    // Where the bitmap header starts in a file with a single image.
    constexpr size_t kImage = 6 + 16;
    // Values sit at the edges of the checks. The good file is 86 bytes, while 9 directory entries
    // would need 150. Offset 0xFFFFFFF0 plus the image's 64 bytes wraps to 48 in 32 bits, which
    // would seem to fit. The huge height is even, so the odd-height check alone cannot catch it. A
    // 1-bit pixel can index only 2 palette entries, so 3 is too many.
    const Damage damages[] = {
        {"not an icon (type 2)", 2, 2, 2},
        {"no images", 4, 0, 2},
        {"more images than the file holds", 4, 9, 2},
        {"image offset past the end", 6 + 12, 0xFFFFFFF0u, 4},
        {"width 0", kImage + 4, 0, 4},
        {"negative width", kImage + 4, 0x80000000u, 4},
        {"odd height", kImage + 8, 3, 4},
        {"huge height", kImage + 8, 0x7FFFFFFEu, 4},
        {"two planes", kImage + 12, 2, 2},
        {"16 bits a pixel", kImage + 14, 16, 2},
        {"compressed", kImage + 16, 1, 4},
        {"palette larger than the bits index", kImage + 32, 3, 4},
        {"short header", kImage, 12, 4},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = good;
        if (d.mBytes == 2) {
            bad[d.mOffset] = uint8_t(d.mValue);
            bad[d.mOffset + 1] = uint8_t(d.mValue >> 8);
        } else {
            StoreLE32(&bad[d.mOffset], d.mValue);
        }
        // Emptied so that the reason checked below must come from this case and not the one
        // before.
        error.clear();
        EXPECT_FALSE(DecodeIconFile(bad.data(), bad.size(), 16, image, error)) << d.mWhat;
        EXPECT_FALSE(error.empty()) << d.mWhat;
    }
    EXPECT_FALSE(DecodeIconFile(nullptr, 0, 16, image, error));
}

// A file of PNG-compressed images only has nothing to decode.
TEST(IconFile, PngImagesArePassedOver) {
    // The eight-byte PNG signature and four zero bytes, enough to recognise the format though not
    // a complete picture.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    const std::vector<uint8_t> file = IconOf({png}, {0}, {32});
    platform::IconImage image;
    String error;
    EXPECT_FALSE(DecodeIconFile(file.data(), file.size(), 32, image, error));
    EXPECT_EQ(String(error), "the icon file holds no bitmap image");
}

} // namespace
