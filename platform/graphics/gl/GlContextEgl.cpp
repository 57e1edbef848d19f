// The headless OpenGL context: EGL on Mesa's surfaceless platform, no display and no surface.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlContext.h"

namespace platform::gl {
namespace {

// One display for the process: eglTerminate would end every context made on it, so it stays.
EGLDisplay GetSurfacelessDisplay(std::string* error) {
    // The outcome of the first call is kept for the life of the process: later calls return the
    // same display, or repeat the same error text without trying again.
    static EGLDisplay sDisplay = EGL_NO_DISPLAY;
    static bool sbTried = false;
    static std::string sError;
    if (!sbTried) {
        sbTried = true;
        // An extension function has to be looked up at run time; when the lookup gives null,
        // display stays EGL_NO_DISPLAY and the first error below is reported.
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display = EGL_NO_DISPLAY;
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY)
            sError = "EGL has no surfaceless platform";
        else if (!eglInitialize(display, &major, &minor))
            sError = "EGL did not initialise the surfaceless platform";
        else
            sDisplay = display;
    }
    if (sDisplay == EGL_NO_DISPLAY && error)
        *error = sError;
    return sDisplay;
}

class EglContext final : public GlContext {
public:
    // Takes over the context, which the destructor destroys, but only borrows the display, which
    // the whole process shares.
    EglContext(EGLDisplay display, EGLContext context) : mDisplay(display), mContext(context) {}
    ~EglContext() override {
        // EGL puts off destroying a context that is still current, so it is first released from
        // this thread.
        if (eglGetCurrentContext() == mContext)
            eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(mDisplay, mContext);
    }

    bool MakeCurrent() override {
        // Asking EGL what is current avoids a needless switch and stays right when another context
        // was made current in between.
        return eglGetCurrentContext() == mContext ||
               eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext) == EGL_TRUE;
    }
    void SwapBuffers() override {}
    bool HasWindow() const override { return false; }
    void GetDrawableSize(int* width, int* height) const override {
        *width = 0;
        *height = 0;
    }
    std::string Describe() const override {
        // glGetString answers for whichever context is current, so the name is this context's only
        // while it is the current one.
        return std::string("EGL surfaceless, ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }

private:
    EGLDisplay mDisplay;
    EGLContext mContext;
};

} // namespace

std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string* error) {
    const EGLDisplay display = GetSurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // eglCreateContext makes a context for the API bound on the calling thread, which starts as
    // OpenGL ES, so desktop OpenGL has to be bound first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL has no desktop OpenGL";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 kGlMajorVersion,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 kGlMinorVersion,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // No config is given because the context never draws to an EGL surface whose pixel format it
    // would have to match.
    const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        // The longest text is 48 characters, with eight hex digits, so it fits with its
        // terminator.
        char text[64];
        std::snprintf(text, sizeof(text), "EGL made no OpenGL 4.5 core context (0x%X)",
                      unsigned(eglGetError()));
        *error = text;
        return nullptr;
    }
    // The context has an owner from here on, so the failure return below destroys it too.
    auto made = std::make_unique<EglContext>(display, context);
    if (!made->MakeCurrent()) {
        *error = "EGL could not make the context current without a surface";
        return nullptr;
    }
    return made;
}

} // namespace platform::gl
