// Window messages and the main thread's message queue: what the native window layer delivers (or
// any thread posts) waits here until the main loop pumps it.
#pragma once
#include <cstdint>

#include "platform/WindowMessages.h"

class GameWindow;

struct WindowMessage {
    GameWindow* mpWindow = nullptr; // null: a message of the thread, not of a window
    uint32_t mMessage = 0;
    uintptr_t mWParam = 0;
    intptr_t mLParam = 0;
};

class MessageQueue {
public:
    // Appends a message and ends a wait for messages; callable from any thread.
    static void Post(const WindowMessage& message);
    // Posts WM_QUIT with the exit code in wParam.
    static void PostQuit(int exitCode);
    // Takes the oldest posted message, or else the next native message. False when none waits.
    static bool Peek(WindowMessage& out);
    // Blocks until a message is queued or a native message arrives.
    static void Wait();
    static int GetCount();
    // Drops every queued message.
    static void Clear();
    // Drops the queued messages of a window that is going away.
    static void RemoveWindowMessages(const GameWindow* window);
};
