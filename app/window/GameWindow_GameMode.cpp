// The game mode: owner of the window's modes, forwarding to the current one.
#include "app/window/GameWinMessageMap.h"

#include "app/window/GameWindowModes.h"

#include <new>

// Keeps one mode object per slot and passes activation, drawing and window messages to the slot
// mCurrentMode names. Forwarded calls look the mode up afresh through Current, so an empty or
// out-of-range slot turns them into no-ops. SetMode is the switch between slots, and the
// destructor frees them.
CGameWinMessageMap::~CGameWinMessageMap() = default;

GameWindow_GameMode::GameWindow_GameMode() {
    // A slot whose mode cannot be made stays empty; the game mode works without it.
    mpModes[eGameWinMode_Play] = new (std::nothrow) GameWindow_PlayMode;
    mpModes[eGameWinMode_SystemMessage] = new (std::nothrow) GameWindow_SystemMessageMode;
}

GameWindow_GameMode::~GameWindow_GameMode() {
    for (CGameWinMessageMap*& mode : mpModes) {
        delete mode;
        mode = nullptr;
    }
}

CGameWinMessageMap* GameWindow_GameMode::Current() const {
    return GetModeAt(mCurrentMode);
}

CGameWinMessageMap* GameWindow_GameMode::GetModeAt(int index) const {
    return index >= 0 && index < kModeSlots ? mpModes[index] : nullptr;
}

void GameWindow_GameMode::OnActivate() {
    if (CGameWinMessageMap* const mode = Current())
        mode->OnActivate();
}

void GameWindow_GameMode::OnDeactivate() {
    if (CGameWinMessageMap* const mode = Current())
        mode->OnDeactivate();
}

void GameWindow_GameMode::OnDraw(void* renderContext) {
    if (CGameWinMessageMap* const mode = Current())
        mode->OnDraw(renderContext);
}

bool GameWindow_GameMode::ProcessWindowMessage(void* windowHandle, uint32_t message, uintptr_t wParam,
                                               intptr_t lParam, intptr_t& result, uint32_t messageMapId) {
    CGameWinMessageMap* const mode = Current();
    // Without a current mode the message counts as not handled and result keeps the caller's
    // value.
    return mode && mode->ProcessWindowMessage(windowHandle, message, wParam, lParam, result, messageMapId);
}

// Choosing the current index again does nothing, so a mode is not restarted.
void GameWindow_GameMode::SetMode(int index) {
    if (index == mCurrentMode)
        return;
    // OnDeactivate and OnActivate both act on mCurrentMode, so the index must change between them.
    OnDeactivate();
    mCurrentMode = index;
    OnActivate();
}
