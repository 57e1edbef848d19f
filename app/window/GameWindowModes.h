// The concrete window modes: play (keyboard and mouse messages become input events; the cursors are
// drawn) and system message (input blocked while a system message would show).
#pragma once
#include "app/window/GameWinMessageMap.h"

class GameWindow_PlayMode final : public CGameWinMessageMap {
public:
    // Input on, and the system cursor hidden over the window.
    void OnActivate() override;
    // Input off, and the system cursor shown again.
    void OnDeactivate() override;
    void OnDraw(void* renderContext) override;
    // Every handled message has result 1.
    bool ProcessWindowMessage(void* windowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t messageMapId) override;
};

class GameWindow_SystemMessageMode final : public CGameWinMessageMap {
public:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDraw(void*) override {}
    // Swallows key releases; handles nothing else.
    bool ProcessWindowMessage(void* windowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t messageMapId) override;
};
