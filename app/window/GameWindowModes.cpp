// The play mode: keyboard and mouse messages become input events for the input mappers, and the
// cursors are drawn each frame. Every event queued here has controller -1 and no target mapper;
// positions are fractions of the device size.
#include "app/window/GameWindowModes.h"

#include "app/input/InputCodes.h"
#include "app/seams/AppSeams.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"

namespace {
constexpr intptr_t kHandledResult = 1;
constexpr int32_t kNoController = -1;
// The pick flag of the agent queries made for button events.
constexpr int32_t kPickFlag = 1;
// A wheel's delta read as an unsigned word: below this it turned away from the user (up).
constexpr uint32_t kWheelDownFrom = 0x7FFF;

void Queue(InputCode code, InputEventType type, const Vector2& position, Agent* agent) {
    gInputSeams.QueueEvent(code, type, position.x, position.y, agent, kNoController, nullptr);
}

void SetShowSystemCursor(bool show) {
    if (GameWindow* const window = GameWindow::Get())
        window->mShowSystemCursor = show;
}

// q and b of the button events: cursor 0 of the window as fractions of the device (the letterbox
// offset not removed), and the agent under that pixel.
void QueueAtWindowCursor(InputCode code, InputEventType type) {
    const GameWindow* const window = GameWindow::Get();
    if (!window)
        return;
    const IntPoint pixel = window->GetCursorPosition(0);
    Queue(code, type, GetNormalizedCursorPosition(0), GetAgentAtScreenPos(pixel.x, pixel.y, kPickFlag));
}

// The mouse messages of the play mode's table; the right and middle double clicks are not among them,
// with one cursor or several.
bool IsMouseMessage(uint32_t message) {
    if (message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK)
        return false;
    return (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) || message == WM_MOUSELEAVE;
}
} // namespace

void GameWindow_PlayMode::OnActivate() {
    gInputSeams.SetInputEnabled(true);
    SetShowSystemCursor(false);
}

void GameWindow_PlayMode::OnDeactivate() {
    gInputSeams.SetInputEnabled(false);
    SetShowSystemCursor(true);
}

void GameWindow_PlayMode::OnDraw(void* renderContext) {
    gRenderSeams.DrawCursors(renderContext);
}

bool GameWindow_PlayMode::ProcessWindowMessage(void*, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                               intptr_t& result, uint32_t messageMapId) {
    if (messageMapId != 0)
        return false;
    const bool multipleCursors = gInputSeams.CursorIsMultipleEnabled();
    // With several cursors raw input carries every mouse; the mouse messages are taken and dropped.
    if (multipleCursors && IsMouseMessage(message)) {
        result = kHandledResult;
        return true;
    }
    GameWindow* const window = GameWindow::Get();
    switch (message) {
    case WM_ACTIVATE:
        if (wParam != kActivateInactive)
            SetShowSystemCursor(false);
        break;
    case WM_INPUT:
        if (multipleCursors)
            gInputSeams.HandleRawInput(lParam);
        break;
    case WM_KEYDOWN:
        // An auto-repeat: the key is down already.
        if (!(lParam & kKeyWasDownBit))
            Queue(VirtualKeyToInputCode(static_cast<uint32_t>(wParam)), eInputBegin, Vector2(), nullptr);
        break;
    case WM_KEYUP:
        Queue(VirtualKeyToInputCode(static_cast<uint32_t>(wParam)), eInputEnd, Vector2(), nullptr);
        break;
    case WM_MOUSEMOVE:
        if (window && window->IsActive()) {
            const IntPoint point{GetPointX(lParam), GetPointY(lParam)};
            Queue(kInputMouseMove, eInputBegin, NormalizedFromPixel(point), nullptr);
            window->TrackMouseLeave();
            window->mShowSystemCursor = false;
        }
        break;
    case WM_LBUTTONDOWN: {
        if (window)
            window->SetCapture();
        // p and a: cursor 0 as the cursor module has it (its viewport position), and the agent there.
        Vector2 position;
        gInputSeams.CursorGetNormalizedPosByIndex(0, position.x, position.y);
        int32_t x = 0;
        int32_t y = 0;
        gInputSeams.CursorGetViewportPosByIndex(0, x, y);
        Queue(kInputMouseLeftButton, eInputBegin, position, GetAgentAtScreenPos(x, y, kPickFlag));
        break;
    }
    case WM_LBUTTONUP:
        // The capture goes whatever else happens.
        platform::GetWindowSystem().ReleaseCapture();
        QueueAtWindowCursor(kInputMouseLeftButton, eInputEnd);
        break;
    case WM_LBUTTONDBLCLK:
        if (window)
            window->SetCapture();
        QueueAtWindowCursor(kInputMouseDoubleLeftButton, eInputEnd);
        break;
    case WM_RBUTTONDOWN:
        QueueAtWindowCursor(kInputMouseRightButton, eInputBegin);
        break;
    case WM_RBUTTONUP:
        QueueAtWindowCursor(kInputMouseRightButton, eInputEnd);
        break;
    case WM_MBUTTONDOWN:
        QueueAtWindowCursor(kInputMouseMiddleButton, eInputBegin);
        break;
    case WM_MBUTTONUP:
        QueueAtWindowCursor(kInputMouseMiddleButton, eInputEnd);
        break;
    case WM_MOUSEWHEEL:
        // One event per message, whatever the size of the turn.
        QueueAtWindowCursor(GetHighWord(wParam) < kWheelDownFrom ? kInputMouseWheelUp : kInputMouseWheelDown,
                            eInputEnd);
        break;
    case WM_MOUSELEAVE:
        Queue(kInputMouseMove, eInputEnd, Vector2(), nullptr);
        SetShowSystemCursor(true);
        break;
    default:
        return false;
    }
    result = kHandledResult;
    return true;
}

void GameWindow_SystemMessageMode::OnActivate() {
    gInputSeams.SetInputEnabled(false);
}

void GameWindow_SystemMessageMode::OnDeactivate() {
    gInputSeams.SetInputEnabled(true);
}

bool GameWindow_SystemMessageMode::ProcessWindowMessage(void*, uint32_t message, uintptr_t, intptr_t,
                                                        intptr_t& result, uint32_t messageMapId) {
    if (messageMapId != 0 || message != WM_KEYUP)
        return false;
    result = kHandledResult;
    return true;
}
