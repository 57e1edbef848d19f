// The desktop game window's cursor slots.
#include "app/window/GameWindow_PC.h"

#include "app/seams/AppSeams.h"
#include "foundation/ScalarMath.h"

// Maps cursor slots onto three sources: the joystick cursor, the raw mice and the system cursor.
// Reading takes a position from one source, while a move of slot 0 writes the joystick cursor and
// then a raw mouse or the system cursor.
int GameWindow_PC::GetCursorCount() const {
    return gInputSeams.CursorIsMultipleEnabled() ? gInputSeams.GetRawMouseCount() : 1;
}

IntPoint GameWindow_PC::GetCursorPosition(int index) const {
    // Tested before multi-cursor mode, so for slot 0 the joystick cursor wins over raw mouse 0.
    if (!gInputSeams.IsJoystickEnabled() && index == 0) {
        // The left stick drives this cursor while the joystick is disabled.
        float x = 0.0f;
        float y = 0.0f;
        gInputSeams.GetJoystickCursorPos(x, y);
        return IntPoint{TruncateToInt32(x), TruncateToInt32(y)};
    }
    if (gInputSeams.CursorIsMultipleEnabled()) {
        float x = 0.0f;
        float y = 0.0f;
        gInputSeams.GetRawMousePos(index, x, y);
        return IntPoint{TruncateToInt32(x), TruncateToInt32(y)};
    }
    return index == 0 ? GetSystemCursorPosition() : IntPoint{};
}

int32_t GameWindow_PC::GetCursorId(int index) const {
    return gInputSeams.CursorIsMultipleEnabled() ? gInputSeams.GetRawMouseCursorIndex(index) : 0;
}

void GameWindow_PC::SetCursorPosition(int32_t cursorId, int32_t x, int32_t y) {
    const int slot = FindCursorSlot(cursorId);
    // A negative slot means no cursor has this id, and nothing moves.
    if (slot < 0)
        return;
    if (slot == 0)
        gInputSeams.SetJoystickCursorPos(static_cast<float>(x), static_cast<float>(y));
    if (gInputSeams.CursorIsMultipleEnabled()) {
        const Rect client = GetClientRect();
        // Both edges count as inside: with a client rectangle from 0 to 800, x = 810 becomes 800
        // and x = -5 becomes 0.
        const int32_t clampedX = x < client.left ? client.left : (x > client.right ? client.right : x);
        const int32_t clampedY = y < client.top ? client.top : (y > client.bottom ? client.bottom : y);
        gInputSeams.SetRawMousePos(slot, static_cast<float>(clampedX), static_cast<float>(clampedY));
        return;
    }
    if (slot == 0)
        SetSystemCursorPosition(IntPoint{x, y});
}
