// A game window without a native part that keeps where the engine put its one cursor (so that the
// frame step reads it back) and records what it was asked to confine.
#pragma once
#include <string>
#include <vector>

#include "tests/app/BareGameWindow.h"

namespace cvtest {

class CursorKeepingWindow final : public BareGameWindow {
public:
    CursorKeepingWindow() { mClientRect = Rect{0, 0, 1280, 720}; }
    void SetCursorPosition(int32_t, int32_t x, int32_t y) override { mCursor = IntPoint{x, y}; }
    IntPoint GetCursorPosition(int) const override { return mCursor; }
    void SetClient(const Rect& client) { mClientRect = client; }
    void ConfineCursor(bool confine) override { mCalls.push_back(confine ? "confine" : "release"); }
    void ClipCursorToRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
        mCalls.push_back("clip " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) +
                         " " + std::to_string(b));
    }

    IntPoint mCursor;
    std::vector<std::string> mCalls;
};

} // namespace cvtest
