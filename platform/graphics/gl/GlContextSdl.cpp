// The windowed OpenGL context: SDL2's context on a window of the SDL window system, its presents paced
// to the display, and the display's modes.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsStructs.h"
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlContext.h"
#include "platform/graphics/gl/GlPresentPacer.h"

namespace platform::gl {
namespace {

// The swap interval that waits for one refresh.
constexpr int kSwapEveryRefresh = 1;
// Modes are listed for the first display, as the graphics layer's adapter 0.
constexpr int kFirstDisplay = 0;

uint64_t SteadyMicroseconds() {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The refresh rate of the window's display; 0 when SDL does not know it.
uint32_t GetRefreshRate(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return 0;
    return uint32_t(mode.refresh_rate);
}

class SdlGlContext final : public GlContext {
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context)
        : mpWindow(window), mContext(context), mPacer(GetRefreshRate(window)) {}
    ~SdlGlContext() override {
        if (SDL_GL_GetCurrentContext() == mContext)
            SDL_GL_MakeCurrent(mpWindow, nullptr);
        SDL_GL_DeleteContext(mContext);
    }

    bool MakeCurrent() override {
        return SDL_GL_GetCurrentContext() == mContext || SDL_GL_MakeCurrent(mpWindow, mContext) == 0;
    }
    void SwapBuffers() override {
        SDL_GL_SwapWindow(mpWindow);
        const uint64_t wait = mPacer.AfterSwap(SteadyMicroseconds());
        if (wait)
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
    bool HasWindow() const override { return true; }
    void GetDrawableSize(int* width, int* height) const override {
        SDL_GL_GetDrawableSize(mpWindow, width, height);
    }
    std::string Describe() const override {
        return std::string("SDL2, ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }

private:
    SDL_Window* mpWindow;
    SDL_GLContext mContext;
    GlPresentPacer mPacer;
};

} // namespace

std::unique_ptr<GlContext> CreateWindowGlContext(void* sdlWindow, std::string* error) {
    SDL_Window* const window = static_cast<SDL_Window*>(sdlWindow);
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        *error = "the window was not made for OpenGL";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        *error = SDL_GetError();
        return nullptr;
    }
    auto made = std::make_unique<SdlGlContext>(window, context);
    if (!made->MakeCurrent()) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Refused by drivers that cannot wait for the display; the pacer's waits hold the rate then.
    SDL_GL_SetSwapInterval(kSwapEveryRefresh);
    return made;
}

bool GetSdlDisplayModes(std::vector<GraphicsDisplayMode>& modes, GraphicsDisplayMode& desktop) {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_DisplayMode sdl;
    if (SDL_GetDesktopDisplayMode(kFirstDisplay, &sdl) != 0)
        return false;
    const auto toMode = [](const SDL_DisplayMode& m) {
        return GraphicsDisplayMode{uint32_t(m.w), uint32_t(m.h),
                                   uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 0), D3DFMT_X8R8G8B8};
    };
    std::vector<GraphicsDisplayMode> listed;
    const int count = SDL_GetNumDisplayModes(kFirstDisplay);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(kFirstDisplay, i, &m) != 0 || m.w <= 0 || m.h <= 0)
            continue;
        const GraphicsDisplayMode mode = toMode(m);
        // SDL lists a size once per pixel format: the device offers each size and rate once.
        bool known = false;
        for (const GraphicsDisplayMode& k : listed)
            known = known ||
                    (k.Width == mode.Width && k.Height == mode.Height && k.RefreshRate == mode.RefreshRate);
        if (!known)
            listed.push_back(mode);
    }
    if (listed.empty() && sdl.w > 0 && sdl.h > 0)
        listed.push_back(toMode(sdl));
    if (listed.empty())
        return false;
    modes = std::move(listed);
    desktop = toMode(sdl);
    return true;
}

} // namespace platform::gl
