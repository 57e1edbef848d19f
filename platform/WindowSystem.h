// The native window layer: windows, their events as window messages (platform/WindowMessages.h),
// the system cursor, and the backend in use: SDL2 where a display exists, headless elsewhere.
//
// Everything here runs on the main thread, except WindowSystem::Wake, which any thread may call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NativeWindow;

struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One message for a window. Messages are numbered and laid out as WindowMessages.h says.
struct NativeMessage {
    NativeWindow* mpWindow = nullptr;
    uint32_t mMessage = 0;
    uintptr_t mWParam = 0;
    intptr_t mLParam = 0;
};

struct WindowCreateInfo {
    std::string mTitle;
    // The window's position on the screen and the size of its client area.
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mClientWidth = 0;
    int32_t mClientHeight = 0;
    // Kept above the other windows.
    bool mbTopmost = false;
};

// An image for the window's icon: rows top first, 4 bytes a pixel in the order R, G, B, A.
struct IconImage {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<uint8_t> mPixels;
};

class NativeWindow {
public:
    virtual ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // Non-null while the native window exists; null once it was destroyed.
    virtual void* GetHandle() const = 0;
    // Whether this is the window that has the user's keyboard focus.
    virtual bool IsActive() const = 0;
    // From a show until a hide (or the window's end), as a desktop window's visible style: minimised or
    // on another workspace, the window is still visible.
    virtual bool IsVisible() const = 0;
    virtual void Show(bool show) = 0;
    // The client area: (0, 0, width, height).
    virtual WindowRect GetClientRect() const = 0;
    // The whole window, frame included, in screen coordinates.
    virtual WindowRect GetWindowRect() const = 0;
    // Resizes the client area without moving the window or activating it. Sizes below 1 become 1:
    // a native window has at least one pixel.
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    // Moves the window's top-left corner, size and stacking unchanged, without activating it.
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Gives the window the keyboard focus.
    virtual void SetFocus() = 0;
    virtual void SetIcon(const IconImage& image) = 0;
    // Full screen: no border or caption, covering its display and kept above others. Windowed: a
    // border, a caption and a minimise box, not kept above others, and the default cursor image
    // again over the window.
    virtual void SetFullScreenStyle(bool fullScreen) = 0;
    virtual bool IsFullScreenStyle() const = 0;
    // The size the window takes in full screen (the display mode nearest it); until it is set, the
    // window's own size. Going windowed again gives back the windowed size.
    virtual void SetFullScreenSize(int32_t width, int32_t height) = 0;
    // Asks for one WM_MOUSELEAVE the next time the pointer leaves the client area.
    virtual void TrackMouseLeave() = 0;
    // Confines the system cursor to a rectangle in screen coordinates; null releases it.
    virtual void ConfineCursor(const WindowRect* screenRect) = 0;
    // No cursor image over the window until the windowed style is set again.
    virtual void RemoveCursorImage() = 0;
    // Client coordinates to screen coordinates and back.
    virtual void ClientToScreen(int32_t& x, int32_t& y) const = 0;
    void ScreenToClient(int32_t& x, int32_t& y) const;
    // Destroys the native window (GetHandle then answers null); its waiting messages are dropped.
    virtual void Destroy() = 0;

    // The engine object that handles this window's messages (not owned).
    void SetOwner(void* owner) { mpOwner = owner; }
    void* GetOwner() const { return mpOwner; }

protected:
    NativeWindow() = default;

private:
    void* mpOwner = nullptr;
};

class WindowSystem {
public:
    virtual ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // "headless", or "sdl2" followed by the video driver's name.
    virtual std::string GetName() const = 0;
    // Null with a reason in `error` when the system refuses the window.
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowCreateInfo& info,
                                                             std::string& error) = 0;
    // Takes the next message that arrived; false when none waits.
    virtual bool PeekMessage(NativeMessage& out) = 0;
    // Blocks until a message arrives or Wake is called (a Wake before the call counts).
    virtual void WaitMessage() = 0;
    // Ends a WaitMessage; callable from any thread.
    virtual void Wake() = 0;

    // The system cursor's display count: raised by show, lowered by hide; the new count is
    // returned, and the cursor shows while it is 0 or more.
    virtual int ShowCursor(bool show) = 0;
    // The system cursor in screen coordinates.
    virtual void GetCursorPos(int32_t& x, int32_t& y) const = 0;
    virtual void SetCursorPos(int32_t x, int32_t y) = 0;
    // Mouse capture: the window keeps receiving mouse messages while the pointer is outside it.
    virtual void SetCapture(NativeWindow* window) = 0;
    virtual void ReleaseCapture() = 0;
    virtual NativeWindow* GetCapture() const = 0;

    // Whether the key of that virtual-key number (the mouse-button keys 1, 2 and 4 included) is held
    // now, or was pressed since the previous question about it, as far as the messages taken so far
    // tell: a tap between two questions counts once. A system without a keyboard holds none.
    virtual bool IsKeyDown(uint32_t virtualKey) const;

protected:
    WindowSystem() = default;
};

// The backend in use; the headless one until another is set. Null goes back to the headless one.
// The system must outlive its use.
WindowSystem& GetWindowSystem();
void SetWindowSystem(WindowSystem* system);

} // namespace platform
