// The window-loop side of the engine: the main loop that alternates the frame step with message
// handling, its message filters and idle handlers, and the system cursor's visibility.
#pragma once
#include "foundation/DCArray.h"

struct WindowMessage;

// Offered each pumped message before it is dispatched; true when it handled the message.
class MessageFilter {
public:
    virtual ~MessageFilter();
    virtual bool PreTranslateMessage(WindowMessage& message) = 0;
};

// Called once per main-loop iteration after the messages are pumped.
class IdleHandler {
public:
    virtual ~IdleHandler();
    virtual bool OnIdle() = 0;
};

// The main thread's message loop: its filters and idle handlers. Removal empties the entry, so a
// handler may remove itself or another during a pass; empty entries are skipped.
class MessageLoop {
public:
    void AddMessageFilter(MessageFilter* filter);
    bool RemoveMessageFilter(MessageFilter* filter);
    void AddIdleHandler(IdleHandler* handler);
    bool RemoveIdleHandler(IdleHandler* handler);

    // The filters from the last to the first; true as soon as one handled the message.
    bool PreTranslateMessage(WindowMessage& message);
    // Every idle handler from the first to the last.
    void OnIdle();

private:
    DCArray<MessageFilter*> mMessageFilters;
    DCArray<IdleHandler*> mIdleHandlers;
};

class Application {
public:
    // Prepares the process for the loop once per cycle: false when the platform refuses this user.
    static bool Initialize();
    // The main loop: returns when the quit request is set.
    static void Run();
    // Handles every waiting message, then returns; a WM_QUIT sets the quit request and returns at
    // once (later messages stay queued). Auto-repeated key-downs are dropped unseen.
    static void PumpMessages();
    // Shows or hides the system cursor (through its display count) and remembers the choice.
    static void SetCursorVisible(bool show);
    static bool IsCursorVisible();
    // Undoes Initialize once per cycle.
    static void Shutdown();
    static bool IsInitialized();

    // The loop ends after the current iteration (the window's close handling, a frame cap).
    static void RequestQuit();
    static bool IsQuitRequested();
    // Whether the last loop was asked to end by the player or the process (the window's close, a quit
    // message, a quit signal, a frame cap) rather than only by a restart or a failed frame step.
    static bool IsEndRequested();

    // The one message loop of the main thread; it lives for the whole process.
    static MessageLoop& GetMessageLoop();
};
