// Frame captures: the frame list from the environment and the PPM writer.
#include "platform/graphics/gl/GlFrameCapture.h"

#include "platform/graphics/FrameCaptureRequest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform::gl {

namespace {
// Parses a list of frame numbers, counts presents against it and writes pixel rows as PPM files.
// The list is read once, when the object is built; after that each present only advances a counter
// and looks it up. The path is built from that same counter, so it has to be asked for after the
// present is counted and before the next one. The writer shares no state with the class and takes
// its path, size and pixels as arguments.
constexpr size_t kRgbaBytes = 4;
constexpr size_t kRgbBytes = 3;
// A PPM's largest channel value for 8-bit channels.
constexpr int kPpmMaxValue = 255;
} // namespace

std::vector<uint32_t> ParseCaptureFrames(const char* list) {
    std::vector<uint32_t> frames;
    if (!list)
        return frames;
    const std::string text(list);
    size_t at = 0;
    // Every pass moves past one comma, and a missing comma is clamped to the end of the text, so
    // the loop always stops: "120,300" gives words at 0 and 4, then at becomes 8, beyond size 7.
    while (at <= text.size()) {
        const size_t end = std::min(text.find(',', at), text.size());
        const std::string word = text.substr(at, end - at);
        uint64_t value = 0;
        bool digits = !word.empty();
        for (const char c : word) {
            digits = digits && c >= '0' && c <= '9';
            // Clamping at each digit keeps the 64-bit product from overflowing and turns an
            // oversized number into 4294967295 rather than a wrapped, smaller frame.
            value = digits ? std::min<uint64_t>(value * 10 + uint64_t(c - '0'), UINT32_MAX) : 0;
        }
        if (digits && value > 0)
            frames.push_back(uint32_t(value));
        at = end + 1;
    }
    return frames;
}

bool WritePpm(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    // Checked before the file is opened, so a buffer that is too short neither creates nor
    // truncates a file.
    if (rgba.size() < size_t(width) * height * kRgbaBytes)
        return false;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    std::fprintf(file.get(), "P6\n%u %u\n%d\n", width, height, kPpmMaxValue);
    std::vector<uint8_t> row(size_t(width) * kRgbBytes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* const source = rgba.data() + size_t(y) * width * kRgbaBytes;
        // Drops each texel's alpha: for x = 2, source bytes 8 to 10 land in row bytes 6 to 8.
        for (uint32_t x = 0; x < width; ++x)
            std::copy(source + x * kRgbaBytes, source + x * kRgbaBytes + kRgbBytes,
                      row.data() + x * kRgbBytes);
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
            return false;
    }
    return true;
}

GlFrameCapture::GlFrameCapture()
    : mFrames(ParseCaptureFrames(std::getenv("CV_CAPTURE_FRAMES"))),
      mFolder(GetFrameCaptureFolder().empty() ? "." : GetFrameCaptureFolder()) {}

bool GlFrameCapture::CountPresent() {
    // Counting comes before the lookup, which makes the first present frame 1.
    ++mFrame;
    return std::find(mFrames.begin(), mFrames.end(), mFrame) != mFrames.end();
}

std::string GlFrameCapture::GetPath() const {
    return mFolder + "/frame-" + std::to_string(mFrame) + ".ppm";
}

} // namespace platform::gl
