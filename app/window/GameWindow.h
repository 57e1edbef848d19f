// The engine's view of its one main window. The main loop asks whether it is active and whether the
// system cursor may show; input devices and cursors ask for and move cursor positions; the render
// device asks for the native handle, sizes the client area and restores the stored position; the
// frame driver lets the current window mode draw the cursors. Messages the native window does not
// handle itself go to the window's current message map (its game mode, which owns the modes).
//
// One window exists at a time: GameWindow::Get answers it from construction until EndModes or
// destruction, and every user tests it for null first.
#pragma once
#include <cstdint>

#include "foundation/Rect.h"

class Agent;
class CGameWinMessageMap;
class GameWindow_GameMode;
class Scene;
class String;

class GameWindow {
public:
    // The show command of a window shown normally (0 hides).
    static constexpr int kShowNormal = 1;
    // The title when the preferences name none.
    static constexpr const char* kDefaultTitle = "Corvalen Games";

    virtual ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // The window; null while there is none or after EndModes.
    static GameWindow* Get();

    // ---- The operations, in the order a native window provides them ----
    // Confines the system cursor to the rectangle (screen coordinates).
    virtual void ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // true: confines the system cursor to the letterboxed viewport; false: releases it.
    virtual void ConfineCursor(bool confine);
    // The native window; null when there is none.
    virtual void* GetWindowHandle() const;
    // Whether the native window is the system's active window.
    virtual bool IsActive() const;
    // The client rectangle in client pixels.
    virtual Rect GetClientRect() const;
    // Moves the cursor that carries `cursorId` to (x, y), client pixels. Here: queues a mouse-move
    // input event at (x, y) as fractions of the device, controller = the cursor id.
    virtual void SetCursorPosition(int32_t cursorId, int32_t x, int32_t y);
    virtual int GetCursorCount() const = 0;
    // The position of cursor slot `index` in client pixels.
    virtual IntPoint GetCursorPosition(int index) const = 0;
    // The cursor id of slot `index`.
    virtual int32_t GetCursorId(int index) const;
    // The native window rectangle, screen coordinates.
    virtual Rect GetWindowRect() const = 0;
    // Shows the native window with that show command (kShowNormal), or hides it (0).
    virtual void Show(int showCommand) = 0;
    // Destroys the native window (its modes end with it) and forgets its handle. The object stays
    // until its owner deletes it.
    virtual void DestroyWindow() = 0;
    // Left and top of the native window rectangle.
    virtual void GetPosition(int32_t& x, int32_t& y) const = 0;
    // Resizes the native window so that its client area is width x height (-1 keeps that side).
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual void SetFocus() = 0;
    // Moves the native window to (x, y), size and stacking unchanged, without activating it.
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    // Sets the window text to GetWindowTitle.
    virtual void UpdateTitle() = 0;
    // Captures the mouse for the native window.
    virtual void SetCapture() = 0;
    // Whether the native window is visible; false without one.
    virtual bool IsVisible() const = 0;
    // The window's styles for a windowed and for a full-screen device: the render device sets the
    // full-screen one when it makes a full-screen device (the window then takes "Fullscreen Size", as
    // the device does), the windowed switch the windowed one.
    virtual void SetWindowedStyle() = 0;
    virtual void SetFullScreenStyle() = 0;
    // Asks the native window for one WM_MOUSELEAVE when the pointer next leaves the client area.
    virtual void TrackMouseLeave() {}

    // ---- Common to every window ----
    // Ends the modes (on the native window's destruction and closing): no current message map, no
    // game mode, no global window. A second call does nothing further.
    void EndModes();
    // Lets the current mode draw into the frame being rendered; nothing after EndModes.
    void DrawCursors(void* renderContext);
    // "Corvalen Games", or the engine preference "Game Window Name" when an engine exists and holds it.
    String GetWindowTitle() const;
    // Moves the window to the left and top of the engine preference "Game Window Position", when an
    // engine exists and its preferences hold it.
    void RestorePosition();
    // Writes the window's left and top as the engine preference "Game Window Position" (right and
    // bottom 0), when an engine exists.
    void SavePosition();
    // The first slot whose cursor id is `cursorId`; -1 when none.
    int FindCursorSlot(int32_t cursorId) const;
    CGameWinMessageMap* GetCurrentMessageMap() const { return mpCurrentMessageMap; }
    GameWindow_GameMode* GetGameMode() const { return mpGameMode; }

    // Whether the system cursor may show over the window: false while the play mode is current and
    // the pointer is inside; the main loop applies it.
    bool mShowSystemCursor = true;

protected:
    // Makes the window the global one and creates its game mode, which activates the play mode.
    GameWindow();

    // The messages the native window does not handle itself go here; not owned: the game mode.
    CGameWinMessageMap* mpCurrentMessageMap = nullptr;
    GameWindow_GameMode* mpGameMode = nullptr; // owned
    // Updated from the native window on every resize.
    Rect mClientRect;
};

// The agent of the selectable hit at window point (x, y) with that pick flag (non-zero: game-selectable
// agents only), within one scene when a filter is given; none unless a window exists and is the active
// window.
Agent* GetAgentAtScreenPos(int32_t x, int32_t y, int32_t pick, Scene* filter = nullptr);
// The same at a logical point (fractions of the render viewport); the window is not asked.
Agent* GetAgentAtLogicalScreenPos(float x, float y, int32_t pick, Scene* filter = nullptr);
// Whether the agent's selectable is hit at window point (x, y); false without a selectable. The window
// is not asked.
bool IsAgentAtScreenPos(Agent* agent, int32_t x, int32_t y);
// IsAgentAtScreenPos at the viewport position of the cursor of that index; false without such a cursor.
bool IsAgentUnderCursor(Agent* agent, int index);
