// Fuzz target: an icon file decoded for the window, at the sizes the window asks for.
#include "app/window/IconFile.h"
#include "foundation/ByteOrder.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/WindowSystem.h"

namespace {
constexpr int32_t kWantedSizes[] = {16, 32, 48};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.resize(out.size() + 2);
    StoreLE16(&out[out.size() - 2], v);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 4);
    StoreLE32(&out[out.size() - 4], v);
}

// An icon of one square bitmap image: header, directory entry, bitmap header, palette, rows, mask.
std::vector<uint8_t> IconOf(uint8_t side, uint16_t bits, uint32_t paletteEntries) {
    const uint32_t colourRow = (side * bits + 31u) / 32u * 4u;
    const uint32_t maskRow = (side + 31u) / 32u * 4u;
    const uint32_t imageBytes = 40 + paletteEntries * 4 + (colourRow + maskRow) * side;
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.insert(out.end(), {side, side, 0, 0});
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, imageBytes);
    Put32(out, 6 + 16);
    for (const uint32_t v : {40u, uint32_t(side), uint32_t(side) * 2})
        Put32(out, v);
    Put16(out, 1);
    Put16(out, bits);
    for (const uint32_t v : {0u, 0u, 0u, 0u, paletteEntries, 0u})
        Put32(out, v);
    for (uint32_t i = 0; out.size() < 6 + 16 + size_t(imageBytes); ++i)
        out.push_back(uint8_t(i * 37));
    return out;
}
} // namespace

// A decoded image has the size it says and four bytes a pixel; a failure says why and leaves it alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    for (const int32_t wanted : kWantedSizes) {
        platform::IconImage image;
        String error;
        if (DecodeIconFile(data, size, wanted, image, error)) {
            if (image.mWidth <= 0 || image.mHeight <= 0 ||
                image.mPixels.size() != size_t(image.mWidth) * size_t(image.mHeight) * 4)
                FuzzFail("a decoded image's pixels do not match its size");
        } else if (error.empty() || !image.mPixels.empty()) {
            FuzzFail("a failed decode gave no reason or changed the image");
        }
    }
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back(IconOf(2, 1, 2));
    out.push_back(IconOf(4, 4, 16));
    out.push_back(IconOf(4, 8, 3));
    out.push_back(IconOf(3, 24, 0));
    out.push_back(IconOf(2, 32, 0));
}
