// The viewport and the clear request the renderer hands to the device when it binds targets and clears
// them.
#pragma once
#include <cstdint>

struct RenderViewport {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mX = 0;
    int32_t mY = 0;
    float mMinZ = 0.0f;
    float mMaxZ = 0.0f;

    bool operator==(const RenderViewport&) const = default;
};

struct RenderClearParams {
    float mColor[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // r, g, b, a
    float mDepth = 1.0f;
    int32_t mStencil = 0;
    bool mbClearColor = false;
    bool mbClearDepth = false;
    bool mbClearStencil = false;

    // The clear most passes use: colour (0, 0, 0, 0), depth 1.0, stencil 0, all three.
    static RenderClearParams Full() {
        RenderClearParams p;
        p.mbClearColor = p.mbClearDepth = p.mbClearStencil = true;
        return p;
    }
};
