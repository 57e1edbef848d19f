// The Linux build's own command-line options. They configure the process and never become the
// engine's command string.
#pragma once
#include <cstdint>

#include "foundation/String.h"

// The graphics backend the engine draws with: the recording backend draws nothing anyone sees (what
// every headless run without GPU needs); OpenGL draws real pixels, in the game window or, headless, into
// memory through EGL. Without a choice: OpenGL where a window system answered, the recording backend
// headless (ResolveGraphicsChoice).
enum class GraphicsChoice { eDefault, eRecording, eOpenGl };

struct LaunchOptions {
    // The start folder, absolute; empty: the folder the process started in. The process never
    // changes its current folder.
    String mGameFolder;
    // Overrides of the user's save and settings folders, absolute; empty: the platform's own.
    String mSaveFolder;
    String mSettingsFolder;
    // Ends the run with exit code 0 once this many frames of the game have run (frame steps whose clock
    // moved: FrameCap.h); 0: no cap.
    int32_t mFrameCap = 0;
    // No window system: the headless window and message boxes.
    bool mbHeadless = false;
    // Headless frames advance the game by the time they took instead of a fixed frame time.
    bool mbRealTime = false;
    bool mbHelp = false;
    // The terminal echo shows every console line, the engine's progress included; without it, what a
    // game maker needs (TerminalEcho.h).
    bool mbVerbose = false;
    GraphicsChoice mGraphics = GraphicsChoice::eDefault;
};

// Reads the options after the program name. hasDisplay false makes the run headless whatever the
// options say. False with a one-line reason in `error` for an unknown option, a missing or bad value,
// or a game folder that is not a folder.
bool ParseLaunchOptions(int argc, const char* const* argv, bool hasDisplay, LaunchOptions& out,
                        String& error);
// The options' summary for --help and for errors.
const char* GetLaunchOptionsUsage();
// The backend a choice comes to once it is known whether a window system answered: an explicit choice
// stays, the default is OpenGL with a window and the recording backend without one.
GraphicsChoice ResolveGraphicsChoice(GraphicsChoice choice, bool windowSystem);
// Whether a display server is named in the environment (X11 or Wayland), or a video driver for SDL
// (SDL_VIDEODRIVER, such as its offscreen driver).
bool HasDisplay();

// Whether nobody is at a window to end the run: the run is headless (no window system answered) or a
// frame cap ends it. A game may then end the run itself once its story is told; in a window without a
// cap the player ends it.
bool IsRunUnattended(const LaunchOptions& options, bool windowSystem);
// The same for this process's options and window system.
bool IsRunUnattended();

// The options of this process, set once by the process entry.
const LaunchOptions& GetLaunchOptions();
void SetLaunchOptions(const LaunchOptions& options);
// The game folder: the options' one, else the folder the process started in.
String GetGameFolder();
