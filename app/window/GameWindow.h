// The engine's view of its one main window: what the run, the main loop and the frame step ask of it.
#pragma once

class GameWindow {
public:
    // The show command of a window shown normally.
    static constexpr int kShowNormal = 1;

    GameWindow() = default;
    virtual ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // The native window; null while there is none (not created yet, or destroyed).
    virtual void* GetWindowHandle() const { return nullptr; }
    // Whether the native window is the system's active window.
    virtual bool IsActive() const { return true; }
    // Shows (show command 1, kShowNormal) or hides (0) the native window.
    virtual void Show(int showCommand) = 0;
    // Whether the native window is visible; false without one.
    virtual bool IsVisible() const = 0;

    // Whether the system cursor may show over the window; the main loop applies it.
    bool mShowSystemCursor = true;
};
