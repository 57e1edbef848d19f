// The game's frame window on the native window layer (SDL2 on a display, headless elsewhere): it
// handles the frame-level messages itself (creation, destruction, closing, sizing, the system
// cursor, Alt+Enter, Alt+F4, application activation) and hands every other message to the current
// window mode. It keeps the window's size and position in the window preferences.
#pragma once
#include "app/window/GameWindow_PC.h"

#include <memory>

struct WindowMessage;
namespace platform {
class NativeWindow;
}

class GameWindow_Native final : public GameWindow_PC {
public:
    // Where and how large the native window opens, and the title it has until WM_CREATE replaces it.
    static constexpr int32_t kCreateX = 30;
    static constexpr int32_t kCreateY = 30;
    static constexpr int32_t kCreateWidth = 800;
    static constexpr int32_t kCreateHeight = 450;
    static constexpr const char* kCreateTitle = "Game Window";
    // The window's icon file, found through the file system.
    static constexpr const char* kIconFileName = "GameApp.ico";
    // Icon files larger than this are not read.
    static constexpr int32_t kMaxIconFileBytes = 16 * 1024 * 1024;
    // The sizes of the large and the small icon.
    static constexpr int32_t kLargeIconSize = 32;
    static constexpr int32_t kSmallIconSize = 16;

    // Creates the native window on the window system in use (platform::GetWindowSystem), kept above
    // other windows only when the preferences ask for full screen, titles it, sizes its client area to
    // the engine preference "Window Size" (the stored window size, 800 x 450 at start, without one)
    // when an engine exists, and sets its icons. When the system refuses the window the object has no
    // native window (no handle); the reason goes to the console.
    GameWindow_Native();
    ~GameWindow_Native() override;

    void ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Confines to the letterboxed viewport, taken from client to screen coordinates.
    void ConfineCursor(bool confine) override;
    void* GetWindowHandle() const override;
    bool IsActive() const override;
    // Windowed: the stored client rectangle; full screen: (0, 0) and the full-screen size.
    Rect GetClientRect() const override;
    Rect GetWindowRect() const override;
    void Show(int showCommand) override;
    void DestroyWindow() override;
    void GetPosition(int32_t& x, int32_t& y) const override;
    void SetClientSize(int32_t width, int32_t height) override;
    void SetFocus() override;
    void SetPosition(int32_t x, int32_t y) override;
    void UpdateTitle() override;
    void SetCapture() override;
    bool IsVisible() const override;
    void SetWindowedStyle() override;
    void SetFullScreenStyle() override;
    void TrackMouseLeave() override;

    // The frame window's message map: handles a message itself, or hands it to the current mode,
    // or leaves it to the default processing (closing destroys the window). The result is what the
    // handler answered (0 for the default processing).
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // TranslateMessage and DispatchMessage: hands a queued message to the frame window it names;
    // messages of the thread and of other windows go nowhere.
    static void Dispatch(const WindowMessage& message);
    // The native window (null once destroyed, or when it could not be made).
    platform::NativeWindow* GetNativeWindow() const { return mpNative.get(); }

protected:
    IntPoint GetSystemCursorPosition() const override;
    void SetSystemCursorPosition(const IntPoint& client) override;

private:
    // True when this window handled the message.
    bool ProcessFrameMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    void OnSysKeyDown(uint32_t virtualKey);
    void OnActivateApp(bool active);
    void OnExitSizeMove();
    // The native client rectangle into the stored one.
    void ReadClientRect();
    void LoadIcons();

    std::unique_ptr<platform::NativeWindow> mpNative;
};
