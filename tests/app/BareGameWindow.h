// A game window with no native part, for tests of what the common window part does by itself and of
// code that only needs some game window to exist. Tests derive from it to watch single operations.
#pragma once
#include <cstdint>

#include "app/window/GameWindow.h"

namespace cvtest {

class BareGameWindow : public GameWindow {
public:
    int GetCursorCount() const override { return 1; }
    IntPoint GetCursorPosition(int) const override { return IntPoint{}; }
    Rect GetWindowRect() const override { return Rect{}; }
    void Show(int) override {}
    void DestroyWindow() override {}
    void GetPosition(int32_t& x, int32_t& y) const override { x = y = 0; }
    void SetClientSize(int32_t, int32_t) override {}
    void SetFocus() override {}
    void SetPosition(int32_t, int32_t) override {}
    void UpdateTitle() override {}
    void SetCapture() override {}
    bool IsVisible() const override { return false; }
    void SetWindowedStyle() override {}
    void SetFullScreenStyle() override {}
};

} // namespace cvtest
