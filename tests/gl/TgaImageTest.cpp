// The reference images' TGA reader and writer: a round trip keeps every pixel and the rows' order, and
// damaged or foreign files are refused with a reason instead of being misread.
#include <gtest/gtest.h>

#include "foundation/ByteOrder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaImage.h"

namespace cvtest {
namespace {

TgaImage SmallImage() {
    TgaImage image;
    image.mWidth = 3;
    image.mHeight = 2;
    image.mPixels = {0xFF102030u, 0x80405060u, 0x00708090u, 0xFFA0B0C0u, 0x01D0E0F0u, 0xFF000001u};
    return image;
}

// Through a file and back: sizes and pixels as written, the top row first; the bytes are B, G, R, A.
TEST(TgaImage, RoundTripThroughAFile) {
    TempDir temp;
    const std::string path = temp.Path() + "/image.tga";
    std::string error;
    ASSERT_TRUE(WriteTgaFile(path, SmallImage(), error)) << error;
    TgaImage read;
    ASSERT_TRUE(ReadTgaFile(path, read, error)) << error;
    EXPECT_EQ(read.mWidth, 3u);
    EXPECT_EQ(read.mHeight, 2u);
    EXPECT_EQ(read.mPixels, SmallImage().mPixels);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeTga(SmallImage(), bytes, error));
    ASSERT_EQ(bytes.size(), 18u + 6 * 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 22),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF}));
}

// Each damage is refused, and the image left empty.
TEST(TgaImage, DamagedBytesAreRefused) {
    std::string error;
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeTga(SmallImage(), good, error));
    struct Case {
        const char* mWhat;
        void (*mDamage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"half a header", [](std::vector<uint8_t>& b) { b.resize(9); }},
        {"a pixel short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"run-length compressed", [](std::vector<uint8_t>& b) { b[2] = 10; }},
        {"a colour map", [](std::vector<uint8_t>& b) { b[1] = 1; }},
        {"colour-map fields", [](std::vector<uint8_t>& b) { b[5] = 4; }},
        {"24 bits per pixel", [](std::vector<uint8_t>& b) { b[16] = 24; }},
        {"bottom row first", [](std::vector<uint8_t>& b) { b[17] = 0x08; }},
        {"zero width", [](std::vector<uint8_t>& b) { StoreLE16(&b[12], 0); }},
        {"a height beyond the data", [](std::vector<uint8_t>& b) { StoreLE16(&b[14], 0xFFFF); }},
        {"an id longer than the file", [](std::vector<uint8_t>& b) { b[0] = 0xFF; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.mDamage(bytes);
        TgaImage image = SmallImage();
        error.clear();
        EXPECT_FALSE(DecodeTga(bytes.data(), bytes.size(), image, error)) << c.mWhat;
        EXPECT_FALSE(error.empty()) << c.mWhat;
        EXPECT_TRUE(image.mPixels.empty() && image.mWidth == 0) << c.mWhat;
    }
    TgaImage missing;
    EXPECT_FALSE(ReadTgaFile("/nonexistent/image.tga", missing, error));
}

// An image the format cannot hold is not written.
TEST(TgaImage, UnwritableImagesAreRefused) {
    std::string error;
    std::vector<uint8_t> bytes;
    TgaImage wide = SmallImage();
    wide.mWidth = 0x10000;
    EXPECT_FALSE(EncodeTga(wide, bytes, error));
    TgaImage oneShort = SmallImage();
    oneShort.mPixels.pop_back();
    EXPECT_FALSE(EncodeTga(oneShort, bytes, error));
}

} // namespace
} // namespace cvtest
