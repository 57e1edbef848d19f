// Which SDL video drivers the engine starts for the display its environment names: only those of a named
// display (SDL's probe of the others prints its own complaints, such as Wayland's about
// XDG_RUNTIME_DIR), and SDL's own choice when SDL_VIDEODRIVER names one.
#include "app/window/WindowSystemChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSystemChoice, DriversOfTheNamedDisplays) {
    struct Case {
        const char* videoDriver;
        const char* display;
        const char* wayland;
        std::vector<std::string> drivers;
    };
    const Case cases[] = {
        {nullptr, ":0", nullptr, {"x11"}},
        {nullptr, nullptr, "wayland-0", {"wayland"}},
        {nullptr, ":0", "wayland-0", {"x11", "wayland"}},
        {"", "", "wayland-0", {"wayland"}},
        {"offscreen", ":0", "wayland-0", {""}},
        {nullptr, nullptr, nullptr, {}},
        {"", "", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseVideoDrivers(c.videoDriver, c.display, c.wayland), c.drivers)
            << (c.videoDriver ? c.videoDriver : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-");
}

} // namespace
