// The game window's common part: the global window, its modes, title, stored position and the
// queued cursor move.
#include "app/window/GameWindow.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/input/Cursor.h"
#include "app/input/InputCodes.h"
#include "app/seams/AppSeams.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWinMessageMap.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Rect.h"
#include "foundation/String.h"
#include "object/MetaFoundationTypes.h"
#include "object/PropertySet.h"

namespace {
// Not owning. The constructor sets it, and EndModes or the destructor clears it, but only while it
// still names that same window, so ending one window cannot erase the entry of another.
GameWindow* gpWindow = nullptr;
} // namespace

GameWindow::GameWindow() {
    // Must come before OnActivate: the play mode's activation reaches the window through Get to
    // hide the system cursor, and with a null pointer that step would be skipped.
    gpWindow = this;
    mpGameMode = new GameWindow_GameMode;
    mpCurrentMessageMap = mpGameMode;
    mpCurrentMessageMap->OnActivate();
}

GameWindow::~GameWindow() {
    // After EndModes this pointer is already null, so the delete does nothing and the modes are
    // destroyed once.
    delete mpGameMode;
    mpGameMode = nullptr;
    mpCurrentMessageMap = nullptr;
    if (gpWindow == this)
        gpWindow = nullptr;
    MessageQueue::RemoveWindowMessages(this);
}

GameWindow* GameWindow::Get() {
    return gpWindow;
}

void GameWindow::ClipCursorToRect(int32_t, int32_t, int32_t, int32_t) {}

void GameWindow::ConfineCursor(bool) {}

void* GameWindow::GetWindowHandle() const {
    return nullptr;
}

bool GameWindow::IsActive() const {
    // Without an override the window counts as active, so GetAgentAtScreenPos goes on to the scene
    // query.
    return true;
}

Rect GameWindow::GetClientRect() const {
    return mClientRect;
}

void GameWindow::SetCursorPosition(int32_t cursorId, int32_t x, int32_t y) {
    int32_t width = 0;
    int32_t height = 0;
    GetRenderDeviceSize(width, height);
    // Both operands become float before the division, which keeps the fraction: x = 320 on a width
    // of 1280 gives 0.25, where integer division would give 0.
    gInputSeams.QueueEvent(kInputMouseMove, eInputBegin, static_cast<float>(x) / static_cast<float>(width),
                           static_cast<float>(y) / static_cast<float>(height), nullptr, cursorId, nullptr);
}

int32_t GameWindow::GetCursorId(int) const {
    return 0;
}

void GameWindow::EndModes() {
    // Cleared before the delete because it points to the same object as mpGameMode; DrawCursors
    // tests it for null.
    mpCurrentMessageMap = nullptr;
    delete mpGameMode;
    mpGameMode = nullptr;
    if (gpWindow == this)
        gpWindow = nullptr;
}

void GameWindow::DrawCursors(void* renderContext) {
    if (mpCurrentMessageMap)
        mpCurrentMessageMap->OnDraw(renderContext);
}

String GameWindow::GetWindowTitle() const {
    String title(kDefaultTitle);
    // The result of GetKeyValue is not tested, so the default title has to be in place before the
    // call.
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyGameWindowName, title);
    return title;
}

void GameWindow::RestorePosition() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    Rect position;
    if (prefs && prefs->GetKeyValue(kPropKeyGameWindowPosition, position))
        SetPosition(position.left, position.top);
}

void GameWindow::SavePosition() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    Rect position;
    GetPosition(position.left, position.top);
    // RestorePosition reads back only left and top, so a window at (100, 50) returns there
    // whatever its size.
    prefs->SetKeyValue(kPropKeyGameWindowPosition, position);
}

int GameWindow::FindCursorSlot(int32_t cursorId) const {
    const int count = GetCursorCount();
    // With the base GetCursorId, which answers 0 for every slot, id 0 finds slot 0 if there is a
    // cursor, and any other id gives -1.
    for (int i = 0; i < count; ++i)
        if (GetCursorId(i) == cursorId)
            return i;
    return -1;
}

Agent* GetAgentAtScreenPos(int32_t x, int32_t y, int32_t pick, Scene* filter) {
    const GameWindow* const window = GameWindow::Get();
    // Button events queued while the window is inactive therefore carry a null agent.
    if (!window || !window->IsActive())
        return nullptr;
    return gSceneSeams.GetAgentAtScreenPos(x, y, pick, filter);
}

Agent* GetAgentAtLogicalScreenPos(float x, float y, int32_t pick, Scene* filter) {
    return gSceneSeams.GetAgentAtLogicalScreenPos(x, y, pick, filter);
}

bool IsAgentAtScreenPos(Agent* agent, int32_t x, int32_t y) {
    return agent && gSceneSeams.IsAgentAtScreenPos(agent, x, y);
}

bool IsAgentUnderCursor(Agent* agent, int index) {
    const Cursor* const cursor = Cursor::Get(index);
    if (!cursor)
        return false;
    const IntPoint p = cursor->GetViewportPos();
    // A null agent is allowed here, since IsAgentAtScreenPos tests it before asking the scene.
    return IsAgentAtScreenPos(agent, p.x, p.y);
}
