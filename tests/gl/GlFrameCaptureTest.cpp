// Frame captures: the frame list a run is given, and the picture file each captured frame becomes.
#include "platform/graphics/FrameCaptureRequest.h"
#include "platform/graphics/gl/GlFrameCapture.h"
#include "render/FrameDrawLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Frames count from 1; words that are no frame are skipped, not read as frame 0 or as a prefix's digits
// (a capture that silently took "12x" as 12 would look at the wrong frame).
TEST(GlFrameCapture, FrameListsReadWholeNumbersAboveZero) {
    const struct {
        const char* list;
        std::vector<uint32_t> frames;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"120", {120}},
        {"1,30,300", {1, 30, 300}},
        {"0,5", {5}},
        {"12x,7,,-3, 9", {7}},
        {"99999999999", {4294967295u}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::gl::ParseCaptureFrames(c.list), c.frames) << (c.list ? c.list : "(unset)");
}

// A binary PPM of the RGB channels, rows top first as given; the alpha is dropped. Too few texels for the
// size writes nothing.
TEST(GlFrameCapture, PicturesAreBinaryPpmOfTheirRgb) {
    cvtest::TempDir temp;
    const std::string path = temp.Path() + "/frame-3.ppm";
    const std::vector<uint8_t> rgba = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x00};
    ASSERT_TRUE(platform::gl::WritePpm(path, 2, 1, rgba));
    EXPECT_EQ(temp.ReadFile("frame-3.ppm"), std::string("P6\n2 1\n255\n\x10\x20\x30\x40\x50\x60", 17));
    EXPECT_FALSE(platform::gl::WritePpm(temp.Path() + "/short.ppm", 2, 2, rgba));
    EXPECT_FALSE(platform::gl::WritePpm(temp.Path() + "/no/such/folder.ppm", 2, 1, rgba));
}

// Capture names are plain file names: anything that could name another folder or file kind is refused.
TEST(GlFrameCapture, CaptureNamesArePlainFileNames) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"after_walk", true},
        {"Choices-2", true},
        {std::string(64, 'a'), true},
        {"", false},
        {std::string(65, 'a'), false},
        {"../saves", false},
        {"a/b", false},
        {"shot.png", false},
        {"a b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsFrameCaptureName(c.name), c.accepted) << c.name;
}

// Draws are kept only while a picture is asked for, one line each with the effect and the textures of
// its samplers ("-" for one without a named texture); the frame's list goes to "<name>.draws.txt" and
// starts empty again. Keeping draws of every frame would grow without end in a run that never captures.
TEST(GlFrameCapture, DrawListsAreKeptForTheFrameAskedFor) {
    cvtest::TempDir temp;
    platform::SetFrameCaptureFolder(temp.Path());
    FrameDrawLog::Clear();
    EXPECT_FALSE(FrameDrawLog::IsRecording());
    ASSERT_TRUE(platform::RequestFrameCapture("choices"));
    EXPECT_TRUE(FrameDrawLog::IsRecording());
    FrameDrawLog::AddDraw(3, {"sign.font"});
    FrameDrawLog::AddDraw(0, {"planks.d3dtx", ""});
    FrameDrawLog::AddDraw(2, {});
    FrameDrawLog::WriteFrame(temp.Path(), "choices");
    EXPECT_EQ(temp.ReadFile("choices.draws.txt"),
              "effect 3: sign.font\neffect 0: planks.d3dtx -\neffect 2:\n");
    EXPECT_TRUE(FrameDrawLog::GetLines().empty());
    EXPECT_EQ(platform::TakeFrameCaptureRequest(), "choices");
    EXPECT_FALSE(FrameDrawLog::IsRecording());
    platform::SetFrameCaptureFolder("");
    EXPECT_FALSE(platform::RequestFrameCapture("choices")) << "no folder, no capture";
}

} // namespace
