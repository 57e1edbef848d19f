// Seams to the application's own later parts: the game window and its modes, the render-surface
// state, input mappers and cursors. Until those parts arrive the engine runs
// with a headless window stand-in (app/window/GameWindow_Headless.h) and these defaults.
//
// The later part assigns its functions at start-up; tests assign recorders and restore the defaults
// with ResetAllSeams (app/seams/Seams.h).
#pragma once

class GameWindow;
struct WindowMessage;

// The game window, its message handling and the render-surface state.
struct WindowSeams {
    // Creates the game window (the native frame window). Default: a GameWindow_Headless.
    GameWindow* (*CreateGameWindow)();
    // SetWindowed: switches between windowed and full screen when the current mode differs.
    void (*SetWindowed)(bool windowed) = [](bool) {};
    // The device-reset request of RenderSurfaceMetrics: while it is set frames are counted but not
    // drawn. Default: false.
    bool (*IsDeviceResetRequested)() = [] { return false; };
    // ShowCursor: raises (true) or lowers (false) the system cursor's display count and returns the
    // new count; the cursor shows while the count is 0 or more. Default: a counter of its own.
    int (*ShowCursor)(bool show);
    // Moves the native events that have arrived into the message queue (MessageQueue::Post).
    void (*PumpNativeEvents)() = [] {};
    // Blocks until a native event arrives or a message is posted (MessageQueue::Post). Default
    // (null): waits for a posted message only.
    void (*WaitNativeEvents)() = nullptr;
    // TranslateMessage and DispatchMessage: hands a message no filter took to its window.
    void (*DispatchMessage)(const WindowMessage& message) = [](const WindowMessage&) {};

    WindowSeams();
};

// Input mappers and cursors.
struct InputSeams {
    // InputMapper::UpdateAll: joystick poll, queued input events to the active mappers, rollover.
    void (*InputMapperUpdateAll)() = [] {};
    // Cursor::GetNormalizedPosByIndex: a cursor's position as fractions of the device; false when
    // there is no such cursor. Default: false.
    bool (*CursorGetNormalizedPosByIndex)(int index, float& x, float& y) = [](int, float&, float&) {
        return false;
    };

    // Start-up and shutdown.
    // Whether the space bar is held at this moment (asked once at start: holding it starts in safe
    // mode). Default: false.
    bool (*IsSpaceBarHeld)() = [] { return false; };
    // Starts the input devices: the game controllers with their enumeration, raw mouse input and the
    // default platform input mapper.
    void (*StartInputDevices)() = [] {};
    // InputMapper::DeactivateAll: every active mapper, then every pending one, is deactivated.
    void (*InputMapperDeactivateAll)() = [] {};
    // Creates the default cursor when no cursor exists yet.
    void (*CursorCreateDefault)() = [] {};
    // Cursor::ReleaseAllResources: every cursor empties its three handles.
    void (*CursorReleaseAllResources)() = [] {};
    // Cursor::DestroyAll.
    void (*CursorDestroyAll)() = [] {};
};

extern WindowSeams gWindowSeams;
extern InputSeams gInputSeams;
