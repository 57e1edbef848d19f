// Window modes: the interface every mode offers the window, and the game mode that owns the
// concrete modes and forwards everything to the current one.
#pragma once
#include <cstdint>

class CGameWinMessageMap {
public:
    virtual ~CGameWinMessageMap();
    // The mode becomes current, or stops being current.
    virtual void OnActivate() = 0;
    virtual void OnDeactivate() = 0;
    // Per-frame drawing of the mode.
    virtual void OnDraw(void* renderContext) = 0;
    // True when the mode handled the message (result set); a mode handles only message-map id 0.
    virtual bool ProcessWindowMessage(void* windowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      intptr_t& result, uint32_t messageMapId) = 0;
};

enum GameWinMode : int {
    eGameWinMode_Play = 1,
    eGameWinMode_SystemMessage = 2,
};

// Slot 0 stays empty; slot 1 holds the play mode, slot 2 the system-message mode. The play mode is
// current for the window's whole life: nothing in the engine switches.
class GameWindow_GameMode final : public CGameWinMessageMap {
public:
    static constexpr int kModeSlots = 3;

    // Creates the modes; activates nothing (the window activates the game mode).
    GameWindow_GameMode();
    // Destroys the modes of every slot.
    ~GameWindow_GameMode() override;
    GameWindow_GameMode(const GameWindow_GameMode&) = delete;
    GameWindow_GameMode& operator=(const GameWindow_GameMode&) = delete;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDraw(void* renderContext) override;
    // Not handled while the current slot is empty.
    bool ProcessWindowMessage(void* windowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t messageMapId) override;

    // Deactivates the current mode, makes `index` current and activates it; nothing when it is
    // current already.
    void SetMode(int index);
    int GetMode() const { return mCurrentMode; }
    CGameWinMessageMap* GetModeAt(int index) const;

private:
    CGameWinMessageMap* Current() const;

    int mCurrentMode = eGameWinMode_Play;
    CGameWinMessageMap* mpModes[kModeSlots] = {};
};
