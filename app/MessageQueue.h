// Window messages and the main thread's message queue: what the native window system delivers (or
// any thread posts) waits here until the main loop pumps it.
#pragma once
#include <cstdint>

class GameWindow;

// The message numbers the engine itself looks at; the window code adds its own.
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
// lParam of a key-down: the key was already down, so the message is an auto-repeat.
inline constexpr intptr_t kKeyWasDownBit = 0x40000000;

struct WindowMessage {
    GameWindow* mpWindow = nullptr; // null: a message of the thread, not of a window
    uint32_t mMessage = 0;
    uintptr_t mWParam = 0;
    intptr_t mLParam = 0;
};

class MessageQueue {
public:
    // Appends a message; callable from any thread.
    static void Post(const WindowMessage& message);
    // Posts WM_QUIT with the exit code in wParam.
    static void PostQuit(int exitCode);
    // Takes the oldest message, after moving the native events that arrived into the queue. False
    // when none waits.
    static bool Peek(WindowMessage& out);
    // Blocks until a message arrives (the native window system's wait when it has one).
    static void Wait();
    static int GetCount();
    // Drops every queued message.
    static void Clear();
};
