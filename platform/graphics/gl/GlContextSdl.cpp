// The windowed OpenGL context: SDL2's context on a window of the SDL window system.
#include <SDL.h>

#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlContext.h"

namespace platform::gl {
namespace {

class SdlGlContext final : public GlContext {
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context) : mpWindow(window), mContext(context) {}
    ~SdlGlContext() override {
        if (SDL_GL_GetCurrentContext() == mContext)
            SDL_GL_MakeCurrent(mpWindow, nullptr);
        SDL_GL_DeleteContext(mContext);
    }

    bool MakeCurrent() override {
        return SDL_GL_GetCurrentContext() == mContext || SDL_GL_MakeCurrent(mpWindow, mContext) == 0;
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(mpWindow); }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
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
    return made;
}

} // namespace platform::gl
