// The desktop game window's cursor logic: cursor 0 is the system cursor (or, with the joystick
// disabled, the joystick's cursor); in multi-cursor mode every raw mouse is a cursor slot.
#pragma once
#include "app/window/GameWindow.h"

class GameWindow_PC : public GameWindow {
public:
    // Multi-cursor mode: the number of raw mice; otherwise 1.
    int GetCursorCount() const override;
    // Slot 0 with the joystick disabled: the joystick cursor; multi-cursor mode: raw mouse `index`
    // ((0, 0) when there is none); otherwise slot 0 is the system cursor in client pixels and any
    // other slot (0, 0). Positions are truncated.
    IntPoint GetCursorPosition(int index) const override;
    // Multi-cursor mode: the cursor raw mouse `index` drives (-1 when none); otherwise 0.
    int32_t GetCursorId(int index) const override;
    // Moves the cursor of that id: slot 0 also moves the joystick cursor; in multi-cursor mode the
    // raw mouse of the slot moves (clamped into the client rectangle); otherwise slot 0 moves the
    // system cursor.
    void SetCursorPosition(int32_t cursorId, int32_t x, int32_t y) override;

protected:
    GameWindow_PC() = default;

    // The system cursor in client pixels of this window.
    virtual IntPoint GetSystemCursorPosition() const = 0;
    virtual void SetSystemCursorPosition(const IntPoint& client) = 0;
};
