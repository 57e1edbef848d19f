// Parsing of the process's own options, and whether the run they start is watched by anyone.
#include "app/LaunchOptions.h"

#include "app/window/WindowSystemChoice.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <cstdlib>
#include <cstring>

namespace {
// The process-wide copy of the options. SetLaunchOptions replaces it whole; GetGameFolder and the
// IsRunUnattended without parameters read it. It has no lock, so it must be set before other
// threads read it.
LaunchOptions gOptions;

// Decimal digits only, 1 to 2^31 - 1.
bool ParseFrameCap(const char* text, int32_t& out) {
    if (!*text)
        return false;
    int64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value is at most 2147483647 before the next multiplication
        // and the 64-bit product cannot overflow, however long the text. "2147483648" fails at its
        // last digit.
        if (value > INT32_MAX)
            return false;
    }
    // Zero is refused because a cap of 0 means no cap in LaunchOptions. "000" ends here too, while
    // "007" gives 7.
    if (value == 0)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}
} // namespace

const char* GetLaunchOptionsUsage() {
    return "usage: cvengine [options]\n"
           "  --game <folder>             the game folder (default: the current folder)\n"
           "  --headless                  no window system (also chosen when no display exists)\n"
           "  --frames <n>                end the run with exit code 0 after n frames (headless: n\n"
           "                              sixtieths of a second of the game)\n"
           "  --real-time                 headless frames play the time they took, not 1/60 s each\n"
           "  --graphics <backend>        opengl (the default in a window) or recording (the default\n"
           "                              headless: draws nothing)\n"
           "  --save-folder <folder>      keep save games here instead of the user's folder\n"
           "  --settings-folder <folder>  keep settings here instead of the user's folder\n"
           "  --verbose                   echo every console line, the engine's progress too\n"
           "  --help                      show this text\n";
}

bool ParseLaunchOptions(int argc, const char* const* argv, bool hasDisplay, LaunchOptions& out,
                        String& error) {
    // Starting from the defaults keeps options of an earlier call from lingering. When parsing
    // fails, `out` may still hold what was read before the bad option.
    out = LaunchOptions();
    for (int i = 1; i < argc; ++i) {
        const char* const option = argv[i];
        String* folder = nullptr;
        if (std::strcmp(option, "--headless") == 0) {
            out.mbHeadless = true;
            continue;
        }
        if (std::strcmp(option, "--real-time") == 0) {
            out.mbRealTime = true;
            continue;
        }
        if (std::strcmp(option, "--help") == 0) {
            out.mbHelp = true;
            continue;
        }
        if (std::strcmp(option, "--verbose") == 0) {
            out.mbVerbose = true;
            continue;
        }
        if (std::strcmp(option, "--graphics") == 0) {
            // The increment consumes the value, so the loop does not read it as an option. When
            // --graphics is the last argument, i stays put and argv is not read past argc.
            const char* const value = i + 1 < argc ? argv[++i] : "";
            if (std::strcmp(value, "recording") == 0)
                out.mGraphics = GraphicsChoice::eRecording;
            else if (std::strcmp(value, "opengl") == 0)
                out.mGraphics = GraphicsChoice::eOpenGl;
            else {
                error = String("not a graphics backend (recording or opengl): ") + value;
                return false;
            }
            continue;
        }
        if (std::strcmp(option, "--game") == 0)
            folder = &out.mGameFolder;
        else if (std::strcmp(option, "--save-folder") == 0)
            folder = &out.mSaveFolder;
        else if (std::strcmp(option, "--settings-folder") == 0)
            folder = &out.mSettingsFolder;
        else if (std::strcmp(option, "--frames") != 0) {
            error = String("unknown option: ") + option;
            return false;
        }
        // Any non-empty text counts as a value, even one that looks like an option: after --game,
        // "--headless" is taken as the folder's name.
        if (i + 1 >= argc || !*argv[i + 1]) {
            error = String("missing value after ") + option;
            return false;
        }
        const char* const value = argv[++i];
        if (folder) {
            *folder = String(platform::AbsolutePath(value));
        } else if (!ParseFrameCap(value, out.mFrameCap)) {
            error = String("not a frame count from 1 to 2147483647: ") + value;
            return false;
        }
    }
    // Checked after the loop, so when --game is repeated only the last folder has to exist.
    if (!out.mGameFolder.empty() && !platform::IsFolder(std::string(out.mGameFolder.c_str()))) {
        error = String("the game folder is not a folder: ") + out.mGameFolder;
        return false;
    }
    // This only ever switches headless on: --headless given on a machine with a display stays in
    // force.
    if (!hasDisplay)
        out.mbHeadless = true;
    return true;
}

GraphicsChoice ResolveGraphicsChoice(GraphicsChoice choice, bool windowSystem) {
    if (choice != GraphicsChoice::eDefault)
        return choice;
    return windowSystem ? GraphicsChoice::eOpenGl : GraphicsChoice::eRecording;
}

bool HasDisplay() {
    // A video driver named for SDL (its offscreen driver in CI) counts as a display of its own.
    for (const char* const name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* const value = std::getenv(name);
        // A variable that is set but empty counts as not set, and the next name is tried.
        if (value && *value)
            return true;
    }
    return false;
}

bool IsRunUnattended(const LaunchOptions& options, bool windowSystem) {
    // With --frames 600 a run in a window is unattended, since 600 > 0; the same run without a cap
    // is not.
    return options.mbHeadless || !windowSystem || options.mFrameCap > 0;
}

bool IsRunUnattended() {
    // The answer holds only once the options are stored and the window system is chosen, which
    // RunProcess does in that order at its start.
    return IsRunUnattended(gOptions, IsSdlWindowSystemChosen());
}

const LaunchOptions& GetLaunchOptions() {
    // A reference to the shared copy, so a later SetLaunchOptions shows through it.
    return gOptions;
}

void SetLaunchOptions(const LaunchOptions& options) {
    gOptions = options;
}

String GetGameFolder() {
    return gOptions.mGameFolder.empty() ? String(platform::GetCurrentFolder()) : gOptions.mGameFolder;
}
