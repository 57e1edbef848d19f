// Uncompressed 32-bit TGA images: encoding, checked decoding and the files.
#include "tests/support/TgaImage.h"

#include <fstream>
#include <iterator>

#include "foundation/ByteOrder.h"

namespace cvtest {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTrueColourType = 2;
constexpr uint8_t kBitsPerPixel = 32;
constexpr uint8_t kAlphaBits = 8;
// Bit 5 of the descriptor: the first stored row is the top one.
constexpr uint8_t kTopRowFirst = 0x20;
constexpr uint8_t kDescriptor = kTopRowFirst | kAlphaBits;
// The header stores each side in 16 bits.
constexpr uint32_t kMaxSide = 0xFFFF;
constexpr size_t kBytesPerPixel = 4;

// Header offsets.
constexpr size_t kIdLength = 0;
constexpr size_t kColourMapType = 1;
constexpr size_t kImageType = 2;
constexpr size_t kColourMapFields = 3; // five bytes
constexpr size_t kColourMapFieldBytes = 5;
constexpr size_t kWidth = 12;
constexpr size_t kHeight = 14;
constexpr size_t kPixelDepth = 16;
constexpr size_t kImageDescriptor = 17;

} // namespace

// Both checks come before the output is touched, so a refused image leaves the caller's bytes as
// they were.
bool EncodeTga(const TgaImage& image, std::vector<uint8_t>& bytes, std::string& error) {
    if (image.mWidth == 0 || image.mHeight == 0 || image.mWidth > kMaxSide || image.mHeight > kMaxSide) {
        error = "an image side outside 1..65535";
        return false;
    }
    // Widened before multiplying: the largest image has 4294836225 pixels, and four times that no
    // longer fits in 32 bits.
    const size_t count = size_t(image.mWidth) * image.mHeight;
    if (image.mPixels.size() != count) {
        error = "the pixel count is not width x height";
        return false;
    }
    // The zero fill also supplies the id length, colour-map fields and origin, which are not
    // written below. A 2 x 1 image takes 18 + 2 * 4 = 26 bytes.
    bytes.assign(kHeaderBytes + count * kBytesPerPixel, 0);
    bytes[kImageType] = kTrueColourType;
    StoreLE16(&bytes[kWidth], uint16_t(image.mWidth));
    StoreLE16(&bytes[kHeight], uint16_t(image.mHeight));
    bytes[kPixelDepth] = kBitsPerPixel;
    bytes[kImageDescriptor] = kDescriptor;
    // Storing the low byte first gives the B, G, R, A order: the pixel 0xFF102030 becomes 30 20 10
    // FF.
    for (size_t i = 0; i < count; ++i)
        StoreLE32(&bytes[kHeaderBytes + i * kBytesPerPixel], image.mPixels[i]);
    return true;
}

// The image is cleared first and filled only after the last check, so a refusal leaves it empty
// rather than holding old pixels.
bool DecodeTga(const uint8_t* bytes, size_t size, TgaImage& image, std::string& error) {
    image = TgaImage{};
    if (!bytes || size < kHeaderBytes) {
        error = "shorter than the header";
        return false;
    }
    bool colourMapFieldsZero = true;
    for (size_t i = 0; i < kColourMapFieldBytes; ++i)
        colourMapFieldsZero = colourMapFieldsZero && bytes[kColourMapFields + i] == 0;
    if (bytes[kColourMapType] != 0 || !colourMapFieldsZero || bytes[kImageType] != kTrueColourType) {
        error = "not an uncompressed true-colour image without a colour map";
        return false;
    }
    if (bytes[kPixelDepth] != kBitsPerPixel || bytes[kImageDescriptor] != kDescriptor) {
        error = "not 32 bits per pixel with 8 alpha bits, top row first";
        return false;
    }
    const uint32_t width = LoadLE16(&bytes[kWidth]);
    const uint32_t height = LoadLE16(&bytes[kHeight]);
    if (width == 0 || height == 0) {
        error = "an empty image";
        return false;
    }
    // The id text lies between header and pixels: with an id of 4 bytes the pixels start at 22.
    const size_t first = kHeaderBytes + bytes[kIdLength];
    const size_t count = size_t(width) * height;
    // The first comparison keeps the subtraction from wrapping below zero. Exact equality also
    // refuses trailing bytes, and it comes before the resize, so a header that claims more pixels
    // than the bytes hold allocates nothing.
    if (size < first || size - first != count * kBytesPerPixel) {
        error = "the pixel data is not width x height x 4 bytes";
        return false;
    }
    image.mWidth = width;
    image.mHeight = height;
    image.mPixels.resize(count);
    for (size_t i = 0; i < count; ++i)
        image.mPixels[i] = LoadLE32(&bytes[first + i * kBytesPerPixel]);
    return true;
}

bool WriteTgaFile(const std::string& path, const TgaImage& image, std::string& error) {
    std::vector<uint8_t> bytes;
    // Encoding comes before the open, which truncates: a refused image leaves an existing file
    // alone.
    if (!EncodeTga(image, bytes, error))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If the open failed, this write does nothing and the stream stays failed, so the one check
    // after closing covers open, write and flush.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the last bytes: a full disk shows only here.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadTgaFile(const std::string& path, TgaImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. An empty file gives size 0, which the decoder refuses in its first check.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!DecodeTga(bytes.data(), bytes.size(), image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace cvtest
