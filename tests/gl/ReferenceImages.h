// Frames read back from the headless OpenGL device against reference images kept in the tree: the
// comparison with its tolerance, and where the references and the frames that failed them are kept.
// The tolerance lets the software rasteriser's rounding pass; a flip, a channel swap, a lost blend or a
// missing pass do not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

// Levels a channel may differ by, and pixels that may differ by more (edge pixels whose coverage rounds
// the other way).
inline constexpr int kChannelTolerance = 3;
inline constexpr size_t kMaxDifferingPixels = 24;

struct Difference {
    size_t mDiffering = 0; // pixels beyond the tolerance in any channel
    int mLargest = 0;      // the largest channel difference
    size_t mFirst = 0;     // the first such pixel
};

// Colour channels only: the back buffer has no alpha. Frames of different sizes differ everywhere.
Difference Compare(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected);
inline bool Matches(const Difference& d) {
    return d.mDiffering <= kMaxDifferingPixels;
}
// The reference image of the name, beside the tests.
std::string ReferencePath(const char* name);
// Where a frame that failed its reference is written; kept after the test (unlike a TempDir) so that it
// can be looked at.
std::string ActualPath(const char* name);
// CV_UPDATE_REFERENCE_IMAGES=1: the frames are written over the reference images instead (check them by
// eye).
bool ReferenceUpdateRequested();
// A test failure unless the frame matches the reference image of the name (the frame is then written
// where ActualPath says); with CV_UPDATE_REFERENCE_IMAGES=1 the frame is written over the reference.
void ExpectReferenceImage(const char* name, const std::vector<uint32_t>& pixels, uint32_t width,
                          uint32_t height);

} // namespace cvtest
