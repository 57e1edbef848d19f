// The clear request the renderer hands to the device when it clears the bound targets (the viewport
// it hands over is the render surface metrics' RenderViewport).
#pragma once
#include <cstdint>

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
