// Starting the SDL2 window system: the video driver a caller names is the one that starts, whatever
// SDL_VIDEODRIVER says (tests that ask for the offscreen driver never open windows on a desktop), and
// naming none leaves the choice to SDL_VIDEODRIVER again, even after a named start.
#include "platform/SdlWindowSystem.h"
#include "platform/WindowSystem.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(SdlWindowSystem, NamedDriverWinsOverTheEnvironment) {
    const cvtest::ScopedEnvironment environment("SDL_VIDEODRIVER", "dummy");
    std::string error;
    {
        const std::unique_ptr<platform::WindowSystem> sdl =
            platform::CreateSdlWindowSystem("offscreen", error);
        ASSERT_NE(sdl, nullptr) << error;
        EXPECT_EQ(sdl->GetName(), "sdl2 offscreen");
    }
    const std::unique_ptr<platform::WindowSystem> sdl = platform::CreateSdlWindowSystem("", error);
    ASSERT_NE(sdl, nullptr) << error;
    EXPECT_EQ(sdl->GetName(), "sdl2 dummy");
}

} // namespace
