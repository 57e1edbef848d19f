// A game window with no display behind it: it has a handle, shows and hides, and is active until told
// otherwise, so the engine runs its frames where no window can open.
#pragma once
#include "app/window/GameWindow.h"

class GameWindow_Headless final : public GameWindow {
public:
    void* GetWindowHandle() const override {
        return mbClosed ? nullptr : const_cast<GameWindow_Headless*>(this);
    }
    bool IsActive() const override { return !mbClosed && mbActive; }
    void Show(int showCommand) override { mbVisible = showCommand != 0; }
    bool IsVisible() const override { return !mbClosed && mbVisible; }

    // What a user (or a test) would do to a real window.
    void SetActive(bool active) { mbActive = active; }
    // The native window goes away; the object stays until the engine deletes it.
    void Close() { mbClosed = true; }

private:
    bool mbVisible = false;
    bool mbActive = true;
    bool mbClosed = false;
};
