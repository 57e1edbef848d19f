// Frame captures, to look at what a run drew and for tests that read its pixels: the environment variable
// CV_CAPTURE_FRAMES lists presented frames by number (from 1, separated by commas), and each of them is
// written as "frame-<n>.ppm" (binary PPM, rows top first) into the folder CV_CAPTURE_FOLDER names (the
// current folder when unset). Nothing is captured while CV_CAPTURE_FRAMES is unset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gl {

// The frame numbers of a list such as "120,300"; words that are not whole numbers above 0 are skipped.
std::vector<uint32_t> ParseCaptureFrames(const char* list);

// Writes rows of RGBA8 texels (top row first) as a binary PPM of their RGB; false when the file cannot
// be written.
bool WritePpm(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

class GlFrameCapture {
public:
    // Reads the environment.
    GlFrameCapture();
    // Counts a present; true when the frame it presents is to be captured.
    bool CountPresent();
    uint32_t GetFrame() const { return mFrame; }
    // The file of the frame just counted.
    std::string GetPath() const;

private:
    std::vector<uint32_t> mFrames;
    std::string mFolder;
    uint32_t mFrame = 0;
};

} // namespace platform::gl
