// The reference-image comparison and paths.
#include "tests/gl/ReferenceImages.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"
#include "tests/support/TgaImage.h"

namespace cvtest {

// A pixel counts once, by the largest of its three channel differences: 0x00102030 against
// 0x00142031 differs by 4 in red and 1 in blue, so it adds one to mDiffering and raises mLargest
// to 4.
Difference Compare(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected) {
    Difference d;
    if (actual.size() != expected.size()) {
        // The larger size becomes the count; mLargest and mFirst stay 0, as no pixel is compared.
        d.mDiffering = std::max(actual.size(), expected.size());
        return d;
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        int largest = 0;
        // Shifts 0, 8 and 16 pick blue, green and red; stopping before 24 leaves alpha out.
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((actual[i] >> shift) & 0xFF);
            const int e = int((expected[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(a - e));
        }
        d.mLargest = std::max(d.mLargest, largest);
        // The tolerance test must come first, since && then skips the increment for pixels within
        // it. The old count is 0 only at the first pixel beyond it, so mFirst is set once.
        if (largest > kChannelTolerance && d.mDiffering++ == 0)
            d.mFirst = i;
    }
    return d;
}

std::string ReferencePath(const char* name) {
    return (std::filesystem::path(TestPath(CV_GL_REFERENCE_IMAGES)) / (std::string(name) + ".tga")).string();
}

std::string ActualPath(const char* name) {
    const char* const base = std::getenv("CV_TEST_TMP");
    const std::filesystem::path folder =
        std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
        "reference-frames";
    // Missing parent folders are made too, and an existing folder is no error.
    std::filesystem::create_directories(folder);
    return (folder / (std::string(name) + ".actual.tga")).string();
}

bool ReferenceUpdateRequested() {
    const char* const update = std::getenv("CV_UPDATE_REFERENCE_IMAGES");
    // Any value but exactly "1" leaves the references alone.
    return update && std::string(update) == "1";
}

void ExpectReferenceImage(const char* name, const std::vector<uint32_t>& pixels, uint32_t width,
                          uint32_t height) {
    TgaImage image;
    image.mWidth = width;
    image.mHeight = height;
    image.mPixels = pixels;
    std::string error;
    if (ReferenceUpdateRequested()) {
        EXPECT_TRUE(WriteTgaFile(ReferencePath(name), image, error)) << error;
        std::printf("rewrote %s\n", ReferencePath(name).c_str());
        return;
    }
    TgaImage expected;
    // An unreadable reference fails the test with the reader's reason, before any comparison.
    if (!ReadTgaFile(ReferencePath(name), expected, error)) {
        ADD_FAILURE() << error;
        return;
    }
    const Difference d = Compare(pixels, expected.mPixels);
    if (!Matches(d)) {
        const std::string actual = ActualPath(name);
        WriteTgaFile(actual, image, error);
        ADD_FAILURE() << name << ": " << d.mDiffering << " pixels differ by more than " << kChannelTolerance
                      << " levels (largest " << d.mLargest << "); the frame drawn is " << actual;
    }
}

} // namespace cvtest
